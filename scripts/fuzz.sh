#!/usr/bin/env bash
# Builds every fuzz harness with clang (libFuzzer, AddressSanitizer, UBSan) in
# build-fuzz and runs each for a bounded time: "scripts/fuzz.sh [seconds]" (default 30).
# Seed corpora: fuzz/corpus/<harness>/; what a run adds goes to build-fuzz/corpus/ and
# crashes to build-fuzz/crashes/<harness>/. Exits non-zero when a harness failed.
# FUZZ_SEED fixes libFuzzer's random seed (CI uses one, so that a run can be repeated).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh fuzz
root=$PWD
seconds=${1:-30}
build=$root/build-fuzz
CC=${FUZZ_CC:-clang} CXX=${FUZZ_CXX:-clang++} \
  cmake -S fuzz -B "$build" -G Ninja >/dev/null
cmake --build "$build"
# One shared sanitizer runtime for the fuzzers and the libraries they load; it must be
# the first library of the process.
runtime=$("${FUZZ_CXX:-clang++}" -print-file-name=libclang_rt.asan-x86_64.so)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TRACE_FANOUT_HUB_LEVEL=7
failed=()
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  corpus=$build/corpus/$name
  crashes=$build/crashes/$name
  work=$build/work/$name   # harnesses write their input files here
  mkdir -p "$corpus" "$crashes" "$work"
  echo "== fuzz_$name: ${seconds}s"
  if ! (cd "$work" && LD_PRELOAD="$runtime" "$build/fuzzers/fuzz_$name" -max_total_time="$seconds" ${FUZZ_SEED:+-seed="$FUZZ_SEED"} -timeout=10 \
          -rss_limit_mb=4096 -max_len=65536 -artifact_prefix="$crashes/" -print_final_stats=1 \
          "$corpus" "$root/$seeds" 2>"$build/fuzz_$name.log"); then
    failed+=("$name")
    tail -n 40 "$build/fuzz_$name.log"
  else
    grep -E "^stat::(number_of_executed_units|new_units_added)" "$build/fuzz_$name.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $build/crashes/)"
  exit 1
fi
echo "fuzz: every harness ran ${seconds}s without a finding"
