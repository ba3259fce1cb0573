#!/usr/bin/env bash
# Runs every benchmark, natively and under Wine; each prints its own ratios
# against a baseline measured in the same run.
#   bench/run.sh NATIVE_BUILD WIN32_BUILD [NAME...]
# NATIVE_BUILD is a native build folder (an unsanitized Release build gives
# meaningful figures), WIN32_BUILD a win32 build folder. Runs:
#  - every bench/*_bench.sh, with the two build folders as its arguments;
#  - every NATIVE_BUILD/bin/*_bench program;
#  - every WIN32_BUILD/bin/*_bench.exe under Wine, in the win32 build's
#    private prefix (tests/wine/testbed.sh).
# NAMEs, when given, keep only the benchmarks whose name contains one of them
# (db_load, md5, scan ...). The exit status is non-zero when a benchmark failed.
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage() { echo "usage: bench/run.sh NATIVE_BUILD WIN32_BUILD [NAME...]" >&2; exit 2; }
[ $# -ge 2 ] || usage
abs() { (cd "$1" 2>/dev/null && pwd); }
NATIVE=$(abs "$1") || { echo "bench: no native build folder $1" >&2; exit 2; }
WIN=$(abs "$2") || { echo "bench: no win32 build folder $2" >&2; exit 2; }
shift 2
FILTERS=("$@")

wanted() {  # benchmark name
  [ ${#FILTERS[@]} -eq 0 ] && return 0
  local f
  for f in "${FILTERS[@]}"; do [[ "$1" == *"$f"* ]] && return 0; done
  return 1
}

FAILED=()
# Benchmarks write their scratch files into the current folder.
WORK=$(mktemp -d /tmp/qxbench-run.XXXXXX)
cleanup() {
  [ -n "${TESTBED_STARTED:-}" ] && testbed_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

run() {  # label command...
  local label=$1
  shift
  echo
  echo "===== $label"
  if ! (cd "$WORK" && "$@"); then
    echo "----- $label FAILED"
    FAILED+=("$label")
  fi
}

for script in "$ROOT"/bench/*_bench.sh; do
  [ -f "$script" ] || continue
  name=$(basename "$script" .sh)
  wanted "$name" || continue
  run "$name (script)" bash "$script" "$NATIVE" "$WIN"
done

for exe in "$NATIVE"/bin/*_bench; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  wanted "$name" || continue
  run "$name (native)" "$exe"
done

wexes=()
for exe in "$WIN"/bin/*_bench.exe; do
  [ -f "$exe" ] || continue
  wanted "$(basename "$exe" .exe)" && wexes+=("$exe")
done
if [ ${#wexes[@]} -gt 0 ]; then
  if command -v wine >/dev/null; then
    source "$ROOT/tests/wine/testbed.sh"
    testbed_start "$WIN"
    TESTBED_STARTED=1
    # The first Wine process starts the prefix's services, which keep its
    # standard handles open: give them none of ours.
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
    for exe in "${wexes[@]}"; do
      run "$(basename "$exe" .exe) (Wine)" wine "$exe" </dev/null
    done
  else
    echo "bench: wine is not installed; the win32 benchmarks were not run" >&2
    FAILED+=("wine")
  fi
fi

echo
if [ ${#FAILED[@]} -gt 0 ]; then
  echo "bench: failed: ${FAILED[*]}"
  exit 1
fi
echo "bench: all benchmarks ran"
