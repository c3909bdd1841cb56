# varnel_add_windows_resources(<target> DESCRIPTION <text> [ICON <file.ico>])
#
# Windows builds only, with the RC language enabled (the top CMakeLists.txt does both).
# Gives a Windows program or library its version resource from the project's one version
# (project() in the top CMakeLists.txt), the product's name and its publisher, and for a program
# its icon as icon resource 1 (kApplicationIconId of a window that loads it). One template,
# windows_resources.rc.in, serves every file.
set(VARNEL_PRODUCT_NAME "Varnel")
set(VARNEL_PUBLISHER "Varnel Maintainers")
set(VARNEL_COPYRIGHT "Copyright (c) 2026 The varnel developers")
set(VARNEL_RESOURCE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/windows_resources.rc.in)

function(varnel_add_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DESCRIPTION;ICON" "")
  if(NOT ARG_DESCRIPTION)
    message(FATAL_ERROR "varnel_add_windows_resources(${target}): DESCRIPTION is required")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(VARNEL_RC_FILE_TYPE 0x1)
  elseif(type STREQUAL "SHARED_LIBRARY")
    set(VARNEL_RC_FILE_TYPE 0x2)
  else()
    message(FATAL_ERROR "varnel_add_windows_resources(${target}): not a program or DLL")
  endif()
  set(VARNEL_RC_TARGET ${target})
  set(VARNEL_RC_DESCRIPTION "${ARG_DESCRIPTION}")
  # Four numbers, as the fixed part of the resource holds them; a missing one is 0.
  set(numbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
              ${PROJECT_VERSION_TWEAK} 0 0 0 0)
  list(SUBLIST numbers 0 4 numbers)
  list(JOIN numbers "," VARNEL_RC_VERSION_COMMAS)
  set(VARNEL_RC_ICON_LINE "")
  if(ARG_ICON)
    set(VARNEL_RC_ICON_LINE "1 ICON \"${ARG_ICON}\"")
  endif()
  # @...@ first, then the file names the target's properties give ($<...>).
  set(configured ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc.in)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${VARNEL_RESOURCE_TEMPLATE} ${configured} @ONLY)
  file(GENERATE OUTPUT ${generated} INPUT ${configured})
  target_sources(${target} PRIVATE ${generated})
  if(ARG_ICON)
    set_property(SOURCE ${generated} APPEND PROPERTY OBJECT_DEPENDS ${ARG_ICON})
  endif()
endfunction()
