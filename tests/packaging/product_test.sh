#!/usr/bin/env bash
# The product as a user gets it, under Wine: version information in every
# file we ship, the help file's table of contents, and the installer and
# uninstaller in a prefix of their own.
#   tests/packaging/product_test.sh <win32 build folder>
# Runs inside the test bed (DISPLAY set); the prefix is <build>/install-prefix.
set -uo pipefail
BUILD=$(cd "$1" && pwd)
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BIN=$BUILD/bin
SETUP=$(cd "$BUILD/.." && pwd)/dist/QuellixFreeSetup.exe
VERSION=$(sed -n 's/.*QX_VERSION_FULL_TEXT "\([0-9.]*\)".*/\1/p' "$ROOT/res/version.h")
FAILURES=0
WORK=$(mktemp -d)

fail() { echo "FAILED: $*"; FAILURES=$((FAILURES + 1)); }
check() {  # description command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else fail "$what"; fi
}

# --- Version information ---------------------------------------------------
# Each file's VERSIONINFO strings, as the file properties show them.
version_strings() { wrestool -x --raw -t 16 "$1" 2>/dev/null | strings -el; }
version_value() {  # file key
  version_strings "$1" | awk -v key="$2" 'found { print; exit } $0 == key { found = 1 }'
}
for f in quellix.exe About.DLL Gallimo.DLL Tips.DLL compress.dll enc_dec.dll quellix-db.exe quellix-scan.exe \
         ../../dist/QuellixFreeSetup.exe; do
  path=$BIN/$f
  check "$f is a 32-bit PE file" bash -c "file '$path' | grep -q 'PE32 executable.*Intel 80386'"
  check "$f: FileVersion $VERSION" test "$(version_value "$path" FileVersion)" = "$VERSION"
  check "$f: ProductVersion $VERSION" test "$(version_value "$path" ProductVersion)" = "$VERSION"
  check "$f: ProductName" test "$(version_value "$path" ProductName)" = "Quellix Free"
  check "$f: CompanyName" test "$(version_value "$path" CompanyName)" = "Vandrel"
  check "$f: FileDescription" test -n "$(version_value "$path" FileDescription)"
done
for f in quellix.exe quellix-db.exe quellix-scan.exe; do
  manifest=$(wrestool -x --raw -t 24 -n 1 "$BIN/$f" 2>/dev/null)
  check "$f: manifest asks for common controls 6" grep -q 'Microsoft.Windows.Common-Controls" version="6.0.0.0' <<<"$manifest"
  check "$f: manifest runs asInvoker, DPI-unaware" \
    bash -c 'grep -q "level=\"asInvoker\"" <<<"$1" && grep -q ">false</dpiAware>" <<<"$1"' _ "$manifest"
done

# --- Help -------------------------------------------------------------------
# Every page of the help sources is in the compiled file and listed in its
# table of contents, and every entry of the table names a page that is there.
HELP=$WORK/help
check "the help file unpacks" extract_chmLib "$BIN/Quellix Help.chm" "$HELP" >/dev/null
for page in "$ROOT"/packaging/help/*.htm; do
  name=$(basename "$page")
  check "help: $name compiled in" test -f "$HELP/$name"
  check "help: $name in the table of contents" grep -q "value=\"$name\"" "$HELP/toc.hhc"
done
while read -r listed; do
  check "help: contents entry $listed exists" test -f "$HELP/$listed"
done < <(sed -n 's/.*name="Local" value="\([^"]*\)".*/\1/p' "$HELP/toc.hhc")

# --- Installer --------------------------------------------------------------
export WINEPREFIX=$BUILD/install-prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
source "$ROOT/packaging/wine_prefix.sh"
qx_plain_user_folders "$WINEPREFIX"
wineserver -p >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1; rm -rf "$WORK"' EXIT
# The first process of a server starts Wine's services, which would hold an
# output pipe open; start it with none.
wine cmd /c exit </dev/null >/dev/null 2>&1
PF="$WINEPREFIX/drive_c/Program Files/Quellix Free"
MENU="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quellix Free"
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quellix Free'
SETTINGS_KEY='HKLM\Software\Vandrel\Quellix Free'
# Start from a machine without the program.
rm -rf "$PF" "$MENU"
wine reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1
wine reg delete "$SETTINGS_KEY" /f >/dev/null 2>&1

reg_value() {  # key value
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z]* *//p"
}

wine "$SETUP" /S /SERVER=http://127.0.0.1:9 >/dev/null 2>&1
check "silent install ends with 0" test $? = 0
for f in quellix.exe About.DLL Gallimo.DLL Tips.DLL compress.dll enc_dec.dll quellix-db.exe quellix-scan.exe \
         vizuz.dat "Quellix Help.chm" uninstall.exe; do
  check "installed: $f" test -f "$PF/$f"
done
[ -f "$BIN/GIF/quarantine.gif" ] && check "installed: GIF\\quarantine.gif" test -f "$PF/GIF/quarantine.gif"
for d in Log/Found Log/Remove Quarantine; do
  check "installed: empty folder $d" test -d "$PF/$d" -a -z "$(ls -A "$PF/$d" 2>/dev/null)"
done
for f in "Quellix Free.lnk" "Quellix Free Help.lnk" "Uninstall Quellix Free.lnk"; do
  check "Start menu: $f" test -f "$MENU/$f"
done
check "uninstall entry: name" test "$(reg_value "$UNINSTALL_KEY" DisplayName)" = "Quellix Free"
check "uninstall entry: version" test "$(reg_value "$UNINSTALL_KEY" DisplayVersion)" = "$VERSION"
check "uninstall entry: publisher" test "$(reg_value "$UNINSTALL_KEY" Publisher)" = "Vandrel"
check "uninstall entry: icon" test "$(reg_value "$UNINSTALL_KEY" DisplayIcon)" = 'C:\Program Files\Quellix Free\quellix.exe,0'
size=$(reg_value "$UNINSTALL_KEY" EstimatedSize)
check "uninstall entry: size in KB ($size)" test -n "$size" -a "$((size))" -gt 100
check "the command line's server is the machine's setting" \
  test "$(reg_value "$SETTINGS_KEY" Server)" = "http://127.0.0.1:9"
wine "$SETUP" /S >/dev/null 2>&1
check "a reinstallation without /SERVER leaves the setting" \
  test "$(reg_value "$SETTINGS_KEY" Server)" = "http://127.0.0.1:9"

# The installed copy scans: its codec libraries and database work from the
# program folder.
DEMO="$WINEPREFIX/drive_c/Program Files/Quellix Demo Adware"
mkdir -p "$DEMO"
printf 'Quellix demo item: harmless, not a program.\r\n' >"$DEMO/demoadware.exe"
out=$(cd "$PF" && wine ./quellix-scan.exe --folder 'C:\Program Files\Quellix Demo Adware' 2>&1 | tr -d '\r')
check "the installed quellix-scan finds the demo item" grep -q 'demoadware.exe' <<<"$out"

# Runs the uninstaller silently in place and returns its exit code. _?=
# keeps it from running a copy of itself from the temporary folder (whose
# exit code nobody would see); it must stand last and unquoted, which only a
# batch file's command line keeps as it is.
uninstall_in_place() {
  printf '@"C:\\Program Files\\Quellix Free\\uninstall.exe" /S _?=C:\\Program Files\\Quellix Free\r\n@exit %%ERRORLEVEL%%\r\n' \
    >"$WINEPREFIX/drive_c/uninstall-in-place.bat"
  wine cmd /c 'C:\uninstall-in-place.bat' </dev/null >/dev/null 2>&1
}

# The installed program starts; while it runs the uninstaller refuses and
# leaves everything in place.
# A window of the program on the screen: the advert comes first, the frame
# after it (Wine names each window's class after its program; the 1x1 one is
# the input method's).
program_window_shows() {
  xwininfo -root -tree 2>/dev/null | grep '("quellix.exe" "quellix.exe")' | grep -vq ' 1x1+'
}
wine "$PF/quellix.exe" >/dev/null 2>&1 &
for _ in $(seq 300); do
  program_window_shows && break
  sleep 0.1
done
check "the installed program shows its window" program_window_shows
uninstall_in_place
code=$?
check "the uninstaller refuses while the program runs (exit $code)" test "$code" != 0
check "  and removes nothing" test -f "$PF/quellix.exe" -a -f "$PF/compress.dll"
wine taskkill /F /IM quellix.exe >/dev/null 2>&1
for _ in $(seq 100); do
  program_window_shows || break
  sleep 0.1
done

# The user's data survives a silent uninstallation; the program does not.
printf 'ignore' >"$PF/ignorelist.dat"
printf 'log' >"$PF/Log/Found/scan.log"
printf 'log' >"$PF/Log/Remove/removal.log"
printf 'item' >"$PF/Quarantine/item.dat"
printf '1201' >"$PF/dbinfo.dat"
uninstall_in_place
check "silent uninstall ends with 0" test $? = 0
for f in quellix.exe About.DLL Gallimo.DLL Tips.DLL compress.dll enc_dec.dll quellix-db.exe quellix-scan.exe \
         "Quellix Help.chm" GIF/quarantine.gif; do
  check "uninstalled: $f" test ! -e "$PF/$f"
done
for f in ignorelist.dat Log/Found/scan.log Log/Remove/removal.log Quarantine/item.dat dbinfo.dat vizuz.dat; do
  check "kept: $f" test -f "$PF/$f"
done
check "uninstalled: the Start menu folder" test ! -e "$MENU"
check "uninstalled: the uninstall entry" bash -c "! wine reg query '$UNINSTALL_KEY' >/dev/null 2>&1"

if [ "$FAILURES" = 0 ]; then echo "product tests: all passed"; else echo "product tests: $FAILURES failed"; fi
[ "$FAILURES" = 0 ]
