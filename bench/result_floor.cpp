// The least time any conversion returning a fresh std::string of the result's size can
// take on this machine: reading the input once, allocating that string and writing each
// byte once (with the same huge-page advice as ours), next to our call on the same 8 MB
// inputs, interleaved, median of 15. Where our call is close to its floor, a faster
// conversion loop cannot help.
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Corpus.h"
#include "convert/BinHexTools.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The input read once, and a fresh string of `size` bytes, each written once.
double Floor(const std::string& input, std::size_t size) {
    const auto start = std::chrono::steady_clock::now();
    {
        // No byte 01 is in the corpora, so this reads every byte.
        asm volatile("" ::"r"(std::memchr(input.data(), 1, input.size())) : "memory");
        std::string out;
        out.reserve(size);
        constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
        const auto begin =
            (reinterpret_cast<std::uintptr_t>(out.data()) + kHuge - 1) & ~(kHuge - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(out.data()) + size) & ~(kHuge - 1);
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
        out.resize(size, '0');
        asm volatile("" ::"r"(out.data()) : "memory");
    }
    return Seconds(start);
}

double Ours(std::string (*convert)(std::string), const std::string& input) {
    std::string argument = input;
    const auto start = std::chrono::steady_clock::now();
    {
        const std::string out = convert(std::move(argument));
        asm volatile("" ::"r"(out.data()) : "memory");
    }
    return Seconds(start);
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void Row(const char* direction, corpus::Kind kind, std::string (*convert)(std::string),
         const std::string& input) {
    const std::size_t size = convert(input).size();
    std::vector<double> floor, ours;
    for (int i = 0; i < 15; ++i) {
        floor.push_back(Floor(input, size));
        ours.push_back(Ours(convert, input));
    }
    const double mb = input.size() / 1e6;
    std::printf("| %-9s | %-7s | %8.1f | %8.2f | %5.0f | %7.2f | %5.0f | %9.1fx |\n", direction,
                corpus::Name(kind), size / 1048576.0, Median(floor) * 1e3, mb / Median(floor),
                Median(ours) * 1e3, mb / Median(ours), Median(ours) / Median(floor));
}

}  // namespace

int main() {
    std::printf(
        "| direction | corpus  | out (MB) | floor ms |  MB/s | ours ms |  MB/s | ours/floor |\n"
        "|-----------|---------|---------:|---------:|------:|--------:|------:|-----------:|\n");
    for (corpus::Kind kind : {corpus::Kind::Ascii, corpus::Kind::Chinese, corpus::Kind::Mixed}) {
        const std::string text = corpus::Text(kind, 8 << 20);
        std::string hex = BinHexTools::StrToUnicodeHex(text);
        hex.resize((8 << 20) / 4 * 4);
        Row("encode", kind, BinHexTools::StrToUnicodeHex, text);
        Row("decode", kind, BinHexTools::UnicodeHexToStr, hex);
    }
    return 0;
}
