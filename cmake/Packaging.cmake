# The Debian package. In the build folder, after a build:
#
#   cpack -G DEB        writes pendalo_<version>_<arch>.deb
#
# It holds what `cmake --install` installs, under /usr, with the release
# check's module in /usr/lib/<multiarch>/pendalo (web/). Its dependencies on
# shared libraries come from dpkg-shlibdeps; the fonts and Qt's xcb platform
# plugin are needed at run time but not linked, so they are named here.
# xdg-utils brings xdg-open, through which the dialog's mail and web links
# reach the desktop's mail program and browser; without it the program says
# that an address could not be opened.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pendalo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Jörg Mustermann")
set(CPACK_PACKAGE_CONTACT "Jörg Mustermann <joerg.mustermann@pendalo.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME pendalo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PENDALO_SITE_ADDRESS})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "analogue clock in the tray with a text for every time of day
Pendalo shows the time as an analogue clock face in the system tray,
composed from the user's own pictures of the hour and the minute hand.
A plain text file holds a text for every time of day, shown when the
mouse pointer rests on the clock. Started with an argument, Pendalo shows
a preview window for stepping through a set of hand pictures.

The menu entry starts the clock in the user's own face folder,
~/.local/share/pendalo, filled from the default face set on first start.")

include(CPack)
