# Shared by install-desktop.cmake and uninstall.cmake: how a path goes into an Exec line, and
# the desktop's own databases brought up to date after Zy's files came or went.

# One argument of an Exec line: quoted when it holds a reserved character, a literal percent
# sign doubled, and then escaped once more as a string value.
function(zy_exec_argument result argument)
  set(text "${argument}")
  string(REPLACE "%" "%%" text "${text}")
  if(text STREQUAL "" OR text MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" text "${text}")
    set(text "\"${text}\"")
  endif()
  string(REPLACE "\\" "\\\\" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# Whether prefix/share is the user's own data folder ($XDG_DATA_HOME, else ~/.local/share):
# only then is Zy made the user's handler of zy:// links.
function(zy_is_user_install result prefix)
  set(data_home "$ENV{XDG_DATA_HOME}")
  if(data_home STREQUAL "")
    set(data_home "$ENV{HOME}/.local/share")
  endif()
  file(REAL_PATH "${data_home}" data_home)
  file(REAL_PATH "${prefix}/share" share)
  if(share STREQUAL data_home)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Each tool only where it is installed, and quietly: a desktop without it does without.
function(zy_update_desktop_databases prefix)
  find_program(_zy_update_desktop update-desktop-database)
  if(_zy_update_desktop AND IS_DIRECTORY "${prefix}/share/applications")
    execute_process(COMMAND "${_zy_update_desktop}" -q "${prefix}/share/applications" RESULT_VARIABLE ignored)
  endif()
  # A cache that is not brought up to date hides every icon added after it, so one is only
  # refreshed where the folder already has it, never made.
  set(hicolor "${prefix}/share/icons/hicolor")
  find_program(_zy_update_icons gtk-update-icon-cache)
  if(_zy_update_icons AND EXISTS "${hicolor}/icon-theme.cache")
    execute_process(COMMAND "${_zy_update_icons}" -q -t -f "${hicolor}" RESULT_VARIABLE ignored)
  endif()
  if(IS_DIRECTORY "${hicolor}")
    # Icon loaders notice new pictures by the theme folder's time.
    file(TOUCH_NOCREATE "${hicolor}")
  endif()
endfunction()
