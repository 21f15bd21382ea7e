// Slow, obvious versions of the two conversions, step by step as they are defined: the
// references that the fast code must equal byte for byte.
#pragma once

#include <string>

namespace reference {

// Whole input through MultiByteToWideChar into one buffer, then "%X " of unit + 0x10000 per
// unit, keeping the four digits after the leading "1".
std::string StrToUnicodeHex(const std::string& text);

// Groups of four from the end; each read as "$" + group, converted alone with
// WideCharToMultiByte, and put in front of the result.
std::string UnicodeHexToStr(const std::string& hex);

// Reads "$XXXX" as a hex integer: digits only, a zero byte ends the digits.
bool ReadDollarHex(const std::string& text, int& value);

}  // namespace reference
