// Runs a test program with BINHEX_ISA set to one of the library's kernel paths, so that every
// coder, gbhex and the window take that path; exits 77, which CTest reports as skipped, where
// this machine's CPU cannot run it. Usage: on_kernel_path PATH PROGRAM [ARGUMENT]...
#include <cstdio>
#include <cstdlib>

#include "convert/GbkHex.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace gbk = BinHexTools::gbk;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: on_kernel_path PATH PROGRAM [ARGUMENT]...\n");
        return 2;
    }
    const auto path = gbk::PathNamed(argv[1]);
    if (!path) {
        std::fprintf(stderr, "on_kernel_path: the library has no path '%s'\n", argv[1]);
        return 2;
    }
    if (!gbk::Available(*path)) {
        std::printf("this machine's CPU cannot run the %s path\n", argv[1]);
        return 77;
    }
#if defined(_WIN32)
    _putenv_s("BINHEX_ISA", argv[1]);
    _execv(argv[2], argv + 2);
#else
    setenv("BINHEX_ISA", argv[1], 1);
    execv(argv[2], argv + 2);
#endif
    std::perror(argv[2]);
    return 127;
}
