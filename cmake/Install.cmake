# Installation as a desktop program (GNUInstallDirs) and its Debian package (CPack DEB).
#   bin/fsutool, bin/fsuview (the launcher, dist/fsuview.in), libexec/fsuview/fsuview (the viewer),
#   share/fsuview/help (the guide), the desktop entry, MIME type, AppStream metainfo and icons
#   under the application id, the thumbnailer entry (share/thumbnailers), man pages, fsutool's
#   bash completion, the licence.
# Included at the end of the top-level CMakeLists.txt, after every target exists.
include(GNUInstallDirs)

# The application id names the desktop entry, the icon, the MIME package and the metainfo, and
# the viewer tells it to the desktop (setDesktopFileName), so Wayland finds the icon.
set(FSU_APP_ID io.github.fsuview.fsuview)
set(dist ${PROJECT_SOURCE_DIR}/dist)

install(TARGETS fsutool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Man pages are installed compressed as Debian's policy asks: gzip -9n, no name or time stored,
# so the same page gives the same bytes.
function(fsu_man_page page)
  set(gz ${PROJECT_BINARY_DIR}/dist/man/${page}.1.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/dist/man
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${dist}/man/${page}.1 ${gz}
    DEPENDS ${dist}/man/${page}.1 VERBATIM)
  add_custom_target(man_${page} ALL DEPENDS ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
fsu_man_page(fsutool)
install(FILES ${dist}/completion/fsutool
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(TARGET fsuview)
  target_compile_definitions(fsuview PRIVATE FSU_APP_ID="${FSU_APP_ID}"
                                             FSU_VERSION="${PROJECT_VERSION}")
  set(viewer_dir ${CMAKE_INSTALL_LIBEXECDIR}/fsuview)
  set(guide_dir ${CMAKE_INSTALL_DATADIR}/fsuview/help)
  install(TARGETS fsuview RUNTIME DESTINATION ${viewer_dir})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${guide_dir})

  # The launcher finds the viewer and the guide relative to its own folder, so the installed
  # tree can be moved (the .deb is built for /usr whatever prefix the build was set up with).
  file(RELATIVE_PATH FSU_LAUNCHER_VIEWER ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${viewer_dir}/fsuview)
  file(RELATIVE_PATH FSU_LAUNCHER_GUIDE ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${guide_dir})
  configure_file(${dist}/fsuview.in ${PROJECT_BINARY_DIR}/dist/launcher/fsuview @ONLY)
  install(PROGRAMS ${PROJECT_BINARY_DIR}/dist/launcher/fsuview DESTINATION ${CMAKE_INSTALL_BINDIR})

  install(FILES ${dist}/${FSU_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${dist}/${FSU_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  # File managers run fsutool on the type's files for their thumbnails.
  install(FILES ${dist}/fsuview.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
  install(FILES ${dist}/${FSU_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  fsu_man_page(fsuview)
  add_subdirectory(${dist} ${PROJECT_BINARY_DIR}/dist)
endif()

# The Debian package: cpack -G DEB in the build folder. Only as the top-level project, so a
# project that builds this one inside it keeps its own package settings.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fsuview)
set(CPACK_PACKAGE_VENDOR "the fsuview authors")
set(CPACK_PACKAGE_CONTACT "the fsuview authors <fsuview@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer, exporter and repacker for Quillmarsh unit sprite archives")
# Lines of the long description, as the control file wants them wrapped.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "fsuview opens the unit sprite archive of the game Quillmarsh (UNITS.FSU),"
  "shows every image of every unit by group, azimuth and frame or slope in the"
  "game's palette with an adjustable gamma, plays the frames, shows all images"
  "of a unit in a grid, and exports them as 8-bit indexed BMP files, as palette"
  "PNG files with real transparency, or as sprite sheets with their JSON. On the"
  "first start it asks for the game's COMMON.FS, which holds the palettes."
  "fsutool, its command-line companion, lists, describes and exports archives"
  "in batches with the same code, and puts edited PNG or BMP pictures back:"
  "replace swaps one unit's images, pack builds a whole archive from a folder.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/fsuview/fsuview)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The launcher asks xdg-user-dir for the pictures folder (else it takes the home folder); Help
# opens the guide through xdg-open. Qt's Wayland plugin is used only on a Wayland desktop (and
# pulls in Qt libraries an X11 desktop never loads), so it is suggested, not recommended.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-user-dirs, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
include(CPack)
