# Where things go when installed, relative to the install prefix, and how the programs find the
# link library in both the build tree and the installed tree.
#
#   bin/                          varnel, varnel-cli
#   <libdir>/varnel/              libquorlink.so: a private folder, because the library is loaded
#                                 by file name and has no soname or ABI of its own for other
#                                 programs; in the public library folder any program's search
#                                 (and ldconfig's cache) would offer it.
#   lib/udev/rules.d/             the access rule for the adapter's hidraw nodes
#   lib/tmpfiles.d/               varnel.conf: the adapter's job lock file, made at boot
#
# Every run path entry is relative to $ORIGIN: an empty entry would mean the current directory,
# and a planted library there would be loaded.
#
# On Windows everything sits in one folder (the zip's folder, the folder under Program Files):
# Quorlink.dll is found in the program's own folder.
if(WIN32)
  set(CMAKE_INSTALL_BINDIR .)
endif()
include(GNUInstallDirs)

set(VARNEL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/varnel)
set(VARNEL_UDEV_RULES_DIR lib/udev/rules.d)
set(VARNEL_TMPFILES_DIR lib/tmpfiles.d)

# Build-tree references to the project's own shared libraries become $ORIGIN-relative too.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

file(RELATIVE_PATH varnel_bin_to_private_libdir
     /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${VARNEL_PRIVATE_LIBDIR})

# varnel_use_link_library_run_path(<program>)
# The program finds libquorlink.so beside it in the build tree and in the private folder once
# installed. CMake would pad a build-tree run path with separators (empty entries) to make room
# for the installed one, so the program is linked with a run path that serves both trees, and the
# install step shortens it to the installed entry alone.
function(varnel_use_link_library_run_path program)
  set(installed "$ORIGIN/${varnel_bin_to_private_libdir}")
  set_target_properties(${program} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN;${installed}")
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(file "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>")
  install(CODE "
    file(RPATH_CHANGE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\"
         OLD_RPATH \"$ORIGIN:${installed}\" NEW_RPATH \"${installed}\")")
endfunction()
