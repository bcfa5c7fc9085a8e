# Part of `cmake --install` (see CMakeLists.txt): writes the desktop entry with the installed
# program's absolute path in its Exec lines, then updates the desktop's databases. Under DESTDIR
# (a package being built) only the file is written: the package's own triggers do the rest.
include("${CMAKE_CURRENT_LIST_DIR}/desktop-integration.cmake")

set(_zy_program "${CMAKE_INSTALL_PREFIX}/bin/zy")
zy_exec_argument(_zy_exec "${_zy_program}")
file(READ "${CMAKE_CURRENT_LIST_DIR}/zy.desktop" _zy_entry)
# "Exec=zy" alone or followed by its arguments; the file's first line is its group.
string(REPLACE "\nExec=zy " "\nExec=${_zy_exec} " _zy_entry "${_zy_entry}")
string(REPLACE "\nExec=zy\n" "\nExec=${_zy_exec}\n" _zy_entry "${_zy_entry}")

# Written straight to its place, never in the build folder: an install by root after the user's
# build leaves no file of root's there.
set(_zy_installed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/zy.desktop")
message(STATUS "Installing: ${_zy_installed}")
file(WRITE "${_zy_installed}" "${_zy_entry}")
file(CHMOD "${_zy_installed}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_zy_installed}")

if("$ENV{DESTDIR}" STREQUAL "")
  zy_update_desktop_databases("${CMAKE_INSTALL_PREFIX}")
  zy_is_user_install(_zy_for_user "${CMAKE_INSTALL_PREFIX}")
  find_program(_zy_xdg_mime xdg-mime)
  if(_zy_for_user AND _zy_xdg_mime)
    execute_process(COMMAND "${_zy_xdg_mime}" default zy.desktop x-scheme-handler/zy RESULT_VARIABLE ignored)
  endif()
  # What this install made, noted before it began (CMakeLists.txt), for `make uninstall`.
  include("${CMAKE_CURRENT_LIST_DIR}/install-record.cmake")
  zy_write_install_record("${CMAKE_INSTALL_PREFIX}" "${_zy_missing}")
endif()
