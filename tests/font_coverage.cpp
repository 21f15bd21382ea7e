// Whether the fonts that the package depends on draw every character of code page 936.
// Usage: font_coverage --package NAME FILE... [--package NAME FILE...]...
//
// The packages come in the order the window falls back through them: each draws what the
// ones before it leave, and a package's share is what it is asked to draw. The first one
// carries the captions' look, so it must draw every hanzi of GB2312 (rows B0-F7) itself.
// A character fails where no package draws it, and a package fails whose share is empty.
// Characters are read through the code-page layer; the charsets through fontconfig.
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage/CodePage.h"

namespace {

struct Character {
    char16_t unit;
    unsigned bytes;  // one byte as 0x00XX, a pair as lead * 256 + trail
};

// Every printable character of code page 936, outside the private use area: the
// user-defined areas and the cells the table leaves to private use have no agreed glyph.
std::vector<Character> CodePage936() {
    std::vector<Character> all;
    const auto add = [&](const char* bytes, int n, unsigned code) {
        char16_t unit[2];
        if (BinHexTools::platform::MultiByteToWideChar(BinHexTools::platform::kCodePageGbk, 0,
                                                       bytes, n, unit, 2) != 1)
            return;
        if (unit[0] < 0x20 || (unit[0] >= 0x7F && unit[0] < 0xA0)) return;
        if (unit[0] >= 0xE000 && unit[0] <= 0xF8FF) return;
        if (n == 2 && unit[0] == u'?') return;
        all.push_back({unit[0], code});
    };
    for (unsigned b = 0; b < 0x100; ++b) {
        const char one = static_cast<char>(b);
        if (b < 0x81 || b == 0xFF) add(&one, 1, b);
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            add(pair, 2, lead * 256 + trail);
        }
    }
    return all;
}

struct Package {
    std::string name;
    FcCharSet* charset = FcCharSetCreate();  // every face of every file, together
    std::size_t share = 0;
};

bool AddFile(Package& package, const char* file) {
    FcFontSet* faces = FcFontSetCreate();
    const unsigned n =
        FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(file), -1, nullptr, nullptr, faces);
    for (int i = 0; i < faces->nfont; ++i) {
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(faces->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch) {
            FcCharSetMerge(package.charset, charset, nullptr);
        }
    }
    FcFontSetDestroy(faces);
    return n > 0;
}

bool IsGb2312Hanzi(unsigned bytes) {
    const unsigned lead = bytes >> 8, trail = bytes & 0xFF;
    return lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Package> packages;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--package") == 0 && i + 1 < argc) {
            packages.push_back({argv[++i]});
        } else if (packages.empty() || !AddFile(packages.back(), argv[i])) {
            std::fprintf(stderr, "font_coverage: cannot read %s as a font\n", argv[i]);
            return 2;
        }
    }
    if (packages.empty()) {
        std::fprintf(stderr, "usage: font_coverage --package NAME FILE...\n");
        return 2;
    }

    const std::vector<Character> characters = CodePage936();
    std::size_t failures = 0, undrawn = 0, lookMissing = 0;
    for (const Character& c : characters) {
        Package* drawer = nullptr;
        for (Package& p : packages) {
            if (FcCharSetHasChar(p.charset, c.unit)) {
                drawer = &p;
                break;
            }
        }
        if (drawer != nullptr) ++drawer->share;
        if (drawer == nullptr && ++undrawn <= 10) {
            std::printf("not drawn: %04X (bytes %X)\n", c.unit, c.bytes);
        }
        if (IsGb2312Hanzi(c.bytes) && drawer != &packages.front() && ++lookMissing <= 10) {
            std::printf("%s lacks the GB2312 hanzi %04X (bytes %X)\n",
                        packages.front().name.c_str(), c.unit, c.bytes);
        }
    }
    std::printf("code page 936: %zu characters\n", characters.size());
    for (const Package& p : packages) {
        std::printf("%s: draws %zu, %zu in all\n", p.name.c_str(), p.share,
                    static_cast<std::size_t>(FcCharSetCount(p.charset)));
        if (p.share == 0) {
            std::printf("%s draws nothing the packages before it leave\n", p.name.c_str());
            ++failures;
        }
    }
    if (undrawn > 0) {
        std::printf("%zu characters are not drawn; %s does not cover its share\n", undrawn,
                    packages.back().name.c_str());
        ++failures;
    }
    if (lookMissing > 0) ++failures;
    for (Package& p : packages)
        FcCharSetDestroy(p.charset);
    std::printf("%s\n", failures == 0 ? "every character is drawn" : "FAILED");
    return failures == 0 ? 0 : 1;
}
