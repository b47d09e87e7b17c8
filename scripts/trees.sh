# The build trees, for scripts/test.sh and scripts/fuzz.sh (sourced from the project root).
#   build_tree MODE [TARGET...]   configures and builds the tree of MODE (all of it, or
#                                 the TARGETs and what they need); sets $dir to its folder.
#                                 What the tools print goes to standard error, so that
#                                 standard output is the caller's own.
#   plain     build/       the default compiler (g++): everything, benchmarks included
#   sanitize  build-asan/  clang with AddressSanitizer + UndefinedBehaviorSanitizer: the
#                          tests and the fuzz harnesses
#   tsan      build-tsan/  ThreadSanitizer
# cmake --build uses CMAKE_BUILD_PARALLEL_LEVEL when it is set; a ccache on PATH is used.
build_tree() {
  local mode=$1; shift
  local flags=() deps=()
  case "$mode" in
    plain)    dir=build ;;
    sanitize) dir=build-asan; deps=(clang)
              flags=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVEXA_FUZZ=ON -DVEXA_BENCH=OFF) ;;
    tsan)     dir=build-tsan; flags=(-DVEXA_TSAN=ON -DVEXA_BENCH=OFF) ;;
    *) echo "unknown build mode: $mode" >&2; return 2 ;;
  esac
  scripts/deps.sh "${deps[@]}" >&2
  # ccache: paths below the project root hashed relative to it, so that another clone
  # of the project finds the same entries
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$dir" "${targets[@]}" >&2
}
