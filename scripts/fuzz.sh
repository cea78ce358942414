#!/usr/bin/env bash
# Fuzzes every reader: builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, seeds them from files the program's own writers
# make, and runs each for SECONDS (default 60), at most nproc at once. The corpora grow in
# build-fuzz/corpus/ from run to run. Exits non-zero when any target finds a crash, a leak,
# undefined behaviour, a timeout or an out-of-memory; the inputs that show them are left in
# build-fuzz/findings/<target>/ and the logs in build-fuzz/logs/; slow units that run fast on
# their own are set aside in build-fuzz/slow/.
#   scripts/fuzz.sh [SECONDS] [TARGET ...]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
shift || true
scripts/install-deps.sh

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAMOLT_FUZZ=ON \
  -DBRAMOLT_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz

all=(mdt txt xyz pls fea ply pf ixf las world jp2 dxf settings)
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all[@]}"); fi
b=build-fuzz
rm -rf "$b/seeds" "$b/logs" "$b/findings" "$b/tmp"
mkdir -p "$b/seeds" "$b/logs" "$b/findings" "$b/corpus" "$b/tmp"
# The targets write each input to a file, and the window target its settings, under here.
export TMPDIR=$PWD/$b/tmp
"$b/fuzz/fuzz_seeds" "$b/seeds"

run() {
  local t=$1 extra=()
  # The image and window targets load Qt and the GL driver, whose caches live until exit.
  case $t in jp2 | settings) extra=(-detect_leaks=0) ;; esac
  [ -f "fuzz/$t.dict" ] && extra+=(-dict="fuzz/$t.dict")
  mkdir -p "$b/corpus/$t" "$b/findings/$t" "$b/seeds/$t"
  local rc=0
  # The leak report at exit names system libraries only through the tests' suppressions.
  QT_QPA_PLATFORM=offscreen LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    "$b/fuzz/fuzz_$t" -max_total_time="$secs" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$b/findings/$t/" "${extra[@]}" \
      "$b/corpus/$t" "$b/seeds/$t" >"$b/logs/$t.log" 2>&1 || rc=$?
  echo "$rc" >"$b/logs/$t.rc"
}

jobs_max=$(nproc)
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  run "$t" &
done
wait

# A slow unit is a finding only when it is slow again on its own: a machine that stalls for a
# moment (this one is shared) reports every target's current input at once.
mkdir -p "$b/slow"
for t in "${targets[@]}"; do
  for f in "$b/findings/$t"/slow-unit-*; do
    [ -e "$f" ] || continue
    if QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 timeout 10 "$b/fuzz/fuzz_$t" "$f" >/dev/null 2>&1; then
      mv "$f" "$b/slow/$t-$(basename "$f")"
    fi
  done
done

status=0
printf '%-10s %12s %8s %8s  %s\n' target runs cov ft result
for t in "${targets[@]}"; do
  log=$b/logs/$t.log
  rc=$(cat "$b/logs/$t.rc")
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  result=clean
  if [ "$rc" != 0 ] || [ -n "$(ls -A "$b/findings/$t")" ]; then
    result="FOUND ($(ls "$b/findings/$t" | tr '\n' ' '))"
    status=1
  fi
  printf '%-10s %12s %8s %8s  %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit $status
