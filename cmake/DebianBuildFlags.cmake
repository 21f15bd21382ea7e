# Debian's hardening flags, as dpkg-buildflags gives them with every hardening feature on:
# stack protector, FORTIFY, full RELRO and BIND_NOW; and CET and stack-clash protection, which
# Debian 12's dpkg does not add yet. Every native Linux build gets them, so that the package
# (which `make package` and the tests build from the same tree) and what the tests run are
# one build. Not for sanitizer or fuzzing builds, nor when cross-compiling.
option(BINHEX_HARDENING "Build with dpkg-buildflags' hardening flags" ON)
find_program(BINHEX_DPKG_BUILDFLAGS dpkg-buildflags)
if(BINHEX_HARDENING AND BINHEX_DPKG_BUILDFLAGS AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND NOT CMAKE_CROSSCOMPILING AND NOT BINHEX_SANITIZE AND NOT BINHEX_FUZZ)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
        ${BINHEX_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # The build type chooses optimisation and debug information; the library maps its own
    # paths.
    list(FILTER flags EXCLUDE REGEX "^-O|^-g$|^-ffile-prefix-map=")
    set(binhex_${kind} ${flags})
  endforeach()
  add_compile_options(${binhex_CPPFLAGS} ${binhex_CXXFLAGS} -fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    add_compile_options(-fcf-protection)
  endif()
  add_link_options(${binhex_LDFLAGS})
endif()
