#include "BinHexTools.h"

#include "GbkHex.h"
#include "Hex.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "platform/codepage/CodePage.h"
#include "platform/codepage/NarrowText.h"
#include "platform/codepage/Utf8.h"

namespace BinHexTools {
namespace {

// A unit converted alone to UTF-8, as each group is: a lone surrogate half, which every
// half is on its own, becomes U+FFFD.
char32_t Utf8Scalar(char16_t unit) {
    return platform::utf8::IsSurrogate(unit) ? platform::utf8::kReplacement : unit;
}

// The groups' bytes in the groups' order. Building from the back and prepending gives the
// same bytes, since the groups' positions are fixed by the length modulo 4. (Code page 936
// has its own fast paths in GbkHex.cpp.)
std::string DecodeUtf8Groups(const std::string& hex) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(hex.data());
    const auto* const end = begin + hex.size();
    const auto* const first = begin + hex.size() % 4;

    // Size the result exactly first, so that it is allocated once.
    std::size_t size = 0;
    char16_t unit;
    for (const unsigned char* g = first; g != end; g += 4) {
        if (ReadGroup(g, unit)) size += platform::utf8::EncodedLength(Utf8Scalar(unit));
    }
    std::string out(size, '\0');
    char* o = out.data();
    for (const unsigned char* g = first; g != end; g += 4) {
        if (ReadGroup(g, unit)) o += platform::utf8::EncodeOne(Utf8Scalar(unit), o);
    }
    return out;
}

}  // namespace

std::string StrToUnicodeHex(const std::string& text) noexcept {
    const unsigned codePage = platform::ResolveCodePage(platform::kAnsiCodePage);
    if (codePage == 0) return {};
    try {
        // Only a zero byte gives a zero unit, and the first zero unit ends the text. Code
        // page 936's encoder finds it while counting.
        const char* const src = text.data();
        if (codePage == platform::kCodePageGbk)
            return gbk::Encode(src, text.size(), gbk::BestPath());
        const std::size_t n = platform::TextLength(src, text.size());

        std::string out(4 * platform::Utf16Length(codePage, src, n), '\0');
        char* o = out.data();
        char16_t units[1024];
        for (std::size_t done = 0; done < n;) {
            const platform::ChunkResult r =
                platform::ToUtf16Chunk(codePage, src + done, n - done, units, 1024, true);
            for (std::size_t i = 0; i < r.written; ++i)
                o = PutHex(units[i], o);
            done += r.consumed;
        }
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::length_error&) {
        return {};
    }
}

std::string UnicodeHexToStr(const std::string& hex) noexcept {
    try {
        switch (platform::ResolveCodePage(platform::kAnsiCodePage)) {
            case platform::kCodePageGbk:
                return gbk::DecodeCopy(hex.data(), hex.size(), gbk::BestPath());
            case platform::kCodePageUtf8:
                return DecodeUtf8Groups(hex);
            default:
                return {};  // every group's conversion fails
        }
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::length_error&) {
        return {};
    }
}

std::string UnicodeHexToStr(std::string&& hex) noexcept {
    // Written over the hex, which allocates nothing.
    if (platform::ResolveCodePage(platform::kAnsiCodePage) == platform::kCodePageGbk) {
        try {
            return gbk::Decode(std::move(hex), gbk::BestPath());
        } catch (const std::exception&) {
            return {};
        }
    }
    return UnicodeHexToStr(std::as_const(hex));
}

}  // namespace BinHexTools
