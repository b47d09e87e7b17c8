#!/usr/bin/env bash
# Builds and runs every test. "scripts/test.sh" for the plain build,
# "scripts/test.sh sanitize" for AddressSanitizer + UndefinedBehaviorSanitizer,
# "scripts/test.sh tsan [REGEX]" for ThreadSanitizer (the tests whose names match REGEX).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
mode=${1:-plain}
case "$mode" in
  plain)    dir=build;      flags=() ;;
  sanitize) dir=build-asan; flags=(-DVEXA_SANITIZE=ON -DVEXA_BENCH=OFF) ;;
  tsan)     dir=build-tsan; flags=(-DVEXA_TSAN=ON -DVEXA_BENCH=OFF) ;;
  *) echo "usage: scripts/test.sh [plain|sanitize|tsan [REGEX]]" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
filter=()
[ -n "${2:-}" ] && filter=(-R "$2")
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "${filter[@]}"
