// The library as a named commit has it (bench/build_baseline.sh), built beside ours with its
// namespaces renamed: the same four calls, for the "x main" columns.
#pragma once

#include <string>

namespace baseline {

// The commit's hash, as built.
const char* Commit();

std::string StrToUnicodeHex(const std::string& text);
std::string UnicodeHexToStr(const std::string& hex);
std::string UnicodeHexToStr(std::string&& hex);
// The library's one-call forms for code page 936: replacing, and strict; empty on failure.
std::string EncodeHex(const std::string& text);
std::string DecodeHex(const std::string& hex);

}  // namespace baseline
