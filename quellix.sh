#!/usr/bin/env bash
# Quellix Free: set-up, build, test and demo run on Debian 12 (as root).
#   ./quellix.sh run      build and start the program on its demo prefix
#   ./quellix.sh test     native tests, win32 tests under Wine, GUI tests under Xvfb
#   ./quellix.sh build    build both configurations
#   ./quellix.sh bench    build and run the benchmarks
#   ./quellix.sh fuzz [SECONDS]  run every fuzz target for SECONDS each (default 60)
# QX_BUILD names the build folder (default: build).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=${QX_BUILD:-$ROOT/build}
case "$BUILD" in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
JOBS=${QX_JOBS:-$(nproc)}
source "$ROOT/tests/wine/testbed.sh"

APT_PACKAGES="g++ cmake make python3 googletest zlib1g-dev g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  mingw-w64-i686-dev libz-mingw-w64-dev wine wine32:i386 xvfb xauth x11-utils imagemagick
  fonts-wine fonts-liberation file nsis fp-utils libchm-bin icoutils clang libclang-rt-14-dev libhivex-dev
  libssl-dev openssl nlohmann-json3-dev"

deps() {
  local missing=0
  command -v i686-w64-mingw32-g++-posix >/dev/null || missing=1
  command -v wine >/dev/null && command -v Xvfb >/dev/null && command -v cmake >/dev/null || missing=1
  [ -d /usr/src/googletest ] && [ -f /usr/i686-w64-mingw32/lib/libz.a ] && [ -f /usr/include/zlib.h ] || missing=1
  [ -f /usr/include/openssl/evp.h ] && command -v openssl >/dev/null || missing=1
  dpkg -s wine32:i386 >/dev/null 2>&1 || missing=1
  command -v import >/dev/null && command -v python3 >/dev/null || missing=1
  command -v makensis >/dev/null && command -v chmcmd >/dev/null || missing=1
  command -v extract_chmLib >/dev/null && command -v wrestool >/dev/null || missing=1
  command -v clang++ >/dev/null && dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || missing=1
  [ -f /usr/include/hivex.h ] || missing=1
  [ -f /usr/include/nlohmann/json.hpp ] || missing=1
  [ "$missing" = 0 ] && return 0
  echo "quellix: installing build and test packages" >&2
  dpkg --add-architecture i386
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $APT_PACKAGES
}

build_native() {
  cmake -S "$ROOT" -B "$BUILD/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=ON >/dev/null
  cmake --build "$BUILD/native" -j "$JOBS"
}

# The engine tests again under ThreadSanitizer: the scan thread with its
# observer and owner, and the database load that fills an index from both ends.
build_tsan() {
  cmake -S "$ROOT" -B "$BUILD/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TSAN=ON >/dev/null
  cmake --build "$BUILD/tsan" -j "$JOBS" --target engine_tests
}

# The libFuzzer targets of tests/fuzz, built by clang into $BUILD/fuzz/fuzz.
build_fuzz() {
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TESTS=OFF \
    -DQX_FUZZ=ON >/dev/null
  cmake --build "$BUILD/fuzz" -j "$JOBS" --target qx_fuzz_targets
}

# Runs every fuzz target for the given seconds over a working corpus that
# starts from its seeds in tests/fuzz/corpus/NAME and grows across runs;
# prints executions and new coverage per target. A crash fails the target and
# leaves its input beside the working corpus, to be kept as a regression case
# in the seed corpus once fixed.
run_fuzz() {  # seconds
  local bin name seeds work log execs newcov cov start rc
  for bin in "$BUILD/fuzz/fuzz/"*_fuzz; do
    [ -x "$bin" ] || continue
    name=$(basename "$bin" _fuzz)
    seeds=$ROOT/tests/fuzz/corpus/$name
    work=$BUILD/fuzz/corpus/$name
    log=$BUILD/fuzz/$name.log
    mkdir -p "$work" "$BUILD/fuzz/crashes"
    rc=0
    ASAN_OPTIONS=detect_leaks=1 "$bin" -max_total_time="$1" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$BUILD/fuzz/crashes/$name-" "$work" $( [ -d "$seeds" ] && echo "$seeds" ) >"$log" 2>&1 || rc=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    newcov=$(sed -n 's/^stat::new_units_added: *//p' "$log" | tail -1)
    cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
    start=$(grep -E 'INITED' "$log" | grep -oE 'cov: [0-9]+' | head -1 | cut -d' ' -f2)
    if [ "$rc" = 0 ]; then
      echo "fuzz $name: ${execs:-0} executions, ${newcov:-0} new inputs," \
        "coverage ${cov:-0} (+$(( ${cov:-0} - ${start:-${cov:-0}} )) in this run)"
      PASSED=$((PASSED + 1))
    else
      echo "fuzz $name: FAILED after ${execs:-?} executions (exit $rc)"
      grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5
      FAILED=$((FAILED + 1))
    fi
  done
  return 0
}

cmd_fuzz() {
  deps
  build_fuzz
  PASSED=0; FAILED=0
  run_fuzz "${1:-60}"
  echo "quellix fuzz: $PASSED passed, $FAILED failed"
  [ "$FAILED" = 0 ]
}

build_win32() {
  cmake -S "$ROOT" -B "$BUILD/win32" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-i686-mingw.cmake" >/dev/null
  cmake --build "$BUILD/win32" -j "$JOBS"
}

run_ctest() {  # folder [ctest arguments]
  local out rc=0 dir=$1
  shift
  out=$(cd "$dir" && ctest --output-on-failure -j1 "$@" 2>&1) || rc=$?
  printf '%s\n' "$out"
  local line; line=$(printf '%s\n' "$out" | grep -E 'tests passed, [0-9]+ tests failed out of' | tail -1)
  local total failed
  total=$(printf '%s' "$line" | sed -E 's/.* out of ([0-9]+).*/\1/')
  failed=$(printf '%s' "$line" | sed -E 's/.*tests passed, ([0-9]+) tests failed.*/\1/')
  [ -n "$total" ] || { total=0; failed=1; }
  PASSED=$((PASSED + total - failed)); FAILED=$((FAILED + failed))
  [ "$rc" = 0 ] || [ "$failed" != 0 ] || FAILED=$((FAILED + 1))
  return 0
}

# Runs one stage of the test run and notes how long it took.
STAGE_TIMES=()
timed_stage() {  # name command...
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  # A stage that fails is counted as a failed test, and the run goes on.
  "$@" || { echo "quellix: $name failed"; FAILED=$((FAILED + 1)); }
  STAGE_TIMES+=("$(printf '%5d s  %s' $((SECONDS - start)) "$name")")
}

run_wine_suites() {
  local suite
  for suite in $(cd "$BUILD/win32" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p'); do
    timed_stage "$suite under Wine" run_ctest "$BUILD/win32" -R "^$suite\$"
  done
}

# The test run goes in two lanes side by side on the two cores: the Wine
# suites, which mostly wait on Wine and the display, and the native builds
# with their tests, which mostly compute. The builds run at a lower priority
# so that the windows under test get the processor when they ask for it.
# Each lane writes its output, stage times and counts to files of its own.
wine_lane() {
  trap testbed_stop EXIT
  timed_stage "Wine test bed" testbed_start "$BUILD/win32"
  run_wine_suites
}

native_lane() {
  timed_stage "native build" nice -n 10 bash "$ROOT/quellix.sh" build-native
  timed_stage "native tests" run_ctest "$BUILD/native"
  timed_stage "race detector build" nice -n 10 bash "$ROOT/quellix.sh" build-tsan
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    timed_stage "native engine tests under the race detector" run_ctest "$BUILD/tsan" -R '^engine_tests$'
  timed_stage "fuzz build" nice -n 10 bash "$ROOT/quellix.sh" build-fuzz
  timed_stage "fuzz targets, ${QX_FUZZ_SECONDS:-5} s each" run_fuzz "${QX_FUZZ_SECONDS:-5}"
}

run_lane() {  # name function
  local dir=$BUILD/test-lanes
  mkdir -p "$dir"
  (
    PASSED=0; FAILED=0; STAGE_TIMES=()
    rc=0
    "$2" || rc=$?
    [ "$rc" = 0 ] || FAILED=$((FAILED + 1))
    printf '%s\n' "${STAGE_TIMES[@]}" >"$dir/$1.times"
    echo "$PASSED $FAILED" >"$dir/$1.counts"
  ) >"$dir/$1.log" 2>&1
}

cmd_test() {
  local start=$SECONDS lane dir=$BUILD/test-lanes
  deps
  PASSED=0; FAILED=0
  timed_stage "win32 build" build_win32
  rm -rf "$dir"
  echo "== the Wine suites and the native builds side by side (logs in $dir)"
  run_lane wine wine_lane &
  local wine_pid=$!
  run_lane native native_lane &
  local native_pid=$!
  for lane in wine native; do
    if [ "$lane" = wine ]; then wait "$wine_pid" || true; else wait "$native_pid" || true; fi
    echo "==== $lane lane"
    cat "$dir/$lane.log"
    local counts; counts=$(cat "$dir/$lane.counts" 2>/dev/null || echo "0 1")
    PASSED=$((PASSED + ${counts% *})); FAILED=$((FAILED + ${counts#* }))
    mapfile -t -O "${#STAGE_TIMES[@]}" STAGE_TIMES <"$dir/$lane.times" 2>/dev/null || true
  done
  echo "quellix: stage times"
  printf '  %s\n' "${STAGE_TIMES[@]}"
  echo "quellix: $PASSED passed, $FAILED failed in $((SECONDS - start)) s"
  [ "$FAILED" = 0 ]
}

cmd_run() {
  deps
  build_win32
  "$ROOT/packaging/demo.sh" "$BUILD/win32"
}

cmd_bench() {
  deps
  cmake -S "$ROOT" -B "$BUILD/bench-native" -DCMAKE_BUILD_TYPE=Release -DQX_TESTS=OFF >/dev/null
  cmake --build "$BUILD/bench-native" -j "$JOBS"
  build_win32
  "$ROOT/bench/run.sh" "$BUILD/bench-native" "$BUILD/win32" "$@"
}

case "${1:-}" in
  deps) deps ;;
  build-native) build_native ;;
  build-tsan) build_tsan ;;
  build-fuzz) build_fuzz ;;
  build) deps; build_native; build_win32 ;;
  test) cmd_test ;;
  run) cmd_run ;;
  bench) shift; cmd_bench "$@" ;;
  fuzz) shift; cmd_fuzz "$@" ;;
  *) echo "usage: $0 run|test|build|bench|fuzz" >&2; exit 2 ;;
esac
