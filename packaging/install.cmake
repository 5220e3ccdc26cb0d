# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts where, and the Debian package made from it
# (`cpack -G DEB` in the build folder). Only the program and its desktop
# files are installed: no tools, tests or benchmarks.

set(TARVO_RELEASE_DATE 2026-12-13)
set(gen ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/app.desktop.in ${gen}/${TARVO_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/servicemenu.desktop.in
               ${gen}/servicemenu/${TARVO_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/app.metainfo.xml.in ${gen}/${TARVO_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarvo.1.in ${gen}/tarvo.1 @ONLY)
# The manual page and the package's changelog go in compressed, as Debian
# has them (-n: no name or time inside, the same bytes at every build).
foreach(pair "${gen}/tarvo.1|${gen}/tarvo.1.gz"
             "${CMAKE_CURRENT_LIST_DIR}/changelog|${gen}/changelog.Debian.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    execute_process(COMMAND gzip -9nc ${from} OUTPUT_FILE ${to} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)

install(TARGETS tarvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/tarvo-open DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/Tarvo.hlp DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvo)
# The launcher takes pictures only. A program registered for folders becomes
# the desktop's default for them wherever no file manager is installed (GLib
# takes the only one, whatever NoDisplay or InitialPreference say), and
# `gio open ~/Downloads` would start it; folders are offered in Dolphin's
# context menu instead, and every file manager's "Open With" lists it among
# all programs.
install(FILES ${gen}/${TARVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${gen}/servicemenu/${TARVO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus)
install(FILES ${gen}/${TARVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${gen}/tarvo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The one page tells of both programs.
install(FILES ${gen}/tarvo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 RENAME tarvo-open.1.gz)
# The licence and the changelog, where Debian looks for them.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${gen}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${TARVO_APP_ID}.svg)
install(FILES ${CMAKE_SOURCE_DIR}/resources/window_icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME ${TARVO_APP_ID}.png)

set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarvo developers")
# The project's own address, in the domain of its application id.
set(CPACK_PACKAGE_CONTACT "Tarvo developers <tarvo@tarvo.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and organiser for the JPEG pictures of a digital camera")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvo shows a folder's camera pictures in a window drawn as the back of a
digital camera: zoomed and multi views, a slide show, exposure details read
from the camera's info block and memorized for recall, copying from a memory
card with continuing picture numbers, rename, delete to the trash and print.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_NAME tarvo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first packaging of this version (packaging/changelog).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The desktop's database of which program opens which files is refreshed
# (update-desktop-database) when the launcher comes or goes.
configure_file(${CMAKE_CURRENT_LIST_DIR}/triggers ${gen}/control/triggers COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${gen}/control/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The camera window is laid out for these faces. libheif is loaded by name
# when a HEIC picture is read (pictures/heiflibrary.h), so the package names
# it itself: the program does not link it for dpkg-shlibdeps to find.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-liberation, fonts-dejavu-core, libheif${TARVO_HEIF_MAJOR}")
# The Pictures folder for the launcher; Wayland sessions without an X server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-user-dirs, qt6-wayland")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
