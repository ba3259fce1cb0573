# The version for the build scripts, read from res/version.h so that there is
# one place to change it.
file(STRINGS ${CMAKE_SOURCE_DIR}/res/version.h qx_version_line REGEX "define QX_VERSION_FULL_TEXT")
string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" QX_VERSION_FULL "${qx_version_line}")
