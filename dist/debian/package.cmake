# The Debian package, built by CPack's DEB generator: `cmake --build <build> --target package`
# writes lystrel_<version>-<revision>_<arch>.deb into the build folder. The version is the
# project's; the shared libraries the program links become Depends through dpkg-shlibdeps, and
# what it needs besides them at run time is named below.
if(NOT UNIX OR APPLE)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lystrel)
set(CPACK_PACKAGE_VENDOR "Lystrel Project")
set(CPACK_PACKAGE_CONTACT "Lystrel Project <lystrel@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install scripts see the package's own prefix (/usr), not the staging folder, so that the
# desktop entry names /usr/bin/lystrel.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# One package with everything `cmake --install` puts in place plus the Debian changelog.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified deb)

set(CPACK_DEBIAN_PACKAGE_NAME lystrel)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LYSTREL_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the linked libraries (libqt6gui6 brings Qt's X11 platform plugin): the Japanese fonts
# that the font substitutions name, IPA P Gothic for the list and every window and Motoya L
# Maruberi for the title strip's default face (its fallback has other metrics, in a layout
# measured in twips); xdg-open and the `mimetype` program it asks for a playlist's type when no
# desktop environment runs; Qt's Japanese translation of its own dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-ipafont-gothic, fonts-motoya-l-maruberi, xdg-utils, libfile-mimeinfo-perl, qt6-translations-l10n")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build M3U playlists by dragging files onto a list")
set(CPACK_PACKAGE_DESCRIPTION
    "Lystrel is a small desktop utility that builds M3U playlists. Drag media files
and playlist files from the file manager onto its list: files with a listed
extension are appended, dropped playlists are read in, with a progress window
that can stop the reading.

The list is saved through the save dialog or sent to the desktop's media
player. Fonts, colours, the accepted extensions and an always-on-top choice
are kept between runs. The interface is in Japanese.")

include(CPack)
