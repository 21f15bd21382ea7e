// The library when memory runs out: with an allocator that fails above a size, every coder
// stops with OutOfMemory, and its output is exactly the result of the input before the
// offset it names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "convert/BinHexTools.h"

namespace {
std::size_t gFailAbove = static_cast<std::size_t>(-1);
}

void* operator new(std::size_t n) {
    if (n > gFailAbove) throw std::bad_alloc();
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using BinHexTools::CodePage;
using BinHexTools::HexSyntax;
using BinHexTools::Problem;
using BinHexTools::Status;

// Allocations above the limit fail while the object lives.
class FailAbove {
  public:
    explicit FailAbove(std::size_t limit) { gFailAbove = limit; }
    ~FailAbove() { gFailAbove = static_cast<std::size_t>(-1); }
};

std::string Repeat(const std::string& s, std::size_t bytes) {
    std::string r;
    while (r.size() < bytes)
        r += s;
    return r;
}

struct Case {
    const char* name;
    bool encode;
    CodePage cp;
    std::string input;
};

Status Convert(const Case& c, std::string_view input, std::string& out) {
    return c.encode ? BinHexTools::EncodeHex(input, c.cp, out)
                    : BinHexTools::DecodeHex(input, c.cp, out, HexSyntax::Lenient);
}

TEST(OutOfMemory, TheOutputIsTheResultOfTheInputBeforeTheOffset) {
    const std::size_t kMiB = 1 << 20;
    const Case cases[] = {
        {"UTF-8 to hex", true, CodePage::Utf8, Repeat("a\xE4\xBD\xA0\xF0\x9F\x98\x80", kMiB)},
        {"GBK to hex", true, CodePage::Gbk, Repeat("a\xC4\xE3\xBA\xC3", kMiB)},
        {"hex to UTF-8", false, CodePage::Utf8, Repeat("00614F60 D83DDE00\n", kMiB)},
        {"hex to GBK", false, CodePage::Gbk, Repeat("00614F60 597D\n", kMiB)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string whole;
        ASSERT_TRUE(Convert(c, c.input, whole).ok());
        int failures = 0;
        for (std::size_t limit = 1 << 10; limit <= 8 * kMiB; limit *= 2) {
            SCOPED_TRACE(limit);
            std::string out = "kept";  // what the result held before stays
            Status s;
            {
                const FailAbove failing(limit);
                s = Convert(c, c.input, out);
            }
            if (s.ok()) {
                EXPECT_EQ(out, "kept" + whole);
                continue;
            }
            ++failures;
            ASSERT_EQ(s.problem, Problem::OutOfMemory);
            ASSERT_LE(s.offset, c.input.size());
            std::string before = "kept";
            ASSERT_TRUE(Convert(c, std::string_view(c.input).substr(0, s.offset), before).ok());
            EXPECT_EQ(out, before) << "offset " << s.offset << ", output " << out.size();
        }
        EXPECT_GT(failures, 0);  // the limits reach below what the conversion needs
    }
}

// Chunk by chunk into a result that has to grow: each chunk's problem is named at the chunk
// or at what waits from the one before, and the result holds all before it.
TEST(OutOfMemory, ChunkByChunk) {
    const std::string text = Repeat("\xE4\xBD\xA0", 300000);
    for (const std::size_t limit : {std::size_t(4) << 10, std::size_t(64) << 10}) {
        BinHexTools::HexEncoder encoder(CodePage::Utf8);
        std::string out;
        Status s;
        {
            const FailAbove failing(limit);
            for (std::size_t at = 0; at < text.size() && s.ok(); at += 1000)
                s = encoder.Write(std::string_view(text).substr(at, 1000), out);
        }
        ASSERT_EQ(s.problem, Problem::OutOfMemory);
        std::string before;
        ASSERT_TRUE(BinHexTools::EncodeHex(std::string_view(text).substr(0, s.offset),
                                           CodePage::Utf8, before)
                        .ok());
        EXPECT_EQ(out, before);
        EXPECT_EQ(s.offset % 3, 0u);
    }
}

}  // namespace
