#include "Reference.h"

#include <cstdio>
#include <vector>

#include "platform/codepage/CodePage.h"

namespace reference {

std::string StrToUnicodeHex(const std::string& text) {
    std::string accumulator;
    // n bytes never need more than n units; one more slot for the closing zero unit.
    std::vector<char16_t> buffer(text.size() + 1);
    const int units = BinHexTools::platform::MultiByteToWideChar(
        BinHexTools::platform::kAnsiCodePage, 0, text.data(), static_cast<int>(text.size()),
        buffer.data(), static_cast<int>(text.size()));
    buffer[units] = 0;
    for (std::size_t i = 0;; ++i) {
        const unsigned low = buffer[i] & 0xFF;
        const unsigned high = buffer[i] >> 8;
        if (low == 0 && high == 0) break;
        char formatted[16];
        std::snprintf(formatted, sizeof formatted, "%X ", low + 256 * high + 0x10000);
        accumulator.append(formatted + 1, 4);
    }
    return accumulator;
}

bool ReadDollarHex(const std::string& text, int& value) {
    if (text.empty() || text[0] != '$') return false;
    std::size_t i = 1;
    if (i >= text.size() || text[i] == '\0') return false;
    value = 0;
    for (; i < text.size() && text[i] != '\0'; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return false;
        }
        value = value * 16 + digit;
    }
    return true;
}

std::string UnicodeHexToStr(const std::string& hex) {
    std::string result;
    for (std::size_t n = hex.size(); n >= 4; n -= 4) {
        std::string dollar = "$";
        dollar.append(hex, n - 4, 4);
        int value;
        if (!ReadDollarHex(dollar, value)) continue;
        const char16_t unit = static_cast<char16_t>(value);
        char bytes[8];
        const int length = BinHexTools::platform::WideCharToMultiByte(
            BinHexTools::platform::kAnsiCodePage, 0, &unit, 1, bytes, sizeof bytes, nullptr,
            nullptr);
        result = std::string(bytes, length > 0 ? length : 0) + result;
    }
    return result;
}

}  // namespace reference
