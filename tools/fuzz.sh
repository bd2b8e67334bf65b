#!/usr/bin/env bash
# Builds the libFuzzer programs with clang in build-fuzz and runs each one on
# its corpus for a while (default 60 s each) under AddressSanitizer (leak
# detection on) and UndefinedBehaviorSanitizer (stopping at the first
# error); an input that runs longer than 20 s or takes more than 3 GB counts
# as a finding too. Each program <subsystem>_fuzz_<what> starts from the
# corpus <subsystem>/fuzz/corpus/<what>:
#   bash tools/fuzz.sh [seconds]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/tools/setup.sh"
seconds="${1:-60}"
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF -DBUILD_GUI=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
for fuzzer in $(find "$build" -type f -executable -name '*_fuzz_*'); do
  name="$(basename "$fuzzer")"            # <subsystem>_fuzz_<what>
  subsystem="${name%%_fuzz_*}"
  what="${name#*_fuzz_}"
  corpus="$here/$subsystem/fuzz/corpus/$what"
  work="$(mktemp -d)"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "== $name ($seconds s)"
  [ -d "$corpus" ] || echo "warning: no corpus $corpus" >&2
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3000 \
    -print_final_stats=1 "$work"
  rm -rf "$work"
done
