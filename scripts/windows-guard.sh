#!/usr/bin/env bash
# Compiles every source of the program, its tests and benchmarks for Windows
# in syntax-only mode (MinGW-w64 with the Qt headers), so that code which only
# builds on Linux is caught here. Arguments go to scripts/windows_guard.py
# (-j N, or single files).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --with-windows
exec python3 scripts/windows_guard.py "$@"
