#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) and runs each for a bounded time, two at a time:
#   scripts/fuzz.sh [seconds per target, default 30] [target ...]
# Each starts from its committed seed corpus (fuzz/corpus/<target>) and from
# what earlier runs in this build folder found. A crash or a broken property
# fails the run; the input is kept under build-fuzz/artifacts/<target>/ and
# its path printed: copy it into fuzz/regressions/<target>/, where the test
# suite replays it, and mend the fault.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true
bash scripts/install-deps.sh --with-fuzzing
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

run_one() {
  local target="$1" seconds="$2"
  local corpus="build-fuzz/corpus/$target" artifacts="build-fuzz/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  local log="build-fuzz/fuzz_$target.log"
  # rss_limit: the PDF and database targets stay far below it; a leak or a
  # runaway allocation does not.
  if build-fuzz/fuzz/fuzz_"$target" "$corpus" "fuzz/corpus/$target" -max_total_time="$seconds" \
       -artifact_prefix="$artifacts/" -rss_limit_mb=1024 -timeout=10 -print_final_stats=1 >"$log" 2>&1; then
    echo "fuzz $target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs in ${seconds} s, no fault"
  else
    echo "fuzz $target: FAULT; the input is kept as:"
    ls -1 "$artifacts"/* 2>/dev/null | sed 's/^/  /'
    echo "  copy it into fuzz/regressions/$target/ so the test suite replays it; the report:"
    grep -E 'ERROR|property broken|SUMMARY|runtime error' "$log" | head -n 8 | sed 's/^/  /'
    return 1
  fi
}
export -f run_one

# Two at a time: CI has two cores.
printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'run_one "$1" "$2"' _ {} "$seconds"
