#!/usr/bin/env bash
# CTest's emulator for win32 binaries: runs one under Wine in the test bed's
# prefix (the build folder's own when the caller has set none).
if [ -z "${WINEPREFIX:-}" ]; then
  here=$(cd "$(dirname "$1")/.." && pwd)
  export WINEPREFIX="$here/wineprefix" WINEARCH=win32 WINEDEBUG=-all
fi
exec wine "$@"
