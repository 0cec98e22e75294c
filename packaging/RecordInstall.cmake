# Records what this install put in place, for the uninstall target (Uninstall.cmake): run by the
# install's last step with LK_INSTALL_RECORD set, when every file is in the install's list. The
# record's first line is the installation's prefix, each further line a file, each as written:
# under the staging folder (DESTDIR) when there is one. The installation settings file's line is
# "settings <SHA-256 of what was installed> <file>": an administrator's edit keeps it.
#
# `cmake --install` runs the install as a script; the package build runs the same steps to stage
# the package's files, not as a script, and is not recorded: its /usr paths belong to the package
# manager, and a later uninstall must never reach them.
if(CMAKE_SCRIPT_MODE_FILE)
  set(record_lines "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    if(file STREQUAL LK_INSTALLED_SETTINGS)
      file(SHA256 "$ENV{DESTDIR}${file}" installed)
      string(APPEND record_lines "\nsettings ${installed} $ENV{DESTDIR}${file}")
    else()
      string(APPEND record_lines "\n$ENV{DESTDIR}${file}")
    endif()
  endforeach()
  file(WRITE "${LK_INSTALL_RECORD}" "${record_lines}\n")
endif()
