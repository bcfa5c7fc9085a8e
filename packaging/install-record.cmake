# Shared by the install (CMakeLists.txt, install-desktop.cmake) and uninstall.cmake: what an
# install made under its prefix that was not there before, so that `make uninstall` takes away
# only that. The record is one line per thing, "folder <path>" or "file <path>", each path
# relative to the prefix ("." is the prefix itself), kept in lib/zy beside the modules.

set(ZY_INSTALL_RECORD "lib/zy/made-by-install")
# The desktop's cache of which entry opens what, written by update-desktop-database.
set(ZY_MIME_CACHE "share/applications/mimeinfo.cache")

# The folders Zy's files go into, from the prefix itself down.
function(zy_install_folders result icon_sizes)
  set(folders . bin lib lib/zy share share/applications share/icons share/icons/hicolor
    share/icons/hicolor/scalable share/icons/hicolor/scalable/apps)
  foreach(size IN LISTS icon_sizes)
    list(APPEND folders share/icons/hicolor/${size}x${size} share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  set(${result} "${folders}" PARENT_SCOPE)
endfunction()

# Before anything is installed: the folders and the desktop's cache that are not there yet.
function(zy_missing_before_install result root icon_sizes)
  zy_install_folders(folders "${icon_sizes}")
  set(missing "")
  foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY "${root}/${folder}")
      list(APPEND missing "folder ${folder}")
    endif()
  endforeach()
  if(NOT EXISTS "${root}/${ZY_MIME_CACHE}")
    list(APPEND missing "file ${ZY_MIME_CACHE}")
  endif()
  set(${result} "${missing}" PARENT_SCOPE)
endfunction()

# After the install: what was missing and is there now, added to the record an earlier install
# left (an install over an install finds its folders there already).
function(zy_write_install_record prefix missing)
  set(record "${prefix}/${ZY_INSTALL_RECORD}")
  set(made "")
  if(EXISTS "${record}")
    file(STRINGS "${record}" made)
  endif()
  foreach(thing IN LISTS missing)
    string(REGEX REPLACE "^[a-z]+ " "" path "${thing}")
    if(EXISTS "${prefix}/${path}")
      list(APPEND made "${thing}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES made)
  list(JOIN made "\n" text)
  file(WRITE "${record}" "${text}\n")
endfunction()
