# What a Windows build adds: programs that need only the DLLs every Windows has, gathered in
# one folder with a version resource each, and tests that run under Wine.

# libstdc++ and libgcc linked in: otherwise the .exe needs their DLLs next to it, and under
# Wine exits without a word when they are missing. Release builds are stripped too.
add_link_options(-static $<$<CONFIG:Release,MinSizeRel>:-s>)

enable_language(RC)

# The programs a user runs, and nothing else.
set(BINHEX_WINDOWS_PROGRAMS ${PROJECT_BINARY_DIR}/programs)

# Makes `target` one of the Windows programs: its .exe in BINHEX_WINDOWS_PROGRAMS, with a
# version resource that names the product, the version and the description.
function(binhex_windows_program target description)
  set(BINHEX_RC_NAME ${target})
  set(BINHEX_RC_DESCRIPTION "${description}")
  set(BINHEX_RC_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BINHEX_WINDOWS_PROGRAMS})
endfunction()

# Tests run under wine64 in a prefix of the build tree's own, so that they touch nothing of
# the user's. Debian keeps wine64 in Wine's library folder, off PATH. tools/wine-tests.sh
# keeps one wineserver up for a whole run, and takes both from the cache.
find_program(BINHEX_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
set(BINHEX_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine CACHE INTERNAL "The tests' Wine prefix")
if(BINHEX_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${BINHEX_WINE_PREFIX} WINEDEBUG=-all
    ${BINHEX_WINE64})
endif()
