// UTF-8 <-> UTF-16, replacing each maximal ill-formed subsequence with U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>

namespace BinHexTools::platform::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
    char32_t codePoint;
    unsigned length;  // bytes taken, at least 1
    bool truncated;   // a well-formed start that the end of the input cut short
};

// Decodes the character at p, with end > p.
inline Decoded DecodeOne(const unsigned char* p, const unsigned char* end) {
    const unsigned char b0 = p[0];
    if (b0 < 0x80) return {b0, 1, false};
    unsigned need;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return {kReplacement, 1, false};
    }
    for (unsigned i = 1; i <= need; ++i) {
        if (p + i == end) return {kReplacement, i, true};
        const unsigned char b = p[i];
        if (b < lo || b > hi) return {kReplacement, i, false};
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, need + 1, false};
}

// The length of the well-formed two- or three-byte character at p, whose first byte is 80 or
// above, if [p, end) holds all of it: a character of the BMP outside the surrogates, which
// is one UTF-16 unit. 0 for anything else: ASCII, four bytes, ill-formed or cut short.
inline unsigned WholeBmp(const unsigned char* p, const unsigned char* end) {
    const unsigned char b0 = p[0];
    if (b0 >= 0xC2 && b0 <= 0xDF) return end - p >= 2 && (p[1] & 0xC0) == 0x80 ? 2 : 0;
    if (b0 < 0xE0 || b0 > 0xEF || end - p < 3) return 0;
    if ((p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
    // E0 80..9F would be overlong, ED A0..BF a surrogate half.
    if ((b0 == 0xE0 && p[1] < 0xA0) || (b0 == 0xED && p[1] >= 0xA0)) return 0;
    return 3;
}

// The unit of a character that WholeBmp measured at n bytes.
inline char16_t BmpUnit(const unsigned char* p, unsigned n) {
    if (n == 2) return static_cast<char16_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
    return static_cast<char16_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
}

inline unsigned Utf16Length(char32_t cp) {
    return cp >= 0x10000 ? 2 : 1;
}

inline unsigned ToUtf16(char32_t cp, char16_t* out) {
    if (cp < 0x10000) {
        out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
}

inline bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
inline bool IsSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDFFF;
}

// The scalar value of a high and a low surrogate half.
inline char32_t FromSurrogates(char16_t high, char16_t low) {
    return 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
}

inline unsigned EncodedLength(char32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Writes a scalar value (a lone surrogate has been replaced already) and returns its length.
inline unsigned EncodeOne(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// The scalar value that starts at src[i] of a UTF-16 text of n units; sets `taken` to 1
// or 2. A lone surrogate half becomes U+FFFD.
inline char32_t ReadUtf16(const char16_t* src, std::size_t i, std::size_t n, unsigned& taken) {
    const char16_t u = src[i];
    taken = 1;
    if (!IsSurrogate(u)) return u;
    if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(src[i + 1])) {
        taken = 2;
        return FromSurrogates(u, src[i + 1]);
    }
    return kReplacement;
}

}  // namespace BinHexTools::platform::utf8
