# Records what this install put in place, for the uninstall target (Uninstall.cmake): run by the
# install's last step with LK_INSTALL_RECORD set, when every file is in the install's list. The
# record's first line is the installation's prefix, each further line a file, each as written:
# under the staging folder (DESTDIR) when there is one. The installation settings file's line is
# "settings <SHA-256 of what was installed> <file>": an administrator's edit keeps it.
#
# `cmake --install` runs the install as a script; the package build runs the same steps to stage
# the package's files, not as a script, and is not recorded: its /usr paths belong to the package
# manager, and a later uninstall must never reach them.
#
# Every path is recorded in full: the uninstall runs in the build folder, while a relative prefix
# or staging folder is relative to the folder the install was started from. CMake puts a file at
# the staging folder followed by its full destination.
function(lk_recorded_path path result)
  cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE)
  if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "")
    set(path "$ENV{DESTDIR}${path}")
    cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE)
  endif()
  set(${result} "${path}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  lk_recorded_path("${CMAKE_INSTALL_PREFIX}" record_lines)
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    lk_recorded_path("${file}" recorded)
    if(file STREQUAL LK_INSTALLED_SETTINGS)
      file(SHA256 "${recorded}" installed)
      string(APPEND record_lines "\nsettings ${installed} ${recorded}")
    else()
      string(APPEND record_lines "\n${recorded}")
    endif()
  endforeach()
  file(WRITE "${LK_INSTALL_RECORD}" "${record_lines}\n")
endif()
