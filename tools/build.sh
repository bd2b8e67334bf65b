#!/usr/bin/env bash
# Sets up the machine and builds into the one build folder that both README
# commands share (BUILD_DIR, default ./build), always with the same flags, so
# that the second command builds only what the first left out.
#
#   bash tools/build.sh [target ...]     (no target: everything, with tests
#                                         and benchmarks)
#
# The build carries no debug information (a cold build stays fast on two
# cores); ccache, where present, is shared between clones of the project.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/tools/setup.sh"
build="${BUILD_DIR:-$here/build}"
export CCACHE_BASEDIR="$here"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" -j "$(nproc)" --target "$@"
else
  cmake --build "$build" -j "$(nproc)"
fi
