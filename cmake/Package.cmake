# The .deb that `make package` builds: the programs, their desktop files, manual pages and
# the package's own documents. The library stays with cmake --install. The programs are
# built with Debian's hardening flags (cmake/DebianBuildFlags.cmake).

# The fonts the window draws code page 936 with, in the order it falls back through them.
# AR PL UMing, the stand-in for 宋体, draws 19,688 of its 21,887 characters but none of
# GBK's extension beyond GB2312 (刏, 壷, 変); WenQuanYi Micro Hei draws the 2,199 left, for
# 1.5 MB more to download (Noto CJK would draw them too, for 54 MB). tests/font_coverage
# checks the split against the fonts the built package names.
set(BINHEX_FONT_PACKAGES fonts-arphic-uming fonts-wqy-microhei)

# The copyright file and the changelog, compressed as Debian wants it (-n: no name or time
# stamp inside).
set(BINHEX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/gb2unicode)
configure_file(cmake/debian/changelog.in debian/changelog @ONLY)
add_custom_command(OUTPUT debian/changelog.gz
  COMMAND gzip -9n -c debian/changelog > debian/changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
  COMMENT "Compressing the changelog")
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
install(FILES cmake/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${BINHEX_DOC_DIR} COMPONENT runtime)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gb2unicode)
set(CPACK_PACKAGE_VENDOR Quorel)
set(CPACK_PACKAGE_CONTACT "Quorel <support@quorel.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GBK text to UTF-16 hex and back (Unicode转GB2312工具)")
# The lines under the summary, of at most 80 columns, as Debian's control file wants them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Converts Simplified Chinese text in code page 936 (GB2312, GBK) to the hex
notation of its UTF-16 code units, as modem AT commands take it, and back:
你好 is 4F60597D.
.
The package holds a window, gb2unicode, and a command-line companion, gbhex.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN BINHEX_FONT_PACKAGES ", " fonts)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, ${fonts}")
# Qt's own strings in the user's language; the browser for the link; Wayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quorel.example.com/")
include(CPack)
