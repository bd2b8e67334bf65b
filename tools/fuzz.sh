#!/usr/bin/env bash
# Builds the libFuzzer programs with clang in build-fuzz and runs each one on
# its corpus for a while (default 60 s each) under AddressSanitizer (leak
# detection on) and UndefinedBehaviorSanitizer (stopping at the first
# error); an input that runs longer than 20 s or takes more than 3 GB counts
# as a finding too. Each program <subsystem>_fuzz_<what> starts from the
# corpus <subsystem>/fuzz/corpus/<what>:
#   bash tools/fuzz.sh [seconds]
# Every program runs, whatever the ones before it found. The inputs that
# show a finding are kept in build-fuzz/findings/<program>/ (emptied at the
# start of each run), next to the program's output (output.txt); the end of
# the run lists them, and the status is then 1.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/tools/setup.sh"
seconds="${1:-60}"
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF -DBUILD_GUI=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

findings="$build/findings"
rm -rf "$findings"
mkdir -p "$findings"
# The copies of the corpora the programs grow lie in one folder of TMPDIR,
# removed however the run ends: at its end (after Ctrl+C and SIGTERM too),
# and, as SIGKILL or the memory killer ends the script past every trap, by a
# watcher: a shell that waits for the end of a pipe whose only writers are
# this script and the programs it started (the end closes with the last of
# them, however they end) and then removes the folder. The watcher runs in a
# session of its own and ignores SIGINT, SIGTERM and SIGHUP, so that the
# Ctrl+C of a terminal or a signal to the script's group does not end it
# before its work.
copies="$(mktemp -d "${TMPDIR:-/tmp}/fuzz_corpus_XXXXXX")"
trap 'rm -rf "$copies"' EXIT
trap 'exit 130' INT TERM
exec {watch}> >(exec setsid sh -c 'trap "" INT TERM HUP; while read -r _; do :; done; rm -rf -- "$1"' \
  fuzz_corpus_watcher "$copies" >/dev/null 2>&1)

found=()
while IFS= read -r fuzzer; do
  name="$(basename "$fuzzer")"            # <subsystem>_fuzz_<what>
  subsystem="${name%%_fuzz_*}"
  what="${name#*_fuzz_}"
  corpus="$here/$subsystem/fuzz/corpus/$what"
  out="$findings/$name"
  mkdir -p "$out"
  work="$copies/$name"
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "== $name ($seconds s)"
  [ -d "$corpus" ] || echo "warning: no corpus $corpus" >&2
  status=0
  # The program runs in its findings folder, so that nothing it writes
  # lands in the folder the script was started from.
  (cd "$out" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3000 -print_final_stats=1 \
    -artifact_prefix="$out/" "$work" 2>&1) | tee "$out/output.txt" || status=$?
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then
    echo "!! $name stopped with status $status; see $out"
    found+=("$name")
  else
    rm -rf "$out"
  fi
done < <(find "$build" -type f -executable -name '*_fuzz_*' | sort)

if [ "${#found[@]}" -eq 0 ]; then
  rmdir "$findings"
  echo "== no findings"
  exit 0
fi
echo "== findings of ${#found[@]} program(s) in $findings:"
for name in "${found[@]}"; do
  echo "  $name:"
  for f in "$findings/$name"/*; do
    [ "$(basename "$f")" = output.txt ] || echo "    $f"
  done
  echo "    $findings/$name/output.txt"
done
exit 1
