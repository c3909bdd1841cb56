cmake_minimum_required(VERSION 3.25)
# Fails unless LIBRARY defines exactly the functions of quorlink.h as dynamic symbols: DeviceIni,
# ReadBuffer, WriteBuffer, ListAdapterIds, DeviceIniById and DeviceIniFailure (symbols the linker itself adds are
# let through).
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
set(linker_provided _init _fini _edata _end __bss_start)
string(REPLACE "\n" ";" lines "${listing}")
set(exported)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ ]+)$")
    set(name ${CMAKE_MATCH_1})
    if(NOT name IN_LIST linker_provided)
      list(APPEND exported ${name})
    endif()
  endif()
endforeach()
list(SORT exported)
if(NOT exported STREQUAL "DeviceIni;DeviceIniById;DeviceIniFailure;ListAdapterIds;ReadBuffer;WriteBuffer")
  message(FATAL_ERROR "unexpected exports of ${LIBRARY}: ${exported}")
endif()
