# Installs the machine's installation settings for the prefix of this install, run by the install
# step with LK_SYSCONFDIR (the configuration folder, relative to the prefix or absolute),
# LK_INSTALL_APPDIR (the program folder, relative to the prefix) and LK_SETTINGS_FILE set.
# The configuration folder follows GNUInstallDirs: /etc for the prefixes / and /usr, /etc/opt/…
# for one under /opt, else etc/ under the prefix.
set(prefix "${CMAKE_INSTALL_PREFIX}")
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
file(INSTALL DESTINATION "${settings_folder}" TYPE FILE FILES "${LK_SETTINGS_FILE}")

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
