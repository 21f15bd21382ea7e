// Ours against main's kernels (bench/main_kernels), whole calls, in one process: each round
// times one pass over the inputs with each, in turns that swap their order every round, and
// a row gives the median of the rounds. On a shared machine whose speed drifts from one
// second to the next this tells differences of a few percent, which the interleaved
// repetitions of conversion_bench do not.
//
// Usage: main_ab [ROUNDS [PATH]], PATH one of scalar, sse2, ssse3 and avx2, by default the
// best this machine runs; main's kernels run the same path, or SSE2 for SSSE3, which they
// did not have. Rows: each corpus at 4 KB, 256 KB and 8 MB.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Corpus.h"
#include "convert/GbkHex.h"
#include "main_kernels/GbkHex.h"

namespace {

namespace gbk = BinHexTools::gbk;
namespace gbk_main = BinHexTools::gbk_main;
using corpus::Kind;

// One text of 8 MB; otherwise slices from all over a longer text: at least 16, and at 4 KB
// 256 (1 MB in all), so that the branch predictor cannot learn them.
std::vector<std::string> Inputs(Kind kind, std::size_t size) {
    if (size > (1u << 20)) return {corpus::Text(kind, size)};
    const std::size_t count = std::max<std::size_t>(16, (1u << 20) / size);
    const std::string whole = corpus::Text(kind, std::max(32 * size, 2 * count * size));
    if (whole.empty()) return {};
    return corpus::Slices(whole, size, count);
}

// Seconds of one pass over the inputs with variant 0 (main) or 1 (ours). Each call gets its
// own copy of its input, made before the clock starts, as the decoders take theirs over.
template <class Call>
double Pass(const std::vector<std::string>& inputs, int variant, Call call) {
    std::vector<std::string> arguments = inputs;
    const auto start = std::chrono::steady_clock::now();
    for (std::string& argument : arguments) {
        const std::string out = call(variant, std::move(argument));
        asm volatile("" : : "r"(out.data()) : "memory");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ours over main: how many times faster ours is, the median of the rounds.
template <class Call>
double Ratio(const std::vector<std::string>& inputs, int rounds, Call call) {
    std::vector<double> seconds[2];
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int variant = (round & 1) ? 1 - turn : turn;
            seconds[variant].push_back(Pass(inputs, variant, call));
        }
    }
    for (auto& s : seconds)
        std::sort(s.begin(), s.end());
    return seconds[0][rounds / 2] / seconds[1][rounds / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    const std::string name = argc > 2 ? argv[2] : "";
    const gbk::Path path = name == "scalar"  ? gbk::Path::Scalar
                           : name == "sse2"  ? gbk::Path::Sse2
                           : name == "ssse3" ? gbk::Path::Ssse3
                           : name == "avx2"  ? gbk::Path::Avx2
                                             : gbk::BestPath();
    if (!gbk::Available(path)) {
        std::fprintf(stderr, "this machine does not run the path %s\n", name.c_str());
        return 1;
    }
    const gbk_main::Path mainPath = path == gbk::Path::Scalar ? gbk_main::Path::Scalar
                                    : path == gbk::Path::Avx2 ? gbk_main::Path::Avx2
                                                              : gbk_main::Path::Sse2;
    std::printf("ours over main's kernels, whole calls, median of %d alternating rounds\n\n",
                rounds);
    std::printf("| corpus  | size   | encode | decode |\n|---------|--------|-------:|-------:|\n");
    for (Kind kind : {Kind::Ascii, Kind::Chinese, Kind::Mixed, Kind::Real}) {
        for (std::size_t size :
             {std::size_t(4) << 10, std::size_t(256) << 10, std::size_t(8) << 20}) {
            const std::vector<std::string> texts = Inputs(kind, size);
            if (texts.empty() || texts.front().empty()) break;
            std::vector<std::string> hexes;
            for (const std::string& text : texts) {
                hexes.push_back(gbk::Encode(text.data(), text.size(), path));
                const std::string other = gbk_main::Encode(text.data(), text.size(), mainPath);
                if (other != hexes.back() ||
                    gbk::Decode(other, path) != gbk_main::Decode(other, mainPath)) {
                    std::fprintf(stderr, "main's kernels disagree on %s\n", corpus::Name(kind));
                    return 1;
                }
            }
            const int n = size > (1u << 20) ? std::max(1, rounds / 2) : rounds;
            const double encode = Ratio(texts, n, [&](int variant, std::string&& text) {
                return variant ? gbk::Encode(text.data(), text.size(), path)
                               : gbk_main::Encode(text.data(), text.size(), mainPath);
            });
            const double decode = Ratio(hexes, n, [&](int variant, std::string&& hex) {
                return variant ? gbk::Decode(std::move(hex), path)
                               : gbk_main::Decode(std::move(hex), mainPath);
            });
            std::printf("| %-7s | %-6s | %6.2f | %6.2f |\n", corpus::Name(kind),
                        size >= (1u << 20)     ? "8 MB"
                        : size >= (256u << 10) ? "256 KB"
                                               : "4 KB",
                        encode, decode);
            std::fflush(stdout);
        }
    }
}
