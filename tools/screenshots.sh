#!/usr/bin/env bash
# Writes a PNG of every window and dialog the window tests open into
# <build>/screenshots/ (default build folder: build). The tests run on the
# offscreen platform; pass --xvfb to run them under a real X server instead.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
xvfb=0
[[ "${1:-}" == "--xvfb" ]] && xvfb=1
if [[ ! -f "$build/build.ninja" ]]; then
  BUILD_DIR="$build" bash "$here/tools/build.sh" optics_engine
fi
targets=$(cd "$build" && ninja -t targets all | sed -n 's/^\([a-z_]*_tests_gui\):.*/\1/p' | sort -u)
BUILD_DIR="$build" bash "$here/tools/build.sh" $targets
mkdir -p "$build/screenshots"
# Each test runs in a process of its own, as under CTest: a file's Qt
# application and installed windows are made for its own tests only.
for t in $targets; do
  exe=$(find "$build" -name "$t" -type f -perm -u+x | head -1)
  [[ -n "$exe" ]] || continue
  tests=$("$exe" --gtest_list_tests | awk '/^[^ ]/ {suite=$1} /^  [^ ]/ {print suite $1}')
  for test in $tests; do
    if (( xvfb )); then
      (cd "$(dirname "$exe")" && QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" "$exe" --gtest_filter="$test" >/dev/null) || true
    else
      (cd "$(dirname "$exe")" && QT_QPA_PLATFORM=offscreen "$exe" --gtest_filter="$test" >/dev/null) || true
    fi
  done
done
echo "Screenshots in $build/screenshots:"
ls "$build/screenshots"
