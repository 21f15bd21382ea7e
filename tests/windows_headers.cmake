# Compiles every public header as C++17 after <windows.h> with MinGW-w64, so that none of them
# defines a name or macro that the Windows headers define too.
# Usage: cmake -DCXX=... -DSOURCE_DIR=... -DHEADERS="a.h;b.h" -DOUTPUT=... [-DSTD=c++20]
#   -P windows_headers.cmake
if(NOT STD)
  set(STD c++17)
endif()
if(NOT CXX)
  message(FATAL_ERROR "no MinGW-w64 C++ compiler: install g++-mingw-w64-x86-64-posix "
                      "(tools/install-deps.sh test)")
endif()
set(source "#include <windows.h>\n")
foreach(header IN LISTS HEADERS)
  string(APPEND source "#include \"${header}\"\n")
endforeach()
file(WRITE ${OUTPUT} "${source}")
execute_process(COMMAND ${CXX} -std=${STD} -fsyntax-only -Wall -Wextra -Werror -pedantic
  -I${SOURCE_DIR} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a public header does not compile after <windows.h>")
endif()
