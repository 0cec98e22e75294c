# Installs the machine's installation settings for the prefix of this install, run by the install
# step with LK_SYSCONFDIR (the configuration folder, relative to the prefix or absolute),
# LK_INSTALL_APPDIR (the program folder, relative to the prefix) and LK_SETTINGS_FILE set.
# The configuration folder follows GNUInstallDirs: /etc for the prefixes / and /usr, /etc/opt/…
# for one under /opt, else etc/ under the prefix. Run before the program folder is installed.
# A relative prefix (`cmake --install build --prefix relprefix`) is resolved as CMake resolves it
# for every other file of the install: against the folder the install was started from.
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE
           OUTPUT_VARIABLE prefix)
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
if(IS_ABSOLUTE "${LK_SYSCONFDIR}")
  set(sysconfdir "${LK_SYSCONFDIR}")
elseif(prefix MATCHES "^/(usr/?)?$")
  set(sysconfdir "/${LK_SYSCONFDIR}")
elseif(prefix MATCHES "^/opt/")
  set(sysconfdir "/${LK_SYSCONFDIR}${prefix}")
else()
  set(sysconfdir "${prefix}/${LK_SYSCONFDIR}")
endif()
set(settings_folder "${sysconfdir}/ledgerkeeper")

# A settings file there that is neither the shipped one nor the one the last install shipped (the
# program folder's copy, not yet replaced) was edited by the administrator: it stays as it is, and
# the shipped file goes beside it as ledgerkeeper.ini.new, as the package tools do. Otherwise the
# shipped file is put in place, and a .new left by an earlier install, now out of date, goes.
set(settings "$ENV{DESTDIR}${settings_folder}/ledgerkeeper.ini")
set(edited FALSE)
if(EXISTS "${settings}")
  file(SHA256 "${settings}" present)
  file(SHA256 "${LK_SETTINGS_FILE}" shipped)
  set(shipped_before "")
  set(copy_before "$ENV{DESTDIR}${prefix}/${LK_INSTALL_APPDIR}/ledgerkeeper.ini")
  if(EXISTS "${copy_before}")
    file(SHA256 "${copy_before}" shipped_before)
  endif()
  if(NOT present STREQUAL shipped AND NOT present STREQUAL shipped_before)
    set(edited TRUE)
  endif()
endif()
if(edited)
  message(STATUS "Keeping: ${settings} (edited here; the shipped settings are installed beside it as ledgerkeeper.ini.new)")
  file(INSTALL DESTINATION "${settings_folder}" TYPE FILE FILES "${LK_SETTINGS_FILE}" RENAME ledgerkeeper.ini.new)
else()
  file(INSTALL DESTINATION "${settings_folder}" TYPE FILE FILES "${LK_SETTINGS_FILE}")
  file(REMOVE "${settings}.new")
  # The uninstall takes this file away only while it holds what was put there (RecordInstall.cmake).
  set(LK_INSTALLED_SETTINGS "${settings_folder}/ledgerkeeper.ini")
endif()

# The record of that folder, relative to the program folder, so that a staged or moved
# installation still finds its own file.
set(app_folder "${prefix}/${LK_INSTALL_APPDIR}")
file(RELATIVE_PATH record "${app_folder}" "${settings_folder}")
# The name the program looks for (Paths::kMachineSettingsRecord).
set(record_file "${app_folder}/machine-settings-folder")
message(STATUS "Installing: $ENV{DESTDIR}${record_file}")
file(WRITE "$ENV{DESTDIR}${record_file}" "${record}\n")
# The install's list of its files names them without the staging folder, as for every other file.
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${record_file}")
