# What `cmake --install` puts where, and the .deb that `make package` builds from it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The library: archive, headers and an exported CMake package, BinHexTools::binhextools.
install(TARGETS binhextools EXPORT BinHexToolsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/binhextools)
foreach(header IN LISTS BINHEX_PUBLIC_HEADERS)
  get_filename_component(header_dir ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/binhextools/${header_dir}
    COMPONENT dev)
endforeach()
set(BINHEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/BinHexTools)
install(EXPORT BinHexToolsTargets NAMESPACE BinHexTools:: DESTINATION ${BINHEX_CMAKE_DIR}
  COMPONENT dev)
configure_package_config_file(cmake/BinHexToolsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/BinHexToolsConfig.cmake INSTALL_DESTINATION ${BINHEX_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/BinHexToolsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/BinHexToolsConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/BinHexToolsConfigVersion.cmake
  DESTINATION ${BINHEX_CMAKE_DIR} COMPONENT dev)

# The programs.
install(TARGETS gbhex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
if(BINHEX_BUILD_UI)
  install(TARGETS gb2unicode RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()

# The .deb holds the programs and their desktop files; the library stays with cmake --install.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gb2unicode)
set(CPACK_PACKAGE_VENDOR Quorel)
set(CPACK_PACKAGE_CONTACT "Quorel <support@quorel.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GBK text to UTF-16 hex and back (Unicode转GB2312工具)")
set(CPACK_PACKAGE_DESCRIPTION "Converts Simplified Chinese text in code page 936 (GB2312, \
GBK) to the hex notation of its UTF-16 code units, as modem AT commands take it, and back: \
a window, gb2unicode, and a command-line companion, gbhex.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-arphic-uming")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quorel.example.com/")
include(CPack)
