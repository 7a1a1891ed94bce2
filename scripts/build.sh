#!/usr/bin/env bash
# Configures and builds the program, its tests and benchmarks in build/.
# CI builds treat warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFVM_WERROR="$werror" >/dev/null
cmake --build build -j"$(nproc)"
