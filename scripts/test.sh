#!/usr/bin/env bash
# Builds and runs the tests: "scripts/test.sh" for the plain build and every test,
# "scripts/test.sh sanitize" for AddressSanitizer + UndefinedBehaviorSanitizer (clang; the
# tree also holds the fuzz harnesses), "scripts/test.sh tsan [REGEX [TARGET...]]" for
# ThreadSanitizer. REGEX picks the tests by name; TARGETs, the test programs that hold
# them, limit the build to those and what they need. Trees: scripts/trees.sh.
# ctest runs CTEST_PARALLEL_LEVEL tests at a time (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/trees.sh
mode=${1:-plain}
case "$mode" in
  plain|sanitize|tsan) ;;
  *) echo "usage: scripts/test.sh [plain|sanitize|tsan [REGEX [TARGET...]]]" >&2; exit 2 ;;
esac
filter=()
[ -n "${2:-}" ] && filter=(-R "$2")
build_tree "$mode" "${@:3}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "${filter[@]}"
