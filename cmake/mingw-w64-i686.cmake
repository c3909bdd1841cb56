# Cross build for 32-bit Windows with Debian's mingw-w64. Its programs cannot run on this machine:
# the build is checked through the link library's export table only.
set(VARNEL_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
