#!/usr/bin/env bash
# Builds Flonkerveld Manager and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/src/flonkerveld-manager "$@"
