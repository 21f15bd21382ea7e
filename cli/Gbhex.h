// gbhex: text to the hex of its UTF-16 code units and back, at a shell prompt.
#pragma once

#include <string>
#include <vector>

#include "Locale.h"

namespace gbhex {

enum ExitStatus : int {
    kSuccess = 0,
    kBadInput = 1,  // input that cannot be converted exactly, or is not hex
    kTrouble = 2,   // a usage error, a file that cannot be read or written, no memory
};

struct Descriptors {
    int in = 0, out = 1, err = 2;
};

// Runs one command line (without the program's name) and returns its exit status. The
// locale gives the code page when --codepage does not.
int Run(const std::vector<std::string>& args, const LocaleFacts& locale, Descriptors fds);

}  // namespace gbhex
