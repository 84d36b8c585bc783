# The Debian package: cpack -G DEB in the build folder (scripts/build-deb.sh builds a
# release with the distribution's hardening flags and checks the result with lintian).
# Dependencies are read from the binaries by dpkg-shlibdeps; the fonts are what the
# default font aliases (data/fonts.conf) resolve to.
set(VL3_PACKAGE_MAINTAINER "Velmar3 report viewer maintainers <vl3@packages.invalid>"
    CACHE STRING "Name and mail address of the Debian package's maintainer")

# Debian wants the copyright and a changelog beside every package's files.
configure_file(data/debian/changelog.in ${CMAKE_BINARY_DIR}/share/doc/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/share/doc/changelog.gz
                   COMMAND ${VL3_GZIP} -9 -n -k -f ${CMAKE_BINARY_DIR}/share/doc/changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/share/doc/changelog VERBATIM)
add_custom_target(vl3_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/share/doc/changelog.gz)
install(FILES data/debian/copyright ${CMAKE_BINARY_DIR}/share/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vl3)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VL3_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and converter for Velmar3 report files")
# Lines of at most 80 characters, as Debian's control files want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "vl3view opens prepared Velmar3 reports (.VL3 files) in their own windows,\n"
       "with paging, zoom, text search, links and the outline. It prints them on\n"
       "CUPS printers and exports them to PDF, HTML, RTF, Excel workbooks and XML\n"
       "spreadsheets, text for dot-matrix printers, and BMP, JPEG or TIFF images.\n"
       "The command-line tool vl3 does the same without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-arphic-uming, fonts-arphic-ukai, fonts-dejavu-core")
# The registration at start refreshes the user's MIME and menu databases with these when
# they are there; completion needs bash-completion; Qt's own dialogs in Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, bash-completion, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
