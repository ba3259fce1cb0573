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

# --- Trust in database releases ---------------------------------------------
# The installed program takes a release only when it is signed by the maker's
# key or a key of the machine's UpdateKeys, and only when it is newer than
# what it has, a fresh install included; it fetches it from the machine's
# server whatever the user's setting says. No one but the maker holds the
# maker's private key, so a key made here and listed in the machine's
# UpdateKeys signs the releases that should pass.
RELEASE="$WINEPREFIX/drive_c/qxrelease"
mkdir -p "$RELEASE"
PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
CLOSED_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$ROOT/tests/http/maker_server.py" "$PORT" >/dev/null 2>&1 &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null; wineserver -k >/dev/null 2>&1; rm -rf "$WORK"' EXIT
http() {  # method path [file to send]: prints the body, fails on an error status
  python3 - "$PORT" "$@" <<'PY'
import sys, urllib.request
port, method, path = sys.argv[1], sys.argv[2], sys.argv[3]
data = open(sys.argv[4], "rb").read() if len(sys.argv) > 4 else None
request = urllib.request.Request("http://127.0.0.1:%s%s" % (port, path), data=data, method=method)
sys.stdout.write(urllib.request.urlopen(request, timeout=10).read().decode("latin-1"))
PY
}
for _ in $(seq 100); do [ "$(http GET /__ping 2>/dev/null)" = pong ] && break; sleep 0.1; done
check "the test server answers" test "$(http GET /__ping 2>/dev/null)" = pong

# The release manifest of a database, signed with an RSA private key file.
sign_release() {  # private key, version, database, manifest out
  local size hash
  size=$(stat -c %s "$3")
  hash=$(sha256sum "$3" | cut -d' ' -f1)
  printf 'version %s\nsize %s\nsha256 %s\n' "$2" "$size" "$hash" >"$4"
  printf 'signature %s\n' "$(openssl dgst -sha256 -sign "$1" "$4" | base64 -w0)" >>"$4"
}
publish() {  # page version, database, manifest
  printf '%s' "$1" >"$WORK/page"
  http PUT /live_update/wardendb/dbversion.html "$WORK/page" >/dev/null &&
    http PUT /live_update/wardendb/vizuz.dat "$2" >/dev/null &&
    http PUT /live_update/wardendb/vizuz.sig "$3" >/dev/null
}
# Runs the installed quellix-scan --update; its output in $UPDATE_OUT.
installed_update() {
  UPDATE_OUT=$(cd "$PF" && wine ./quellix-scan.exe --update 2>&1 </dev/null | tr -d '\r')
}

# The machine's server is the test's; the user's names a port where nothing
# listens, which the update must not ask.
wine "$SETUP" /S "/SERVER=http://127.0.0.1:$PORT" >/dev/null 2>&1
wine reg add 'HKCU\Software\Vandrel\Quellix Free' /v Server /d "http://127.0.0.1:$CLOSED_PORT" /f >/dev/null 2>&1
check "a fresh install: no dbinfo.dat" test ! -e "$PF/dbinfo.dat"
SHIPPED_DB="$WORK/shipped.dat"
cp "$PF/vizuz.dat" "$SHIPPED_DB"
SHIPPED_VERSION=$(sed -n 's/^QX_DATABASE_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
check "the build names its shipped database's version ($SHIPPED_VERSION)" test -n "$SHIPPED_VERSION"
KEY_FILE=$(sed -n 's/^QX_UPDATE_KEY:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
check "the installed program carries the built-in key" \
  grep -qF "$(sed -n 2p "$KEY_FILE")" "$PF/quellix.exe"

# A newer database: the demo's with one more threat, built by the installed
# tool.
sed 's/"threats": \[/"threats": [{"name": "Release Probe", "description": "", "url": "", "level": 1},/' \
  "$ROOT/db/demo/threats.json" >"$RELEASE/threats.json"
(cd "$PF" && wine ./quellix-db.exe build 'C:\qxrelease\threats.json' 'C:\qxrelease\vizuz.dat' >/dev/null 2>&1)
check "a newer database is built for the release" test -s "$RELEASE/vizuz.dat"
NEW_DB="$RELEASE/vizuz.dat"

# The key pair that stands for a mirror's: listed in the machine's UpdateKeys.
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out "$WORK/mirror.key" 2>/dev/null
MIRROR_PUB=$(openssl pkey -in "$WORK/mirror.key" -pubout | sed '1d;$d' | tr -d '\n')
wine reg add "$SETTINGS_KEY" /v UpdateKeys /t REG_MULTI_SZ /d "$MIRROR_PUB" /f >/dev/null 2>&1
TRUSTED_LINE="Trusted: the maker's built-in key and 1 key from this machine's settings (UpdateKeys)."

unchanged() {  # nothing of an update reached the program folder
  cmp -s "$PF/vizuz.dat" "$SHIPPED_DB" && [ ! -e "$PF/dbinfo.dat" ] &&
    [ -z "$(find "$PF" -maxdepth 1 -name '~vizuz*')" ]
}

# The development key pair that the repository once held: its private half is
# public, so nothing signed with it may pass, whatever its version. It is
# read from the repository's history, where it stays.
DEV_KEY="$WORK/old_development.key"
if git -C "$ROOT" cat-file -p e1bb43359c373a83db28a278a88ff5d8f03ece56 >"$DEV_KEY" 2>/dev/null &&
   grep -q "PRIVATE KEY" "$DEV_KEY"; then
  for version in $((SHIPPED_VERSION + 1)) 2147483647; do
    sign_release "$DEV_KEY" "$version" "$NEW_DB" "$WORK/dev.sig"
    publish "$version" "$NEW_DB" "$WORK/dev.sig"
    installed_update
    check "the old development key's release $version is refused" grep -q '^update: refused$' <<<"$UPDATE_OUT"
    check "  saying which keys are trusted" grep -qF "$TRUSTED_LINE" <<<"$UPDATE_OUT"
    check "  and nothing changed" unchanged
  done
else
  echo "note: the repository's history is not here; the old development key's releases are not tried"
fi

# An older release signed by a trusted key on a fresh install: not fetched
# when the page says so, refused when the page claims more than the
# signature does.
OLDER=$((SHIPPED_VERSION - 1))
sign_release "$WORK/mirror.key" "$OLDER" "$NEW_DB" "$WORK/older.sig"
publish "$OLDER" "$NEW_DB" "$WORK/older.sig"
installed_update
check "an older release is not fetched on a fresh install" grep -q '^update: up-to-date$' <<<"$UPDATE_OUT"
check "  and nothing changed" unchanged
publish $((SHIPPED_VERSION + 100)) "$NEW_DB" "$WORK/older.sig"
installed_update
check "an older release under a newer page is refused on a fresh install" grep -q '^update: refused$' <<<"$UPDATE_OUT"
check "  and nothing changed" unchanged

# A newer release: installed byte for byte, from the machine's server.
NEWER=$((SHIPPED_VERSION + 1))
sign_release "$WORK/mirror.key" "$NEWER" "$NEW_DB" "$WORK/newer.sig"
publish "$NEWER" "$NEW_DB" "$WORK/newer.sig"
installed_update
check "a newer release is installed" grep -q '^update: updated$' <<<"$UPDATE_OUT"
check "  byte for byte" cmp -s "$PF/vizuz.dat" "$NEW_DB"
check "  and dbinfo.dat records its version" test "$(cat "$PF/dbinfo.dat" 2>/dev/null)" = "$NEWER"
check "  from the machine's server, though the user's names another" \
  grep -q '^/live_update/wardendb/vizuz.dat$' <<<"$(http GET /__requests)"
[ "$FAILURES" = 0 ] || echo "the last update said: $UPDATE_OUT"
wine reg delete 'HKCU\Software\Vandrel\Quellix Free' /v Server /f >/dev/null 2>&1
wine reg delete "$SETTINGS_KEY" /v UpdateKeys /f >/dev/null 2>&1
http GET /__quit >/dev/null 2>&1
wait "$SERVER_PID" 2>/dev/null

# The maker's tool (native): keygen writes the private key for its owner
# alone and never over a file.
NATIVE_DB_TOOL=$(cd "$BUILD/.." && pwd)/native/bin/quellix-db
if [ -x "$NATIVE_DB_TOOL" ]; then
  for mask in 022 000; do
    rm -f "$WORK/maker.key" "$WORK/maker.pub"
    (umask "$mask" && "$NATIVE_DB_TOOL" keygen "$WORK/maker.key" "$WORK/maker.pub")
    check "keygen under umask $mask: private key mode 600" test "$(stat -c %a "$WORK/maker.key")" = 600
  done
  before=$(sha256sum "$WORK/maker.key")
  "$NATIVE_DB_TOOL" keygen "$WORK/maker.key" "$WORK/other.pub" 2>/dev/null
  check "keygen refuses to overwrite a private key" test $? = 1 -a "$(sha256sum "$WORK/maker.key")" = "$before"
else
  echo "note: no native quellix-db at $NATIVE_DB_TOOL; keygen's key mode is not checked here"
fi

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
