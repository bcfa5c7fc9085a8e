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

set(_zy_staged "${ZY_BUILD_DIR}/packaging/zy.desktop")
file(WRITE "${_zy_staged}" "${_zy_entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${_zy_staged}")

if("$ENV{DESTDIR}" STREQUAL "")
  zy_update_desktop_databases("${CMAKE_INSTALL_PREFIX}")
  zy_is_user_install(_zy_for_user "${CMAKE_INSTALL_PREFIX}")
  find_program(_zy_xdg_mime xdg-mime)
  if(_zy_for_user AND _zy_xdg_mime)
    execute_process(COMMAND "${_zy_xdg_mime}" default zy.desktop x-scheme-handler/zy RESULT_VARIABLE ignored)
  endif()
endif()
