#include "Peers.h"

#include <iconv.h>
#include <unicode/ucnv.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace peers {
namespace {

struct DigitPairs {
    char pair[256][2];
    DigitPairs() {
        const char* digits = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            pair[i][0] = digits[i >> 4];
            pair[i][1] = digits[i & 15];
        }
    }
};
const DigitPairs kPairs;

struct DigitValues {
    signed char value[256];
    DigitValues() {
        std::memset(value, -1, sizeof value);
        for (int c = '0'; c <= '9'; ++c)
            value[c] = static_cast<signed char>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c)
            value[c] = static_cast<signed char>(c - 'A' + 10);
        for (int c = 'a'; c <= 'f'; ++c)
            value[c] = static_cast<signed char>(c - 'a' + 10);
    }
};
const DigitValues kValues;

std::string Hex(const char16_t* units, std::size_t n) {
    std::string out(4 * n, '\0');
    char* o = out.data();
    for (std::size_t i = 0; i < n; ++i, o += 4) {
        std::memcpy(o, kPairs.pair[units[i] >> 8], 2);
        std::memcpy(o + 2, kPairs.pair[units[i] & 0xFF], 2);
    }
    return out;
}

// Groups counted from the end, each of four hex digits; others are dropped.
std::vector<char16_t> Units(const std::string& hex) {
    std::vector<char16_t> units;
    units.reserve(hex.size() / 4);
    const auto* p = reinterpret_cast<const unsigned char*>(hex.data()) + hex.size() % 4;
    const auto* end = reinterpret_cast<const unsigned char*>(hex.data()) + hex.size();
    for (; p != end; p += 4) {
        const int a = kValues.value[p[0]], b = kValues.value[p[1]], c = kValues.value[p[2]],
                  d = kValues.value[p[3]];
        if ((a | b | c | d) < 0) continue;
        units.push_back(static_cast<char16_t>(a << 12 | b << 8 | c << 4 | d));
    }
    return units;
}

// A unit gives at most three bytes of UTF-8 (a surrogate pair four, two a unit), and at most
// two of code page 936.
std::size_t BytesPerUnit(const char* charset) {
    return std::strcmp(charset, "UTF-8") == 0 ? 3 : 2;
}

}  // namespace

Iconv::Iconv(const char* charset)
    : toUtf16_(iconv_open("UTF-16LE", charset)),
      fromUtf16_(iconv_open(charset, "UTF-16LE")),
      bytesPerUnit_(BytesPerUnit(charset)) {
    if (toUtf16_ == reinterpret_cast<void*>(-1) || fromUtf16_ == reinterpret_cast<void*>(-1)) {
        throw std::runtime_error("iconv_open failed");
    }
}

Iconv::~Iconv() {
    iconv_close(static_cast<iconv_t>(toUtf16_));
    iconv_close(static_cast<iconv_t>(fromUtf16_));
}

std::string Iconv::Encode(const std::string& gbk) {
    std::vector<char16_t> units(gbk.size() + 1);
    char* in = const_cast<char*>(gbk.data());
    std::size_t inLeft = gbk.size();
    char* out = reinterpret_cast<char*>(units.data());
    std::size_t outLeft = units.size() * 2;
    iconv(static_cast<iconv_t>(toUtf16_), nullptr, nullptr, nullptr, nullptr);
    iconv(static_cast<iconv_t>(toUtf16_), &in, &inLeft, &out, &outLeft);
    return Hex(units.data(), (units.size() * 2 - outLeft) / 2);
}

std::string Iconv::Decode(const std::string& hex) {
    std::vector<char16_t> units = Units(hex);
    std::string text(units.size() * bytesPerUnit_, '\0');
    char* in = reinterpret_cast<char*>(units.data());
    std::size_t inLeft = units.size() * 2;
    char* out = text.data();
    std::size_t outLeft = text.size();
    iconv(static_cast<iconv_t>(fromUtf16_), nullptr, nullptr, nullptr, nullptr);
    iconv(static_cast<iconv_t>(fromUtf16_), &in, &inLeft, &out, &outLeft);
    text.resize(text.size() - outLeft);
    return text;
}

Icu::Icu(const char* converter) : bytesPerUnit_(BytesPerUnit(converter)) {
    UErrorCode status = U_ZERO_ERROR;
    converter_ = ucnv_open(converter, &status);
    if (U_FAILURE(status)) throw std::runtime_error("ucnv_open failed");
    ucnv_setFallback(static_cast<UConverter*>(converter_), true);
}

Icu::~Icu() {
    ucnv_close(static_cast<UConverter*>(converter_));
}

std::string Icu::Encode(const std::string& gbk) {
    auto* c = static_cast<UConverter*>(converter_);
    std::vector<char16_t> units(gbk.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int n =
        ucnv_toUChars(c, reinterpret_cast<UChar*>(units.data()), static_cast<int>(units.size()),
                      gbk.data(), static_cast<int>(gbk.size()), &status);
    return Hex(units.data(), U_SUCCESS(status) ? n : 0);
}

std::string Icu::Decode(const std::string& hex) {
    auto* c = static_cast<UConverter*>(converter_);
    std::vector<char16_t> units = Units(hex);
    std::string text(units.size() * bytesPerUnit_ + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int n = ucnv_fromUChars(c, text.data(), static_cast<int>(text.size()),
                                  reinterpret_cast<const UChar*>(units.data()),
                                  static_cast<int>(units.size()), &status);
    text.resize(U_SUCCESS(status) ? n : 0);
    return text;
}

}  // namespace peers
