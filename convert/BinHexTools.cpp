#include "BinHexTools.h"

#include "GbkHex.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/codepage/CodePage.h"
#include "platform/codepage/Utf8.h"

namespace BinHexTools {
namespace {

// Two upper-case hex digits for each byte value.
struct HexPairs {
    char digits[256][2];
    constexpr HexPairs() : digits{} {
        constexpr char kDigits[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            digits[i][0] = kDigits[i >> 4];
            digits[i][1] = kDigits[i & 15];
        }
    }
};
constexpr HexPairs kHexPairs;

// The value of a hex digit in either case, or -1.
struct HexValues {
    signed char value[256];
    constexpr HexValues() : value{} {
        for (int c = 0; c < 256; ++c) {
            value[c] = c >= '0' && c <= '9'   ? static_cast<signed char>(c - '0')
                       : c >= 'A' && c <= 'F' ? static_cast<signed char>(c - 'A' + 10)
                       : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                                              : static_cast<signed char>(-1);
        }
    }
};
constexpr HexValues kHexValues;

inline void WriteUnit(char16_t unit, char* out) {
    std::memcpy(out, kHexPairs.digits[unit >> 8], 2);
    std::memcpy(out + 2, kHexPairs.digits[unit & 0xFF], 2);
}

// Reads one group of four characters as a "$"-prefixed integer would be read: only hex
// digits count, and a zero byte ends the digits, with at least one digit before it.
inline bool ReadGroup(const unsigned char* g, char16_t& unit) {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        if (g[i] == 0) {
            if (i == 0) return false;
            break;
        }
        const int digit = kHexValues.value[g[i]];
        if (digit < 0) return false;
        value = value << 4 | unsigned(digit);
    }
    unit = static_cast<char16_t>(value);
    return true;
}

// One unit converted alone to the code page, as a group is.
struct Utf8 {
    // A lone surrogate half, which every group is on its own, becomes U+FFFD.
    static char32_t Scalar(char16_t unit) {
        return platform::utf8::IsSurrogate(unit) ? platform::utf8::kReplacement : unit;
    }
    static unsigned Length(char16_t unit) { return platform::utf8::EncodedLength(Scalar(unit)); }
    static unsigned Write(char16_t unit, char* out) {
        return platform::utf8::EncodeOne(Scalar(unit), out);
    }
};

// The groups' bytes in the groups' order. Building from the back and prepending gives the
// same bytes, since the groups' positions are fixed by the length modulo 4.
template <class Codec>
std::string DecodeGroups(const std::string& hex) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(hex.data());
    const auto* const end = begin + hex.size();
    const auto* const first = begin + hex.size() % 4;

    // Size the result exactly first, so that it is allocated once.
    std::size_t size = 0;
    char16_t unit;
    for (const unsigned char* g = first; g != end; g += 4) {
        if (ReadGroup(g, unit)) size += Codec::Length(unit);
    }
    std::string out(size, '\0');
    char* o = out.data();
    for (const unsigned char* g = first; g != end; g += 4) {
        if (ReadGroup(g, unit)) o += Codec::Write(unit, o);
    }
    return out;
}

}  // namespace

std::string StrToUnicodeHex(std::string text) {
    const unsigned codePage = platform::ResolveCodePage(platform::CP_ACP);
    if (codePage == 0) return {};
    try {
        // Only a zero byte gives a zero unit, and the first zero unit ends the text.
        const char* const src = text.data();
        const void* zero = std::memchr(src, 0, text.size());
        const std::size_t n = zero ? static_cast<const char*>(zero) - src : text.size();
        if (codePage == platform::CP_GBK) return gbk::Encode(src, n, gbk::BestPath());

        std::string out(4 * platform::Utf16Length(codePage, src, n), '\0');
        char* o = out.data();
        char16_t units[1024];
        for (std::size_t done = 0; done < n;) {
            const platform::ChunkResult r =
                platform::ToUtf16Chunk(codePage, src + done, n - done, units, 1024, true);
            for (std::size_t i = 0; i < r.written; ++i, o += 4)
                WriteUnit(units[i], o);
            done += r.consumed;
        }
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::length_error&) {
        return {};
    }
}

std::string UnicodeHexToStr(std::string hex) {
    try {
        switch (platform::ResolveCodePage(platform::CP_ACP)) {
            case platform::CP_GBK:
                return gbk::Decode(hex.data(), hex.size(), gbk::BestPath());
            case platform::CP_UTF8:
                return DecodeGroups<Utf8>(hex);
            default:
                return {};  // every group's conversion fails
        }
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::length_error&) {
        return {};
    }
}

}  // namespace BinHexTools
