# Installing and packaging, included by the top-level CMakeLists.txt.
# The program folder (the executable with its resources, as the build lays it out in app/) goes
# to lib/ledgerkeeper under the prefix; bin/ gets a launcher, share/ the desktop entry, the icon
# in the hicolor theme, the AppStream metadata and the manual page, the prefix's configuration
# folder (/etc for /usr) the machine's installation settings. Records never go there: they live
# in the data root of each user.
include(GNUInstallDirs)
set(LK_INSTALL_APPDIR lib/ledgerkeeper)
set(LK_ICON_SIZES 16 22 24 32 48 64 128 256)
set(LK_ICON_DIR ${PROJECT_BINARY_DIR}/icons)
set(LK_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)

# The hardening Debian builds its own packages with, on the optimised builds that get installed
# (fortified functions need optimisation; the sanitizer build instruments the same calls its own
# way and stays as it is).
if(NOT LEDGERKEEPER_SANITIZE)
  set(LK_OPTIMISED "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  foreach(target ledgerkeeper_users ledgerkeeper_start ledgerkeeper_core ledgerkeeper ledgerkeeper_userset kduserset)
    target_compile_options(${target} PRIVATE "$<${LK_OPTIMISED}:-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
  endforeach()
  foreach(target ledgerkeeper kduserset)
    target_link_options(${target} PRIVATE "$<${LK_OPTIMISED}:LINKER:-z,relro,-z,now>")
  endforeach()
endif()

add_executable(lk_iconscale ${PROJECT_SOURCE_DIR}/tools/icons/iconscale.cpp)
target_link_libraries(lk_iconscale PRIVATE Qt6::Gui)
set(LK_ICON_OUTPUTS)
foreach(size ${LK_ICON_SIZES})
  list(APPEND LK_ICON_OUTPUTS ${LK_ICON_DIR}/${size}x${size}/apps/ledgerkeeper.png)
endforeach()
add_custom_command(
  OUTPUT ${LK_ICON_OUTPUTS}
  COMMAND lk_iconscale ${PROJECT_SOURCE_DIR}/resources/ledgerkeeper.png ${LK_ICON_DIR} ${LK_ICON_SIZES}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/ledgerkeeper.png lk_iconscale
  COMMENT "Scaling the icon for the icon theme")
add_custom_target(lk_icons ALL DEPENDS ${LK_ICON_OUTPUTS})

# The manual page and the changelog, compressed as Debian ships them (-n: no name or time
# stamp, so the same source gives the same bytes).
set(LK_GZIPPED)
foreach(name ledgerkeeper.1 changelog)
  add_custom_command(
    OUTPUT ${LK_PACKAGING_DIR}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LK_PACKAGING_DIR}
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/${name} > ${LK_PACKAGING_DIR}/${name}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${name}
    COMMENT "Compressing ${name}")
  list(APPEND LK_GZIPPED ${LK_PACKAGING_DIR}/${name}.gz)
endforeach()
add_custom_target(lk_packaging_docs ALL DEPENDS ${LK_GZIPPED})

# Everything an install copies out of the build folder. scripts/run.sh builds it with the
# program, so `cmake --install` works right after it; an install or a package builds it and no
# more: not the whole tree with every test and benchmark, as an install's default "all" would.
add_custom_target(lk_install_parts)
add_dependencies(lk_install_parts ledgerkeeper kduserset lk_app_folder lk_icons lk_packaging_docs)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

file(RELATIVE_PATH LK_LAUNCHER_TO_APP /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${LK_INSTALL_APPDIR})
configure_file(${PROJECT_SOURCE_DIR}/packaging/ledgerkeeper.in ${PROJECT_BINARY_DIR}/launcher/ledgerkeeper @ONLY)

# The program and, beside it, the account-setup program that its 系统 → 帐户设置向导 starts.
install(TARGETS ledgerkeeper kduserset RUNTIME DESTINATION ${LK_INSTALL_APPDIR})
# A stripped install (the package's) drops the compiler's notes too, as a Debian package build
# strips its executables.
foreach(program ledgerkeeper kduserset)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${LK_INSTALL_APPDIR}/${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()
# The machine's installation settings, in the configuration folder of the prefix the install is
# made for, which only the install knows (`cmake --install --prefix`, /usr for the package): /etc
# for the prefixes / and /usr, /etc/opt/… for one under /opt, else etc/ under the prefix. A file
# there that the administrator edited is kept, and the shipped one goes beside it as
# ledgerkeeper.ini.new (the package marks it as a configuration file, which dpkg keeps alike). The
# program folder records where they went, so the program reads its own installation's file.
# Before the program folder's copy is replaced: it tells an edited file from the shipped one.
install(CODE "
  set(LK_SYSCONFDIR \"${CMAKE_INSTALL_SYSCONFDIR}\")
  set(LK_INSTALL_APPDIR \"${LK_INSTALL_APPDIR}\")
  set(LK_SETTINGS_FILE \"${PROJECT_SOURCE_DIR}/resources/ledgerkeeper.ini\")
  include(\"${PROJECT_SOURCE_DIR}/packaging/InstallMachineSettings.cmake\")")
# The copied resources, and what the build tool made from them (a data root that an earlier
# run left in app/ is not installed). The program folder keeps its ledgerkeeper.ini: the
# defaults that hold when the machine's file is gone, and the file a build-folder run reads.
# What the program has compiled in (its icon and schema) and the help's source text stay out.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${LK_INSTALL_APPDIR}
        PATTERN ledgerkeeper.png EXCLUDE PATTERN schema.sql EXCLUDE PATTERN help.txt EXCLUDE)
install(FILES ${LK_APP_DIR}/file.dat ${LK_APP_DIR}/info.mid DESTINATION ${LK_INSTALL_APPDIR})
install(FILES ${LK_APP_DIR}/help/help.pdf DESTINATION ${LK_INSTALL_APPDIR}/help)
install(FILES "${LK_APP_DIR}/sample template/kd_in.docx" "${LK_APP_DIR}/sample template/kd_out.docx"
              "${LK_APP_DIR}/sample template/kd_draw.docx"
        DESTINATION "${LK_INSTALL_APPDIR}/sample template")
install(PROGRAMS ${PROJECT_BINARY_DIR}/launcher/ledgerkeeper DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/ledgerkeeper.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/ledgerkeeper.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${LK_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${LK_PACKAGING_DIR}/ledgerkeeper.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${LK_PACKAGING_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ledgerkeeper)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ledgerkeeper)
# The record of what the install put in place, for the uninstall target below; the last install
# step, so every file is in it.
set(LK_INSTALL_RECORD ${PROJECT_BINARY_DIR}/install_record.txt)
install(CODE "
  set(LK_INSTALL_RECORD \"${LK_INSTALL_RECORD}\")
  include(\"${PROJECT_SOURCE_DIR}/packaging/RecordInstall.cmake\")")
# `cmake --build build --target uninstall` takes the last install from this build folder away
# again, with the folders of ours it leaves empty.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DLK_INSTALL_RECORD=${LK_INSTALL_RECORD} -P ${PROJECT_SOURCE_DIR}/packaging/Uninstall.cmake
  COMMENT "Removing what the last install from this build folder put in place"
  VERBATIM)

# The DEB package. Depends: the shared libraries the executable links, found by dpkg-shlibdeps
# with their version bounds, and what the program loads besides them (the runtime list of
# scripts/setup.sh); what only some features use or only improves the look (the fonts the report
# layouts name, the word processor, the toolkit's Wayland plugin …) is recommended. An entry of
# a list that names alternatives ("a | b", where the program takes either) goes in as it stands.
foreach(list runtime recommends)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/setup.sh --list ${list}
                  OUTPUT_VARIABLE LK_PACKAGES OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ", " LK_${list}_RELATION "${LK_PACKAGES}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scripts/setup.sh)
configure_file(${PROJECT_SOURCE_DIR}/packaging/conffiles ${LK_PACKAGING_DIR}/control/conffiles COPYONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ledgerkeeper)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION}.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Register of incoming and outgoing documents and drawings")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop register for an office clerk: incoming documents, outgoing
documents and engineering drawings received and issued. Records are
classified in a class tree by year, numbered by configurable rules, printed
as labels, transfer sheets and issue notices, found again with a keyword
query, exported as HTML pages, backed up and restored. The program speaks
Chinese; each Linux user keeps private records.")
set(CPACK_PACKAGE_CONTACT "Ledgerkeeper maintainers <maintainers@ledgerkeeper.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${LK_runtime_RELATION}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${LK_recommends_RELATION}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${LK_PACKAGING_DIR}/control/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack's own build step builds what an install depends on, which is nothing (see above): it
# builds what it packages here first.
file(CONFIGURE OUTPUT ${LK_PACKAGING_DIR}/BuildInstallParts.cmake CONTENT
     "execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${PROJECT_BINARY_DIR}\" --target lk_install_parts
                COMMAND_ERROR_IS_FATAL ANY)\n")
set(CPACK_INSTALL_SCRIPTS ${LK_PACKAGING_DIR}/BuildInstallParts.cmake)
include(CPack)

# The check of an installation: a staging install, its desktop entry, metadata and manual page
# validated, the installed program started headless with an empty data root, the DEB
# package's dependencies, contents and lintian's verdict, and the README's steps on a fresh copy.
if(LEDGERKEEPER_TESTS)
  add_test(NAME Install.StagingPrefix
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/install_check.sh staging ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR})
  set_tests_properties(Install.StagingPrefix PROPERTIES TIMEOUT 300)
  # The package is made of the normal build, which is what is shipped, so the sanitizer build
  # leaves its check to that one. The README's steps on a fresh copy of the source build the
  # program once more, the same whatever this build's options: they are left to it too.
  if(NOT LEDGERKEEPER_SANITIZE)
    add_test(NAME Install.DebPackage
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/install_check.sh deb ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR})
    set_tests_properties(Install.DebPackage PROPERTIES TIMEOUT 300)
    add_test(NAME Install.FreshClone
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/install_check.sh fresh ${CMAKE_COMMAND})
    set_tests_properties(Install.FreshClone PROPERTIES TIMEOUT 1800)
  endif()
endif()
