// Benchmark inputs, generated the same way every run.
#pragma once

#include <cstddef>
#include <string>

namespace corpus {

enum class Kind { Ascii, Chinese, Mixed };
const char* Name(Kind kind);

// About `bytes` bytes of code page 936 text of the given kind, cut at a character boundary.
std::string Text(Kind kind, std::size_t bytes);

}  // namespace corpus
