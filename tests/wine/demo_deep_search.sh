#!/usr/bin/env bash
# A Deep Search of the demo machine under Xvfb. packaging/demo.sh lays out its
# prefix as a user's run leaves it (on a private display of its own), then the
# GUI test DemoDeepSearch drives the installed program there, on the test
# bed's display, through a whole Deep Search.
#   tests/wine/demo_deep_search.sh <win32 build folder>
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 <win32 build folder>" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
TEST_DISPLAY=${DISPLAY:?"demo deep search: needs the test bed's display"}

env -u DISPLAY -u WINEPREFIX "$ROOT/packaging/demo.sh" "$BUILD" >/dev/null

export WINEPREFIX=$BUILD/demo-prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export DISPLAY=$TEST_DISPLAY
# The test program sits in the demo machine's temporary folder while it runs.
WORK=$WINEPREFIX/drive_c/windows/temp/quellix-gui-test
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK"
cp "$BUILD/bin/gui_tests.exe" "$WORK/"
wineserver -p >/dev/null 2>&1 || true
cd "$WINEPREFIX/drive_c"
QX_DEMO_FOLDER='C:\Program Files\Quellix Free' \
  wine 'C:\windows\temp\quellix-gui-test\gui_tests.exe' --gtest_filter='DemoDeepSearch.*' </dev/null
