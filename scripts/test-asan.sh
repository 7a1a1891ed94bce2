#!/usr/bin/env bash
# Builds the project and its tests with the address and undefined-behaviour
# sanitizers (preset asan: Debug at -O1, no benchmarks) and runs the tests;
# the first report aborts the test it comes from.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$(nproc)"
ctest --preset asan -j"$(nproc)"
