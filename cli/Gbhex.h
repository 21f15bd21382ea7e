// gbhex: the two conversions at a shell prompt. See Run for the command line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace gbhex {

// Runs one command line (without the program name) and returns the exit status: 0 on
// success, 1 when --strict found bad input, 2 for a usage or input/output error. `in`
// is read when no TEXT or HEX arguments are given.
int Run(const std::vector<std::string>& args, std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace gbhex
