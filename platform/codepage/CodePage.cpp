#include "CodePage.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "Cp936.h"
#include "Utf8.h"

namespace BinHexTools::platform {
namespace {

thread_local unsigned tAnsiCodePage = kCodePageGbk;
thread_local unsigned tLastError = kErrorSuccess;

int Fail(unsigned error) {
    tLastError = error;
    return 0;
}

const unsigned char* Bytes(const char* p) {
    return reinterpret_cast<const unsigned char*>(p);
}

ChunkResult Cp936ToUtf16(const unsigned char* src, std::size_t n, char16_t* dst, std::size_t room,
                         bool endOfInput) {
    const unsigned char* p = src;
    const unsigned char* const end = src + n;
    std::size_t out = 0;
    while (p < end && out < room) {
        // A lead byte at the very end may be waiting for its trail in the next chunk.
        if (!endOfInput && end - p == 1 && cp936::IsLead(*p)) break;
        p += cp936::DecodeOne(p, end, dst[out++]);
    }
    return {static_cast<std::size_t>(p - src), out};
}

ChunkResult Utf8ToUtf16(const unsigned char* src, std::size_t n, char16_t* dst, std::size_t room,
                        bool endOfInput) {
    const unsigned char* p = src;
    const unsigned char* const end = src + n;
    std::size_t out = 0;
    while (p < end) {
        const utf8::Decoded d = utf8::DecodeOne(p, end);
        if (d.truncated && !endOfInput) break;
        if (out + utf8::Utf16Length(d.codePoint) > room) break;
        out += utf8::ToUtf16(d.codePoint, dst + out);
        p += d.length;
    }
    return {static_cast<std::size_t>(p - src), out};
}

// Whether two byte ranges share a byte: a conversion over its own source would read what it
// has already overwritten.
bool Overlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return x < y + bBytes && y < x + aBytes;
}

std::size_t WideLength(const char16_t* s) {
    std::size_t n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

}  // namespace

unsigned GetThreadAnsiCodePage() {
    return tAnsiCodePage;
}
void SetThreadAnsiCodePage(unsigned codePage) {
    tAnsiCodePage = codePage;
}
unsigned GetLastError() {
    return tLastError;
}

unsigned ResolveCodePage(unsigned codePage) {
    if (codePage == kAnsiCodePage || codePage == kThreadAnsiCodePage) codePage = tAnsiCodePage;
    return (codePage == kCodePageGbk || codePage == kCodePageUtf8) ? codePage : 0;
}

std::size_t Utf16Length(unsigned codePage, const char* src, std::size_t srcBytes) {
    const unsigned char* p = Bytes(src);
    const unsigned char* const end = p + srcBytes;
    std::size_t units = 0;
    if (codePage == kCodePageGbk) {
        units = cp936::CountUnits(p, end);
    } else {
        while (p < end) {
            const utf8::Decoded d = utf8::DecodeOne(p, end);
            units += utf8::Utf16Length(d.codePoint);
            p += d.length;
        }
    }
    return units;
}

ChunkResult ToUtf16Chunk(unsigned codePage, const char* src, std::size_t srcBytes, char16_t* dst,
                         std::size_t dstUnits, bool endOfInput) {
    if (codePage == kCodePageGbk)
        return Cp936ToUtf16(Bytes(src), srcBytes, dst, dstUnits, endOfInput);
    return Utf8ToUtf16(Bytes(src), srcBytes, dst, dstUnits, endOfInput);
}

int MultiByteToWideChar(unsigned codePage, unsigned flags, const char* src, int srcBytes,
                        char16_t* dst, int dstUnits) {
    codePage = ResolveCodePage(codePage);
    if (codePage == 0) return Fail(kErrorInvalidParameter);
    if (flags != 0) return Fail(kErrorInvalidFlags);
    if (src == nullptr || srcBytes == 0 || srcBytes < -1 || dstUnits < 0 ||
        (dstUnits > 0 && dst == nullptr)) {
        return Fail(kErrorInvalidParameter);
    }
    const std::size_t n = srcBytes == -1 ? std::strlen(src) + 1 : std::size_t(srcBytes);
    if (dstUnits > 0 && Overlap(src, n, dst, std::size_t(dstUnits) * sizeof(char16_t))) {
        return Fail(kErrorInvalidParameter);
    }
    if (dstUnits == 0) {
        const std::size_t need = Utf16Length(codePage, src, n);
        return need > INT_MAX ? Fail(kErrorInsufficientBuffer) : static_cast<int>(need);
    }
    const ChunkResult r = ToUtf16Chunk(codePage, src, n, dst, std::size_t(dstUnits), true);
    if (r.consumed != n) return Fail(kErrorInsufficientBuffer);
    return static_cast<int>(r.written);
}

int WideCharToMultiByte(unsigned codePage, unsigned flags, const char16_t* src, int srcUnits,
                        char* dst, int dstBytes, const char* defaultChar, bool* usedDefaultChar) {
    codePage = ResolveCodePage(codePage);
    if (codePage == 0) return Fail(kErrorInvalidParameter);
    if (flags != 0) return Fail(kErrorInvalidFlags);
    if (src == nullptr || srcUnits == 0 || srcUnits < -1 || dstBytes < 0 ||
        (dstBytes > 0 && dst == nullptr)) {
        return Fail(kErrorInvalidParameter);
    }
    // As on the platform, UTF-8 has no default character.
    if (codePage == kCodePageUtf8 && (defaultChar != nullptr || usedDefaultChar != nullptr)) {
        return Fail(kErrorInvalidParameter);
    }
    const std::size_t n = srcUnits == -1 ? WideLength(src) + 1 : std::size_t(srcUnits);
    const std::size_t room = std::size_t(dstBytes);
    if (room > 0 && Overlap(src, n * sizeof(char16_t), dst, room)) {
        return Fail(kErrorInvalidParameter);
    }
    const bool query = dstBytes == 0;
    std::size_t out = 0;
    char bytes[4];

    if (codePage == kCodePageGbk) {
        // The default character is one byte or one lead/trail pair.
        char fallback[2] = {cp936::kDefaultChar, 0};
        unsigned fallbackLength = 1;
        if (defaultChar != nullptr) {
            const auto* d = Bytes(defaultChar);
            if (d[0] == 0) return Fail(kErrorInvalidParameter);
            fallback[0] = defaultChar[0];
            if (cp936::IsLead(d[0]) && d[1] != 0 && cp936::PairToUnit(d[0], d[1]) != 0) {
                fallback[1] = defaultChar[1];
                fallbackLength = 2;
            }
        }
        bool used = false;
        for (std::size_t i = 0; i < n; ++i) {
            bool unmapped = false;
            unsigned k = cp936::EncodeOne(src[i], bytes, unmapped);
            if (unmapped) {
                used = true;
                bytes[0] = fallback[0];
                bytes[1] = fallback[1];
                k = fallbackLength;
            }
            if (!query) {
                if (room - out < k) return Fail(kErrorInsufficientBuffer);
                std::memcpy(dst + out, bytes, k);
            }
            out += k;
        }
        if (usedDefaultChar != nullptr) *usedDefaultChar = used;
    } else {
        for (std::size_t i = 0; i < n;) {
            unsigned taken;
            const unsigned k = utf8::EncodeOne(utf8::ReadUtf16(src, i, n, taken), bytes);
            i += taken;
            if (!query) {
                if (room - out < k) return Fail(kErrorInsufficientBuffer);
                std::memcpy(dst + out, bytes, k);
            }
            out += k;
        }
    }
    return out > INT_MAX ? Fail(kErrorInsufficientBuffer) : static_cast<int>(out);
}

}  // namespace BinHexTools::platform
