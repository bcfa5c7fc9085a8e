# `make uninstall`: takes away what `make install` put under PREFIX, with no build folder needed:
#
#   cmake -DPREFIX=/path -P packaging/uninstall.cmake
#
# Then the desktop's databases are updated and, for the user's own install, the zy:// choice
# and a launch-at-login entry that ran this program go too. Last, the folders the install made
# go once they are empty, and the desktop's cache of which entry opens what (mimeinfo.cache)
# when the install made it and no entry is left beside it: what was there before the install,
# and whatever the user put there since, stays. Settings, history and the other files Zy keeps
# for the user stay.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/desktop-integration.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/install-record.cmake")

# The text of a mimeapps.list without Zy's entry: on each x-scheme-handler/zy line (whatever its
# spacing or trailing ";") zy.desktop is dropped from the list of entries, and the line goes when
# no other entry is left; a section left empty by that goes too. Every other line is kept as it
# was, its line ending (LF or CRLF) included.
function(zy_forget_choice result file)
  file(READ "${file}" text)
  # file(READ) drops the CR of a CRLF: each line's ending, one "R" (CRLF) or "N" (LF) per line
  # break in order, comes from the bytes.
  file(READ "${file}" bytes HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1 " bytes "${bytes}")
  string(REPLACE "0d 0a " "R;" bytes "${bytes}")
  string(REPLACE "0a " "N;" bytes "${bytes}")
  string(REGEX REPLACE "[0-9a-f][0-9a-f] " "" endings "${bytes}")
  string(REGEX REPLACE ";$" "" endings "${endings}")
  list(LENGTH endings breaks)

  # Lines in a CMake list: the list's own separator, brackets and escape are swapped for bytes
  # a text file does not hold, and swapped back at the end.
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(ASCII 4 backslash)
  string(REPLACE "\\" "${backslash}" text "${text}")
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")

  set(kept "")
  set(index -1)
  set(section_at -1)
  set(section_filled FALSE)
  set(section_emptied FALSE)
  foreach(line IN LISTS lines)
    math(EXPR index "${index} + 1")
    string(STRIP "${line}" bare)
    if(bare MATCHES "^${open}")
      if(section_emptied AND NOT section_filled)
        string(SUBSTRING "${kept}" 0 ${section_at} kept)
      endif()
      string(LENGTH "${kept}" section_at)
      set(section_filled FALSE)
      set(section_emptied FALSE)
    elseif(bare MATCHES "^x-scheme-handler/zy[ \t]*=(.*)$")
      string(REPLACE "${semicolon}" ";" entries "${CMAKE_MATCH_1}")
      set(others "")
      foreach(entry IN LISTS entries)
        string(STRIP "${entry}" entry)
        if(NOT entry STREQUAL "" AND NOT entry STREQUAL "zy.desktop")
          string(APPEND others "${entry}${semicolon}")
        endif()
      endforeach()
      if(others STREQUAL "")
        set(section_emptied TRUE)
        continue()
      endif()
      set(line "x-scheme-handler/zy=${others}")
      set(section_filled TRUE)
    elseif(NOT bare STREQUAL "")
      set(section_filled TRUE)
    endif()
    string(APPEND kept "${line}")
    if(index LESS breaks)
      list(GET endings ${index} ending)
      if(ending STREQUAL "R")
        string(APPEND kept "\r\n")
      else()
        string(APPEND kept "\n")
      endif()
    endif()
  endforeach()
  if(section_emptied AND NOT section_filled)
    string(SUBSTRING "${kept}" 0 ${section_at} kept)
  endif()

  string(REPLACE "${semicolon}" ";" kept "${kept}")
  string(REPLACE "${open}" "[" kept "${kept}")
  string(REPLACE "${close}" "]" kept "${kept}")
  string(REPLACE "${backslash}" "\\" kept "${kept}")
  set(${result} "${kept}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED PREFIX OR PREFIX STREQUAL "")
  message(FATAL_ERROR "Give the install's prefix: cmake -DPREFIX=... -P packaging/uninstall.cmake")
endif()
get_filename_component(PREFIX "${PREFIX}" ABSOLUTE)

# What the install made, read before its record goes with the modules' folder.
set(_zy_made "")
if(EXISTS "${PREFIX}/${ZY_INSTALL_RECORD}")
  file(STRINGS "${PREFIX}/${ZY_INSTALL_RECORD}" _zy_made)
endif()

file(GLOB _zy_icons "${PREFIX}/share/icons/hicolor/*/apps/zy.png" "${PREFIX}/share/icons/hicolor/*/apps/zy.svg")
set(_zy_files
  "${PREFIX}/bin/zy"
  "${PREFIX}/lib/zy/libzy_audio.so"
  "${PREFIX}/lib/zy/libzy_network.so"
  "${PREFIX}/lib/zy/zy-helper"
  "${PREFIX}/share/applications/zy.desktop"
  "${PREFIX}/${ZY_INSTALL_RECORD}"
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
  # The zy:// choice that install made: only Zy's entry, the file kept otherwise.
  # A link (as dotfile managers keep it) stays a link: the file it leads to is the one edited.
  # The new text is written over a copy of the file, which keeps the file's mode, and then takes
  # its place in one step.
  set(_zy_choices "${_zy_config}/mimeapps.list")
  if(EXISTS "${_zy_choices}")
    file(REAL_PATH "${_zy_choices}" _zy_choices)
    file(READ "${_zy_choices}" _zy_text HEX)
    zy_forget_choice(_zy_kept "${_zy_choices}")
    set(_zy_staged "${_zy_choices}.zy-uninstall")
    file(REMOVE "${_zy_staged}")
    file(COPY_FILE "${_zy_choices}" "${_zy_staged}")
    file(WRITE "${_zy_staged}" "${_zy_kept}")
    file(READ "${_zy_staged}" _zy_kept_bytes HEX)
    if(_zy_kept_bytes STREQUAL _zy_text)
      file(REMOVE "${_zy_staged}")
    else()
      file(RENAME "${_zy_staged}" "${_zy_choices}")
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

# The desktop's cache, when the install made it and no entry is left for it to index.
if("file ${ZY_MIME_CACHE}" IN_LIST _zy_made AND EXISTS "${PREFIX}/${ZY_MIME_CACHE}")
  file(GLOB_RECURSE _zy_entries "${PREFIX}/share/applications/*.desktop")
  if(NOT _zy_entries)
    message(STATUS "Removing: ${PREFIX}/${ZY_MIME_CACHE}")
    file(REMOVE "${PREFIX}/${ZY_MIME_CACHE}")
  endif()
endif()
# The folders the install made, the deepest first, each only while it is empty.
set(_zy_folders "")
foreach(thing IN LISTS _zy_made)
  # Only paths inside the prefix.
  if(thing MATCHES "^folder (.+)$")
    set(_zy_folder "${CMAKE_MATCH_1}")
    if(NOT "/${_zy_folder}/" MATCHES "/\\.\\./")
      list(APPEND _zy_folders "${_zy_folder}")
    endif()
  endif()
endforeach()
list(SORT _zy_folders ORDER DESCENDING)
foreach(folder IN LISTS _zy_folders)
  set(_zy_path "${PREFIX}/${folder}")
  if(folder STREQUAL ".")
    set(_zy_path "${PREFIX}")
  endif()
  if(IS_DIRECTORY "${_zy_path}" AND NOT IS_SYMLINK "${_zy_path}")
    file(GLOB _zy_inside LIST_DIRECTORIES true "${_zy_path}/*" "${_zy_path}/.*")
    if(NOT _zy_inside)
      message(STATUS "Removing: ${_zy_path}")
      file(REMOVE_RECURSE "${_zy_path}")
    endif()
  endif()
endforeach()
