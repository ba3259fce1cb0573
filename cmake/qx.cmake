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

# Gives a deliverable its version information (res/version.h), and with
# MANIFEST the program manifest (common controls 6, DPI-unaware, asInvoker).
function(qx_version_resource target file_name description)
  cmake_parse_arguments(ARG "MANIFEST" "" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(QX_FILE_TYPE VFT_APP)
  else()
    set(QX_FILE_TYPE VFT_DLL)
  endif()
  set(QX_FILE_NAME ${file_name})
  get_filename_component(QX_INTERNAL_NAME ${file_name} NAME_WE)
  set(QX_FILE_DESCRIPTION ${description})
  set(QX_MANIFEST_LINE "")
  if(ARG_MANIFEST)
    # 1 is the manifest a process is created with, 24 the manifest type.
    set(QX_MANIFEST_LINE "1 24 \"${CMAKE_SOURCE_DIR}/res/program.manifest\"")
  endif()
  set(script ${CMAKE_BINARY_DIR}/version/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/res/version.rc.in ${script} @ONLY)
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS
    "${CMAKE_SOURCE_DIR}/res/version.h;${CMAKE_SOURCE_DIR}/res/program.manifest")
  target_sources(${target} PRIVATE ${script})
endfunction()
