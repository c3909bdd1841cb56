# quorlink_add_link_library(<target>
#                           [SOURCES <binding sources>...]
#                           [LIBRARIES <backend libraries>...]
#                           [OUTPUT_DIRECTORY <dir>])
#
# Builds a complete link library around quorlink_core: the shared library `quorlink`
# (libquorlink.so, Quorlink.dll) whose HID layer is whatever the binding sources and libraries
# provide. Exactly one of the sources must define quorlink::ActivePlatform(); let it return a
# function-local static object (`static MyPlatform platform; return platform;`): the channels are
# closed through it when the library is unloaded, before it is destroyed. A heap object that is
# never deleted works too, but leaks once per load.
# Only the functions of quorlink.h are exported.
function(quorlink_add_link_library target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "OUTPUT_DIRECTORY" "SOURCES;LIBRARIES")
  add_library(${target} SHARED ${ARG_SOURCES})
  # The whole core goes in: nothing references the exports inside the library itself.
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,quorlink_core>"
                                          ${ARG_LIBRARIES})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME Quorlink PREFIX "")
  else()
    set_target_properties(${target} PROPERTIES OUTPUT_NAME quorlink)
  endif()
  if(ARG_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
      RUNTIME_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  endif()
  if(QUORLINK_EXPORTS_DEF_FILE)
    target_sources(${target} PRIVATE ${QUORLINK_EXPORTS_DEF_FILE})
  elseif(NOT WIN32 AND NOT APPLE)
    set(version_script ${QUORLINK_SOURCE_DIR}/linux/quorlink.map)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${version_script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
  endif()
endfunction()
