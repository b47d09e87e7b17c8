#!/usr/bin/env bash
# Instructions of one typed set, counted with callgrind: the applet's side of the call
# (collection on while the applet object's typed set runs, off again while the stand-in
# host's own set and get run inside it), as the difference of a run of 2 N sets and a run
# of N sets, divided by N.
#
#   bench/count_set_instructions.sh <build dir> <family> <colour> <id> <value a> <value b> [N]
#
# Prints the instructions per set and the share of strcmp, the allocator and std::string.
set -euo pipefail
build=$1; shift
family=$1 colour=$2 id=$3 a=$4 b=$5 n=${6:-2000}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() {
  valgrind --tool=callgrind --callgrind-out-file="$out/$1.out" --collect-atstart=no \
    --toggle-collect='FgPxWrapperImpl::setParameterWithType(*' \
    --toggle-collect='vexa::sim::(anonymous namespace)::setParameter(*' \
    --toggle-collect='vexa::sim::(anonymous namespace)::getParameter(*' \
    "$build/bin/bench_count_sets" "$family" "$colour" "$id" "$a" "$b" "$1" 2>"$out/$1.log" ||
    { cat "$out/$1.log" >&2; exit 1; }
}
run "$n"
run $((2 * n))
total() { callgrind_annotate "$out/$1.out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'; }
# Exclusive instructions of the functions whose name matches a pattern.
share() {
  callgrind_annotate --threshold=100 "$out/$1.out" 2>/dev/null |
    awk -v re="$2" '$0 ~ re && $0 !~ /PROGRAM TOTALS/ {gsub(",", "", $1); s += $1} END {print s + 0}'
}
per() { echo $(( ($2 - $1) / n )); }
echo "instructions per set: $(per "$(total "$n")" "$(total $((2 * n)))")"
while IFS='|' read -r what re; do
  echo "  of which $what: $(per "$(share "$n" "$re")" "$(share $((2 * n)) "$re")")"
done <<'PATTERNS'
strcmp|:_*strcmp[a-z0-9_]* \[
malloc and free (libc allocator)|malloc\.c:
operator new and delete|operator (new|delete)
string building (std::string)|basic_string
PATTERNS
