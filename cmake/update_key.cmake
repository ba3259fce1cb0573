# Reads the public key that the program is to trust for database releases,
# refusing a file that holds a private key (or anything but one public key):
# a private key compiled into the program would sign for anyone who has it.
#   qx_read_update_key(<file> <out variable>)
# Run as a script (cmake -DQX_UPDATE_KEY=<file> -P update_key.cmake) it only
# checks the file, as the configure step does.
function(qx_read_update_key file out)
  if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
    message(FATAL_ERROR "QX_UPDATE_KEY: ${file} is no file")
  endif()
  file(SIZE "${file}" size)
  if(size GREATER 65536)
    message(FATAL_ERROR "QX_UPDATE_KEY: ${file} is too large for a public key")
  endif()
  file(READ "${file}" pem)
  if(pem MATCHES "PRIVATE KEY")
    message(FATAL_ERROR "QX_UPDATE_KEY: ${file} holds a private key. The program is built with "
                        "the maker's public key only (openssl pkey -pubout writes it); "
                        "keep the private key off the build machine.")
  endif()
  string(REGEX MATCHALL "-----BEGIN [A-Z ]+-----" blocks "${pem}")
  if(NOT blocks STREQUAL "-----BEGIN PUBLIC KEY-----")
    message(FATAL_ERROR "QX_UPDATE_KEY: ${file} must hold exactly one \"-----BEGIN PUBLIC KEY-----\" block")
  endif()
  # Nothing but base64 between the lines, so the text is safe to compile in.
  string(REGEX REPLACE "^[ \t\r\n]*-----BEGIN PUBLIC KEY-----(.*)-----END PUBLIC KEY-----[ \t\r\n]*$" "\\1"
         body "${pem}")
  if(body STREQUAL pem OR NOT body MATCHES "^[A-Za-z0-9+/=\r\n]+$")
    message(FATAL_ERROR "QX_UPDATE_KEY: ${file} is not a PEM public key")
  endif()
  set(${out} "${pem}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  qx_read_update_key("${QX_UPDATE_KEY}" pem)
  message(STATUS "QX_UPDATE_KEY: ${QX_UPDATE_KEY} holds a public key")
endif()
