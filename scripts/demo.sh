#!/usr/bin/env bash
# Builds, installs into ./install and drives the dual line-scan gray applet on the
# simulated board with the command-line host. Extra arguments replace "params".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-demo -G Ninja -DVEXA_TESTS=OFF -DVEXA_BENCH=OFF >/dev/null
cmake --build build-demo
cmake --install build-demo --prefix install >/dev/null
if [ $# -eq 0 ]; then set -- params; fi
exec install/bin/grabctl grab_dual_base_line_gray "$@"
