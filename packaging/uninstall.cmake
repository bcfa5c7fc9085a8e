# `make uninstall`: takes away what `make install` put under PREFIX, with no build folder needed:
#
#   cmake -DPREFIX=/path -P packaging/uninstall.cmake
#
# Then the desktop's databases are updated and, for the user's own install, the zy:// choice
# and a launch-at-login entry that ran this program go too. Settings, history and the other
# files Zy keeps for the user stay.
include("${CMAKE_CURRENT_LIST_DIR}/desktop-integration.cmake")

if(NOT DEFINED PREFIX OR PREFIX STREQUAL "")
  message(FATAL_ERROR "Give the install's prefix: cmake -DPREFIX=... -P packaging/uninstall.cmake")
endif()
get_filename_component(PREFIX "${PREFIX}" ABSOLUTE)

file(GLOB _zy_icons "${PREFIX}/share/icons/hicolor/*/apps/zy.png" "${PREFIX}/share/icons/hicolor/*/apps/zy.svg")
set(_zy_files
  "${PREFIX}/bin/zy"
  "${PREFIX}/lib/zy/libzy_audio.so"
  "${PREFIX}/lib/zy/libzy_network.so"
  "${PREFIX}/lib/zy/zy-helper"
  "${PREFIX}/share/applications/zy.desktop"
  ${_zy_icons})
foreach(file IN LISTS _zy_files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()
# The modules' own folder, once empty.
file(GLOB _zy_left "${PREFIX}/lib/zy/*")
if(IS_DIRECTORY "${PREFIX}/lib/zy" AND NOT _zy_left)
  file(REMOVE_RECURSE "${PREFIX}/lib/zy")
endif()

zy_update_desktop_databases("${PREFIX}")

zy_is_user_install(_zy_for_user "${PREFIX}")
if(_zy_for_user)
  set(_zy_config "$ENV{XDG_CONFIG_HOME}")
  if(_zy_config STREQUAL "")
    set(_zy_config "$ENV{HOME}/.config")
  endif()
  # The zy:// choice that install made: only the line naming Zy's entry, the file kept otherwise.
  set(_zy_choices "${_zy_config}/mimeapps.list")
  if(EXISTS "${_zy_choices}")
    file(READ "${_zy_choices}" _zy_text)
    string(REPLACE "\nx-scheme-handler/zy=zy.desktop\n" "\n" _zy_kept "\n${_zy_text}")
    string(SUBSTRING "${_zy_kept}" 1 -1 _zy_kept)
    if(NOT _zy_kept STREQUAL _zy_text)
      file(WRITE "${_zy_choices}" "${_zy_kept}")
    endif()
  endif()
  # Launch at login would run a program that is gone.
  set(_zy_autostart "${_zy_config}/autostart/zy.desktop")
  zy_exec_argument(_zy_exec "${PREFIX}/bin/zy")
  if(EXISTS "${_zy_autostart}")
    file(READ "${_zy_autostart}" _zy_text)
    string(FIND "\n${_zy_text}" "\nExec=${_zy_exec}\n" _zy_at)
    if(_zy_at GREATER -1)
      message(STATUS "Removing: ${_zy_autostart}")
      file(REMOVE "${_zy_autostart}")
    endif()
  endif()
endif()
