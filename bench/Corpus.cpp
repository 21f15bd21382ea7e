#include "Corpus.h"

#include <fstream>
#include <iterator>
#include <random>

#include "platform/codepage/Cp936.h"

namespace corpus {
namespace {

const char* const kWords[] = {"the",   "modem",  "sends",  "a",      "message", "to",   "each",
                              "phone", "number", "in",     "UCS-2",  "hex",     "and",  "reads",
                              "reply", "from",   "serial", "port",   "with",    "AT",   "command",
                              "text",  "of",     "any",    "length", "is",      "fine", "OK"};

// GBK punctuation: ，。、；：？！“”
const char* const kPunctuation[] = {"\xA3\xAC", "\xA1\xA3", "\xA1\xA2", "\xA3\xBB", "\xA3\xBA",
                                    "\xA3\xBF", "\xA3\xA1", "\xA1\xB0", "\xA1\xB1"};

void AddWord(std::string& s, std::mt19937& rng) {
    s += kWords[rng() % std::size(kWords)];
    const unsigned r = rng() % 16;
    s += r == 0 ? ". " : r == 1 ? ", " : r == 2 ? "\n" : " ";
}

// A hanzi of GB2312's first and second levels, taken from the table.
void AddHanzi(std::string& s, std::mt19937& rng) {
    for (;;) {
        const unsigned lead = 0xB0 + rng() % (0xF7 - 0xB0 + 1);
        const unsigned trail = 0xA1 + rng() % (0xFE - 0xA1 + 1);
        const char16_t unit = BinHexTools::platform::cp936::PairToUnit(lead, trail);
        if (unit >= 0x4E00 && unit <= 0x9FFF) {
            s += static_cast<char>(lead);
            s += static_cast<char>(trail);
            return;
        }
    }
}

void AddPhrase(std::string& s, std::mt19937& rng) {
    const unsigned length = 2 + rng() % 12;
    for (unsigned i = 0; i < length; ++i)
        AddHanzi(s, rng);
    s += kPunctuation[rng() % std::size(kPunctuation)];
    if (rng() % 8 == 0) s += "\n";
}

}  // namespace

const char* Name(Kind kind) {
    switch (kind) {
        case Kind::Ascii:
            return "ascii";
        case Kind::Chinese:
            return "chinese";
        case Kind::Real:
            return "real";
        case Kind::Fortunes:
            return "fortunes";
        default:
            return "mixed";
    }
}

std::size_t BoundaryAtOrAfter(const std::string& text, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    std::size_t i = 0;
    while (i < at && i < text.size()) {
        char16_t unit;
        i += BinHexTools::platform::cp936::DecodeOne(p + i, end, unit);
    }
    return i;
}

std::vector<std::string> Slices(const std::string& whole, std::size_t size, std::size_t count) {
    std::vector<std::string> slices;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t from = BoundaryAtOrAfter(whole, i * (whole.size() - 2 * size) / count);
        const std::size_t to = BoundaryAtOrAfter(whole, from + size);
        slices.push_back(whole.substr(from, to - from));
    }
    return slices;
}

std::string Text(Kind kind, std::size_t bytes) {
    if (kind == Kind::Real || kind == Kind::Fortunes) {
#if defined(BINHEX_REAL_CORPUS) && defined(BINHEX_FORTUNES_CORPUS)
        std::ifstream in(kind == Kind::Real ? BINHEX_REAL_CORPUS : BINHEX_FORTUNES_CORPUS,
                         std::ios::binary);
        const std::string pages{std::istreambuf_iterator<char>(in), {}};
#else
        const std::string pages;
#endif
        if (pages.empty()) return {};
        std::string s;
        while (s.size() < bytes)
            s += pages;
        const std::size_t cut = BoundaryAtOrAfter(s, bytes);
        s.resize(cut > bytes ? bytes - 1 : cut);  // a pair across `bytes` is left out
        return s;
    }
    std::mt19937 rng(static_cast<unsigned>(bytes) + static_cast<unsigned>(kind));
    std::string s;
    s.reserve(bytes + 64);
    while (s.size() < bytes) {
        switch (kind) {
            case Kind::Ascii:
                AddWord(s, rng);
                break;
            case Kind::Chinese:
                AddPhrase(s, rng);
                break;
            case Kind::Mixed:
                if (rng() % 2) {
                    AddPhrase(s, rng);
                } else {
                    for (int i = 0; i < 3; ++i)
                        AddWord(s, rng);
                }
                break;
            case Kind::Real:  // read above
            case Kind::Fortunes:
                break;
        }
    }
    // Cut back to a character boundary at or below the size asked for.
    std::size_t end = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t next = i + (static_cast<unsigned char>(s[i]) >= 0x81 ? 2 : 1);
        if (next > bytes) break;
        end = i = next;
    }
    s.resize(end);
    return s;
}

}  // namespace corpus
