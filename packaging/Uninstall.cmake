# Removes what the last `cmake --install` from this build folder put in place, as its record
# (LK_INSTALL_RECORD, written by RecordInstall.cmake) lists it, then the folders of ours that this
# leaves empty: a folder named ledgerkeeper and the folders inside it (lib/ledgerkeeper/…,
# etc/ledgerkeeper, share/doc/ledgerkeeper). Folders shared with other programs (bin/,
# share/applications/, the icon theme's folders …), the prefix and the folders that hold it stay.
# A folder of ours that holds something else (a file of the user's) stays with it, as does the
# installation settings file when the administrator edited it (it stays, with its folder, for the
# next install). The users' records are in their data roots, never under the prefix, and are not
# touched.
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${LK_INSTALL_RECORD}")
  message(FATAL_ERROR "Nothing to uninstall: no install from this build folder is recorded in ${LK_INSTALL_RECORD}.")
endif()
file(STRINGS "${LK_INSTALL_RECORD}" files)
list(POP_FRONT files prefix)
cmake_path(SET prefix NORMALIZE "${prefix}")
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")

# The folder of ours that holds path: its nearest folder named ledgerkeeper, unless that is the
# prefix or a folder the prefix lies in (a prefix such as /opt/ledgerkeeper is not ours to take
# away). Empty when there is none.
function(lk_our_folder path result)
  set(${result} "" PARENT_SCOPE)
  cmake_path(GET path PARENT_PATH folder)
  while(NOT folder STREQUAL "/" AND NOT folder STREQUAL "")
    cmake_path(GET folder FILENAME name)
    if(name STREQUAL "ledgerkeeper")
      string(FIND "${prefix}/" "${folder}/" at)
      if(NOT at EQUAL 0)
        set(${result} "${folder}" PARENT_SCOPE)
      endif()
      return()
    endif()
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
endfunction()

# Every recorded file is looked for before anything is removed: a file that is not there (taken
# away by hand, or a record that names it where it never was) is said, and the record is kept,
# rather than an uninstall that reports success over files it never found. The installation
# settings file is the administrator's to remove.
set(missing)
foreach(file IN LISTS files)
  if(file MATCHES "^settings [0-9a-f]+ ")
    continue()
  endif()
  if(NOT IS_ABSOLUTE "${file}" OR NOT (EXISTS "${file}" OR IS_SYMLINK "${file}"))
    list(APPEND missing "${file}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "The install recorded in ${LK_INSTALL_RECORD} put these files in place, but they are not "
                      "there; nothing was removed and the record is kept:\n  ${missing}\n"
                      "Remove the rest of that install by hand, or delete the record if it is gone.")
endif()

set(failed)
set(folders)
foreach(file IN LISTS files)
  # The installation settings go only while they hold what the install put there.
  set(installed "")
  if(file MATCHES "^settings ([0-9a-f]+) (.*)$")
    set(installed "${CMAKE_MATCH_1}")
    set(file "${CMAKE_MATCH_2}")
  endif()
  cmake_path(SET file NORMALIZE "${file}")
  if(installed AND EXISTS "${file}")
    file(SHA256 "${file}" present)
    if(NOT present STREQUAL installed)
      message(STATUS "Kept: ${file} (edited since the install)")
      continue()
    endif()
  endif()
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
      list(APPEND failed "${file}")
    endif()
  endif()
  # The folders between the file and the folder of ours that holds it, that one included.
  lk_our_folder("${file}" ours)
  if(ours)
    cmake_path(GET file PARENT_PATH folder)
    while(TRUE)
      list(APPEND folders "${folder}")
      if(folder STREQUAL ours)
        break()
      endif()
      cmake_path(GET folder PARENT_PATH folder)
    endwhile()
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n  " failed)
  message(FATAL_ERROR "Could not remove (run the uninstall as the install was run, with sudo for a "
                      "system prefix; the record is kept for the next attempt):\n  ${failed}")
endif()

# Deeper folders first, so a folder is empty of its own subfolders when its turn comes. rmdir
# removes only an empty folder.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    # A folder that still holds something (a file the install did not put there) stays; what
    # rmdir said goes to nobody, since the folder's own listing tells why.
    execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE kept OUTPUT_QUIET ERROR_QUIET)
    if(kept)
      file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
      if(left)
        message(STATUS "Kept: ${folder} (it holds files the install did not put there)")
      else()
        message(STATUS "Kept: ${folder} (it could not be removed)")
      endif()
    else()
      message(STATUS "Removing: ${folder}")
    endif()
  endif()
endforeach()
file(REMOVE "${LK_INSTALL_RECORD}")
