#!/usr/bin/env bash
# Installs the program into a demo Wine prefix with its installer, plants the
# demo items and starts the installed program.
#   packaging/demo.sh <win32 build folder>
# The prefix is <build>/demo-prefix (32-bit), the program folder
# C:\Program Files\Quellix Free\, the installer <build>/../dist. With a
# display the program runs there until the user closes it; without one it
# runs on a private Xvfb, a screenshot of the screen is saved once the main
# window shows, its path is printed and the program is ended.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 <win32 build folder>" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
BIN=$BUILD/bin
[ -f "$BIN/quellix.exe" ] || { echo "demo: $BIN/quellix.exe is not built" >&2; exit 1; }

export WINEPREFIX=$BUILD/demo-prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
CAPTION="Quellix Free"
XVFB_PID=
cleanup() {
  [ -n "$XVFB_PID" ] && { wineserver -k >/dev/null 2>&1 || true; kill "$XVFB_PID" 2>/dev/null || true; }
  return 0
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "demo: creating the Wine prefix $WINEPREFIX" >&2
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
# Wine maps the drive Z: to the host's root and calls it a fixed drive, so a
# Deep Search would walk the host; the demo machine has its drive C: alone.
rm -f "$WINEPREFIX/dosdevices/z:"
source "$(dirname "${BASH_SOURCE[0]}")/wine_prefix.sh"
qx_plain_user_folders "$WINEPREFIX"
# Wine draws the caption buttons with Marlett; Debian ships it apart from Wine.
FONTS="$WINEPREFIX/drive_c/windows/Fonts"
if [ ! -f "$FONTS/marlett.ttf" ] && [ -f /usr/share/wine/fonts/marlett.ttf ]; then
  mkdir -p "$FONTS" && cp /usr/share/wine/fonts/marlett.ttf "$FONTS/"
fi
if [ -n "$XVFB_PID" ]; then
  # No window manager on the private display: Wine draws the window frames
  # and manages the windows itself (else each window that hides waits for a
  # manager's answer). On a real desktop the desktop's manager keeps them.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
else
  wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Decorated /f >/dev/null 2>&1 || true
  wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1 || true
fi

# The program as a user gets it: its installer, run silently (over an
# earlier demo installation, whose user data it keeps).
# The demo machine has no drive for the host's folders, so the set-up runs
# from its own temporary folder, as a downloaded one would.
SETUP=$(cd "$BUILD/.." && pwd)/dist/QuellixFreeSetup.exe
[ -f "$SETUP" ] || { echo "demo: $SETUP is not built" >&2; exit 1; }
mkdir -p "$WINEPREFIX/drive_c/windows/temp"
cp -f "$SETUP" "$WINEPREFIX/drive_c/windows/temp/QuellixFreeSetup.exe"
if ! wine 'C:\windows\temp\QuellixFreeSetup.exe' /S </dev/null >/dev/null 2>&1; then
  echo "demo: the installer refused (is Quellix Free still running in the demo?)" >&2
  exit 1
fi
rm -f "$WINEPREFIX/drive_c/windows/temp/QuellixFreeSetup.exe"
PROGRAM='C:\Program Files\Quellix Free\quellix.exe'

# Harmless demo items that the demo database (db/demo/threats.json) names,
# planted where an Express scan looks: a program folder with a program, a
# help library in the system folder, a start-up value under the Run key, a
# settings key (found by a Deep scan, which walks the whole of
# HKEY_LOCAL_MACHINE) and a cookie. Each run puts back what a removal took;
# nothing outside the demo prefix is touched.
plant_demo_items() {
  local c="$WINEPREFIX/drive_c"
  mkdir -p "$c/Program Files/Quellix Demo Adware" "$c/windows/system32"
  [ -f "$c/Program Files/Quellix Demo Adware/demoadware.exe" ] ||
    printf 'Quellix demo item: harmless, not a program.\r\n' >"$c/Program Files/Quellix Demo Adware/demoadware.exe"
  [ -f "$c/windows/system32/qxdemohook.dll" ] ||
    printf 'Quellix demo item: harmless, not a library.\r\n' >"$c/windows/system32/qxdemohook.dll"
  wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v QuellixDemoAgent /t REG_SZ /d '' /f \
    >/dev/null 2>&1 || true
  wine reg add 'HKLM\Software\Quellix Demo\Startup Agent' /v Demo /t REG_SZ /d 'Quellix demo item' /f \
    >/dev/null 2>&1 || true
  # The cookie goes into the folder the prefix's registry names for cookies,
  # else into the Windows folder's Cookies folder, which the scan also reads.
  local cookies unix_cookies
  cookies=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' /v Cookies \
    2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p' | head -1)
  unix_cookies=
  [ -n "$cookies" ] && unix_cookies=$(winepath -u "$cookies" 2>/dev/null || true)
  case "$unix_cookies" in "$WINEPREFIX"/*) ;; *) unix_cookies="$c/windows/Cookies" ;; esac
  mkdir -p "$unix_cookies"
  [ -f "$unix_cookies/user@demo-tracker.txt" ] ||
    printf 'demo\r\n1\r\ndemo-tracker.example.com/\r\n' >"$unix_cookies/user@demo-tracker.txt"
}
plant_demo_items

if [ -z "$XVFB_PID" ]; then
  echo "demo: starting $PROGRAM on $DISPLAY"
  exec wine "$PROGRAM"
fi

wine "$PROGRAM" >/dev/null 2>&1 &
for _ in $(seq 600); do
  xwininfo -root -tree 2>/dev/null | grep -q "\"$CAPTION\"" && break
  sleep 0.1
done
xwininfo -root -tree 2>/dev/null | grep -q "\"$CAPTION\"" || { echo "demo: the window \"$CAPTION\" never showed" >&2; exit 1; }
# The frame is ready for the user once the database has loaded: its progress
# window ("Please wait...") is gone, and the Next button is enabled in the
# same step. The window shows while the frame is built, so it is looked for
# until it has been absent for a whole second.
loading_window_shown() {
  xwininfo -name "Please wait..." 2>/dev/null | grep -q 'Map State: IsViewable'
}
absent=0
for _ in $(seq 1200); do
  if loading_window_shown; then absent=0; else absent=$((absent + 1)); fi
  [ "$absent" -ge 10 ] && break
  sleep 0.1
done
[ "$absent" -ge 10 ] || { echo "demo: the database never finished loading" >&2; exit 1; }
sleep 0.5  # let the frame paint
mkdir -p "$BUILD/screenshots"
SHOT=$BUILD/screenshots/demo.png
import -window root "$SHOT"
echo "$SHOT"
