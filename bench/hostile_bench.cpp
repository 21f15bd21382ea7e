// Huge and hostile inputs through both conversions: time and peak heap at 16, 64 and
// 256 MB, so that the cost per MB shows whether they stay linear, and the byte patterns
// that stress the lead/trail pairing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Corpus.h"
#include "CountingAllocator.h"
#include "convert/BinHexTools.h"

namespace {

struct Measure {
    double seconds;
    long long heapOver;  // peak heap beyond the argument and the result's own buffer
    std::size_t outSize;
};

// The median of three calls, each on its own copy of the input. On the machine measured the
// first call of a size in a process is up to 3x slower than the next ones, as the kernel
// first hands out that much memory to it.
template <class Convert>
Measure Run(Convert convert, const std::string& input) {
    std::vector<double> seconds;
    seconds.reserve(3);  // before any call is measured
    long long heapOver = 0;
    std::size_t outSize = 0;
    for (int run = 0; run < 3; ++run) {
        std::string argument = input;
        const long long before = heap::Live();  // the argument, held by the caller
        const char* const argumentBuffer = argument.data();
        heap::ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        const std::string out = convert(std::move(argument));
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        heapOver = std::max(heapOver, heap::Peak() - before - heap::OwnBuffer(out, argumentBuffer));
        outSize = out.size();
    }
    std::sort(seconds.begin(), seconds.end());
    return {seconds[1], heapOver, outSize};
}

// Hex that the caller keeps.
std::string DecodeKept(const std::string& hex) {
    return BinHexTools::UnicodeHexToStr(hex);
}

// The library, replacing as the window does, which reads the text into runs of whole
// characters between the lead bytes without their trails.
std::string EncodeReplacing(const std::string& text) {
    std::string out;
    BinHexTools::EncodeHex(text, BinHexTools::CodePage::Gbk, out,
                           BinHexTools::Unconvertible::Replace);
    return out;
}

void Row(const char* what, std::size_t inSize, const Measure& m) {
    std::printf("| %-28s | %9.1f | %9zu | %8.2f | %7.2f | %8lld |\n", what, inSize / 1048576.0,
                m.outSize / 1048576, m.seconds * 1000, m.seconds * 1000 / (inSize / 1048576.0),
                m.heapOver);
}

}  // namespace

int main() {
    std::printf(
        "| input                        |  in (MB) | out (MB) |  time ms | ms / MB | heap+ B |\n");
    std::printf(
        "|------------------------------|---------:|---------:|---------:|--------:|--------:|\n");
    for (std::size_t mb : {16u, 64u, 256u}) {
        const std::string text = corpus::Text(corpus::Kind::Mixed, mb << 20);
        char label[64];
        std::snprintf(label, sizeof label, "encode mixed text, %zu MB", mb);
        Row(label, text.size(), Run(BinHexTools::StrToUnicodeHex, text));
        std::string hex = BinHexTools::StrToUnicodeHex(text);
        hex.resize(mb << 20);
        std::snprintf(label, sizeof label, "decode its hex, %zu MB", mb);
        Row(label, hex.size(), Run(DecodeKept, hex));
    }
    // Every byte value, and every lead byte before every byte, over and over.
    std::string bytes, pairs;
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int b = 1; b < 256; ++b) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(b);
        }
    }
    std::string allBytes, allPairs, runOfLeads(64 << 20, '\x81');
    while (allBytes.size() < (64u << 20))
        allBytes += bytes;
    while (allPairs.size() < (64u << 20))
        allPairs += pairs;
    Row("encode every byte value", allBytes.size(), Run(BinHexTools::StrToUnicodeHex, allBytes));
    Row("encode every lead + byte", allPairs.size(), Run(BinHexTools::StrToUnicodeHex, allPairs));
    Row("the same by EncodeHex", allPairs.size(), Run(EncodeReplacing, allPairs));
    Row("encode 64 MB of lead bytes", runOfLeads.size(),
        Run(BinHexTools::StrToUnicodeHex, runOfLeads));
    Row("decode every byte value", allBytes.size(), Run(DecodeKept, allBytes));
    return 0;
}
