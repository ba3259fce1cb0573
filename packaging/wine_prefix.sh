# Helpers for the Wine prefixes of the demo and the tests. Sourced.

# Wine links the user's Desktop, Documents, Downloads, Music, Pictures and
# Videos folders to the Unix home folder. A scan of the prefix would walk the
# whole home folder through them (the Express scan covers the user's
# folders), so each link becomes a plain folder of the prefix's own. Run after
# every start of the prefix: Wine makes the links again when it updates it.
qx_plain_user_folders() {  # prefix
  local link
  for link in "$1"/drive_c/users/*/*; do
    [ -L "$link" ] || continue
    rm -f "$link" && mkdir -p "$link"
  done
}
