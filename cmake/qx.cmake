# Source layout of a subsystem folder: portable engine code at the top, win/
# (Win32 adapters and windows) on Win32, posix/ (native adapters) natively, all
# into qx_lib. Sources that belong to one deliverable only live in their own
# subfolder with their own target.
function(qx_folder)
  file(GLOB portable CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  if(WIN32)
    file(GLOB platform CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win/*.cc)
  else()
    file(GLOB platform CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/posix/*.cc)
  endif()
  if(portable OR platform)
    target_sources(qx_lib PRIVATE ${portable} ${platform})
  endif()
endfunction()
