# What `cmake --install` puts where; cmake/Package.cmake makes the .deb from it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The installed library, BinHexTools::binhextools: the objects of binhextools, static (and
# position-independent, so that it can go into a shared object) or, with BUILD_SHARED_LIBS,
# libbinhextools.so.N that exports the public API alone.
add_library(binhextools_public $<TARGET_OBJECTS:binhextools>)
set_target_properties(binhextools_public PROPERTIES OUTPUT_NAME binhextools
  EXPORT_NAME binhextools VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
target_include_directories(binhextools_public PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/binhextools>)
target_compile_features(binhextools_public PUBLIC cxx_std_17)
get_target_property(binhex_library_type binhextools_public TYPE)
if(binhex_library_type STREQUAL SHARED_LIBRARY)
  set(binhex_map ${PROJECT_SOURCE_DIR}/cmake/binhextools.map)
  target_link_options(binhextools_public PRIVATE -Wl,--version-script=${binhex_map}
    -Wl,--no-undefined)
  set_target_properties(binhextools_public PROPERTIES LINK_DEPENDS ${binhex_map})
endif()

install(TARGETS binhextools_public EXPORT BinHexToolsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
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

# pkg-config's file, which finds the prefix from its own place, wherever it is installed.
file(RELATIVE_PATH BINHEX_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(cmake/binhextools.pc.in binhextools.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/binhextools.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# The programs.
install(TARGETS gbhex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
if(BINHEX_BUILD_UI)
  install(TARGETS gb2unicode RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()

include(cmake/Package.cmake)
