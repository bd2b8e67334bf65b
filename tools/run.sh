#!/usr/bin/env bash
# Sets up, builds and runs the main job: the inline-analysis station on the
# demo product, fed by the demo measuring head, until Ctrl+C.
#
#   bash tools/run.sh [--instances N]
#
# Environment: BUILD_DIR (default ./build), DEMO_STATION (the installation's
# root folder, default $XDG_DATA_HOME/thin_film_demo_station), DEMO_INTERVAL_MS (time between two
# demo samples, default 3000), DEMO_SAMPLES (default: practically endless).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
BUILD_DIR="$build" bash "$here/tools/build.sh" optics_engine inline_station demo_product

root="${DEMO_STATION:-${XDG_DATA_HOME:-$HOME/.local/share}/thin_film_demo_station}"
mkdir -p "$root"
root="$(cd "$root" && pwd)"
"$build/apps/frontend/demo_product" "$root" \
  --engine "$build/apps/engine/optics_engine" --station "$build/apps/frontend/inline_station"

# The station starts its engines through the list of automation servers of
# the demo installation.
export XDG_CONFIG_HOME="$root/config"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi

product="$(ls "$root/database/current_product")"
measurements="$root/database/products/$product/measurements"
cat <<INFO

Station root:    $root
Measurements:    $measurements/H1/new  ->  in progress  ->  analyzed
Result files:    $measurements/H1/analyzed (one per sample, and last.txt)
                 $measurements/new_results
Archive:         $root/archive/$product/<year>/<month>/<day>/H1
Failed files:    $measurements/H1/failed (each with a line in the message log)
Heartbeat:       $root/live_signals/lumexa_inline.alv (re-created within 5 s
                 when deleted, while the station makes progress)
Message log:     $root/lumexa_inline_messages.txt
Restart later:   XDG_CONFIG_HOME=$root/config $root/lumexa_inline [--instances N]
Generating values of the demo samples: $root/demo_truth.txt
Stop with Ctrl+C: the station stops its fits, returns their files to "new"
and shuts its engines down.

INFO

"$root/lumexa_inline" "$@" &
station=$!
"$build/apps/frontend/demo_product" --measure "$root" --samples "${DEMO_SAMPLES:-1000000}" \
  --interval "${DEMO_INTERVAL_MS:-3000}" >/dev/null &
generator=$!

stop() {
  trap - INT TERM
  kill -TERM "$generator" 2>/dev/null || true
  kill -TERM "$station" 2>/dev/null || true
}
trap stop INT TERM
status=0
wait "$station" || status=$?
# The station may have ended by itself: the generator goes with it.
kill -TERM "$generator" 2>/dev/null || true
wait "$station" 2>/dev/null || true
wait "$generator" 2>/dev/null || true
exit "$status"
