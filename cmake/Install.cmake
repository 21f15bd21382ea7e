# What `cmake --install` puts where; cmake/Package.cmake makes the .deb from it.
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

include(cmake/Package.cmake)
