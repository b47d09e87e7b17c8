#!/usr/bin/env bash
# Builds, installs into ./install and drives the dual line-scan gray applet on the
# simulated board with the command-line host. Extra arguments replace "params". The build
# reports on standard error: standard output is the command's alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh >&2
cmake -S . -B build-demo -G Ninja -DVEXA_TESTS=OFF -DVEXA_BENCH=OFF >/dev/null
cmake --build build-demo >&2
cmake --install build-demo --prefix install >/dev/null
if [ $# -eq 0 ]; then set -- params; fi
# the reference applet of the dual line-scan family (the gray one), from the manifest
applet=$(awk -F, '$2 == "dual_line" && $1 == $5 { print $1; exit }' applets/manifest.csv)
exec install/bin/grabctl "$applet" "$@"
