#!/usr/bin/env bash
# Builds the fuzz harnesses in the clang sanitizer tree (build-asan, scripts/trees.sh) and
# runs them side by side, each for the same bounded time: "scripts/fuzz.sh [seconds]"
# (default 30). The typed-road harness runs once for the first applet of each family in
# applets/manifest.csv. Seed corpora: fuzz/corpus/<harness>/; what a run adds goes to
# build-asan/fuzz/corpus/<run>/, crashes to build-asan/fuzz/crashes/<run>/, its output to
# build-asan/fuzz/<run>.log. Exits non-zero when a run failed.
# FUZZ_SEED fixes libFuzzer's random seed (CI uses one, so that a run can be repeated).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/trees.sh
seconds=${1:-30}
build_tree sanitize fuzzers
root=$PWD
out=$root/$dir/fuzz
# One shared sanitizer runtime for the harnesses and the libraries they load; it must be
# the first library of the process.
runtime=$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TRACE_FANOUT_HUB_LEVEL=7

# run LABEL HARNESS [VAR=VALUE...]: one harness from its seeds, in the background
runs=() pids=()
run() {
  local label=$1 harness=$2; shift 2
  local corpus=$out/corpus/$label crashes=$out/crashes/$label work=$out/work/$label
  mkdir -p "$corpus" "$crashes" "$work"   # harnesses write their input files in work/
  (cd "$work" && env "$@" LD_PRELOAD="$runtime" "$root/$dir/fuzzers/fuzz_$harness" \
     -max_total_time="$seconds" ${FUZZ_SEED:+-seed="$FUZZ_SEED"} -timeout=10 -rss_limit_mb=4096 \
     -max_len=65536 -artifact_prefix="$crashes/" -print_final_stats=1 \
     "$corpus" "$root/fuzz/corpus/$harness" >"$out/$label.log" 2>&1) &
  runs+=("$label") pids+=($!)
}
for seeds in fuzz/corpus/*/; do
  harness=$(basename "$seeds")
  [ "$harness" = typed_road ] || run "$harness" "$harness"
done
for applet in $(awk -F, 'NR > 1 && !seen[$2]++ { print $1 }' applets/manifest.csv); do
  run "typed_road-$applet" typed_road FUZZ_APPLET="$applet"
done
echo "fuzz: ${#runs[@]} runs of ${seconds}s side by side: ${runs[*]}"

failed=()
for i in "${!runs[@]}"; do
  label=${runs[$i]}
  if wait "${pids[$i]}"; then
    echo "== fuzz $label: $(grep -E '^stat::(number_of_executed_units|new_units_added)' "$out/$label.log" | tr '\n' ' ')"
  else
    failed+=("$label")
    echo "== fuzz $label: FAILED"
    tail -n 40 "$out/$label.log"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $out/crashes/)"
  exit 1
fi
echo "fuzz: every run went ${seconds}s without a finding"
