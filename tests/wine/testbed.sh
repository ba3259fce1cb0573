# The Wine test bed: a private 32-bit prefix per build folder, one persistent
# wineserver for the whole run and a private Xvfb display. Sourced by quellix.sh.
source "$(dirname "${BASH_SOURCE[0]}")/../../packaging/wine_prefix.sh"

testbed_env() {  # build folder
  export WINEPREFIX="$1/wineprefix" WINEARCH=win32 WINEDEBUG=-all
  # mapi32: a MAPI32.DLL in the program folder (the mail tests' own) comes
  # before Wine's builtin one, as it would on Windows.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;mapi32=n,b"
}

testbed_start() {  # build folder
  testbed_env "$1"
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  TESTBED_XVFB=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "quellix: creating the Wine prefix $WINEPREFIX" >&2
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  qx_plain_user_folders "$WINEPREFIX"
  # A folder with a link back to itself, which Wine lists as a reparse point:
  # the Win32 tests of the walks that must not follow links.
  local loop="$WINEPREFIX/drive_c/qxlinks/tree"
  mkdir -p "$loop/sub"
  [ -L "$loop/back" ] || ln -s ../tree "$loop/back"
  wineserver -p >/dev/null 2>&1 || true
  # Wine's caption buttons need the Marlett face, which the prefix lacks.
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ ! -f "$fonts/marlett.ttf" ] && [ -f /usr/share/wine/fonts/marlett.ttf ]; then
    mkdir -p "$fonts" && cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
  fi
  # The first Wine process of a server starts Wine's background services,
  # which keep that process's output pipe open; start it here, not under a
  # test runner that waits for the pipe to close.
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
  # No window manager runs on the test display: Wine draws the frames and
  # manages the top-level windows itself, as Windows does. Without Managed=N
  # each window that hides waits about 2 s for a manager's answer.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 </dev/null || true
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null || true
  # A run that was killed may have left a test's own server, mailbox or
  # update keys in the program's settings; every run starts from the
  # built-in ones.
  local setting root
  for root in HKCU HKLM; do
    for setting in Server ReportAddress UpdateKeys; do
      wine reg delete "$root\Software\Vandrel\Quellix Free" /v "$setting" /f >/dev/null 2>&1 </dev/null || true
    done
  done
}

testbed_stop() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "${TESTBED_XVFB:-}" ] && kill "$TESTBED_XVFB" 2>/dev/null || true
  TESTBED_XVFB=
}
