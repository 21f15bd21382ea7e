// Ours against the library as a named commit has it (bench/build_baseline.sh), whole calls,
// in one process: each round times one pass over the inputs with each, in turns that swap
// their order every round, and a row gives the median of the rounds. On a shared machine
// whose speed drifts from one second to the next this tells differences of a few percent,
// which the interleaved repetitions of conversion_bench do not.
//
// Usage: main_ab [ROUNDS]. Both take the path they would take by default; BINHEX_ISA forces
// ours. Rows: each corpus at 4 KB, 256 KB and 8 MB; columns: ours over the commit for the
// window's two functions and the library's EncodeHex (replacing) and DecodeHex (strict),
// and ours in cycles of the time-stamp counter per character (a unit of UTF-16); and, in the
// last column, ours alone: DecodeHex over UnicodeHexToStr on the same hex, which should not
// lose to it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Baseline.h"
#include "Corpus.h"
#include "Cycles.h"
#include "convert/BinHexTools.h"
#include "convert/GbkHex.h"

namespace {

using corpus::Kind;
using Call = std::function<std::string(const std::string&)>;

// One text of 8 MB; otherwise slices from all over a longer text: at least 16, and at 4 KB
// 256 (1 MB in all), so that the branch predictor cannot learn them.
std::vector<std::string> Inputs(Kind kind, std::size_t size) {
    if (size > (1u << 20)) return {corpus::Text(kind, size)};
    const std::size_t count = std::max<std::size_t>(16, (1u << 20) / size);
    const std::string whole = corpus::Text(kind, std::max(32 * size, 2 * count * size));
    if (whole.empty()) return {};
    return corpus::Slices(whole, size, count);
}

// Seconds of one pass over the inputs with a call.
double Pass(const std::vector<std::string>& inputs, const Call& call) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& input : inputs) {
        const std::string out = call(input);
        asm volatile("" : : "r"(out.data()) : "memory");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
    double ratio;          // ours over the commit
    double cyclesPerUnit;  // ours
};

// The medians of alternating rounds.
Figures Race(const std::vector<std::string>& inputs, std::size_t units, int rounds,
             const Call& main, const Call& ours) {
    std::vector<double> seconds[2];
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int variant = (round & 1) ? 1 - turn : turn;
            seconds[variant].push_back(Pass(inputs, variant ? ours : main));
        }
    }
    for (auto& s : seconds)
        std::sort(s.begin(), s.end());
    const double mine = seconds[1][rounds / 2];
    return {seconds[0][rounds / 2] / mine, mine * cycles::PerSecond() / double(units)};
}

std::string EncodeHexOurs(const std::string& text) {
    std::string out;
    BinHexTools::EncodeHex(text, BinHexTools::CodePage::Gbk, out,
                           BinHexTools::Unconvertible::Replace);
    return out;
}

std::string DecodeHexOurs(const std::string& hex) {
    std::string out;
    if (!BinHexTools::DecodeHex(hex, BinHexTools::CodePage::Gbk, out).ok()) out.clear();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    namespace gbk = BinHexTools::gbk;
    std::printf(
        "ours (path %s) over %.12s, whole calls, median of %d alternating rounds;\n"
        "c/u: ours in time-stamp cycles per UTF-16 unit (%.2f GHz)\n\n",
        gbk::NameOf(gbk::BestPath()), baseline::Commit(), rounds, cycles::PerSecond() / 1e9);
    std::printf(
        "| corpus   | size   | StrToUnicodeHex | c/u  | UnicodeHexToStr | c/u  "
        "| EncodeHex       | c/u  | DecodeHex       | c/u  | DecodeHex / window |\n"
        "|----------|--------|----------------:|-----:|----------------:|-----:"
        "|----------------:|-----:|----------------:|-----:|-------------------:|\n");
    for (Kind kind : {Kind::Ascii, Kind::Chinese, Kind::Mixed, Kind::Real, Kind::Fortunes}) {
        for (std::size_t size :
             {std::size_t(4) << 10, std::size_t(256) << 10, std::size_t(8) << 20}) {
            const std::vector<std::string> texts = Inputs(kind, size);
            if (texts.empty() || texts.front().empty()) break;
            std::vector<std::string> hexes;
            std::size_t units = 0;
            for (const std::string& text : texts) {
                hexes.push_back(BinHexTools::StrToUnicodeHex(text));
                const std::string& hex = hexes.back();
                units += hex.size() / 4;
                // Both must give the same, or the race means nothing.
                if (baseline::StrToUnicodeHex(text) != hex || EncodeHexOurs(text) != hex ||
                    baseline::EncodeHex(text) != hex ||
                    baseline::UnicodeHexToStr(hex) != BinHexTools::UnicodeHexToStr(hex) ||
                    baseline::DecodeHex(hex) != DecodeHexOurs(hex)) {
                    std::fprintf(stderr, "the commit disagrees on %s\n", corpus::Name(kind));
                    return 1;
                }
            }
            const int n = size > (1u << 20) ? std::max(1, rounds / 2) : rounds;
            const Call toHexMain = [](const std::string& s) {
                return baseline::StrToUnicodeHex(s);
            };
            const Call toHexOurs = [](const std::string& s) {
                return BinHexTools::StrToUnicodeHex(s);
            };
            const Call toStrMain = [](const std::string& s) {
                return baseline::UnicodeHexToStr(s);
            };
            const Call toStrOurs = [](const std::string& s) {
                return BinHexTools::UnicodeHexToStr(s);
            };
            const Figures figures[] = {
                Race(texts, units, n, toHexMain, toHexOurs),
                Race(hexes, units, n, toStrMain, toStrOurs),
                Race(texts, units, n, baseline::EncodeHex, EncodeHexOurs),
                Race(hexes, units, n, baseline::DecodeHex, DecodeHexOurs),
            };
            const Figures libraryOverWindow = Race(hexes, units, n, toStrOurs, DecodeHexOurs);
            std::printf("| %-8s | %-6s |", corpus::Name(kind),
                        size >= (1u << 20)     ? "8 MB"
                        : size >= (256u << 10) ? "256 KB"
                                               : "4 KB");
            for (const Figures& f : figures)
                std::printf(" %15.2f | %4.2f |", f.ratio, f.cyclesPerUnit);
            std::printf(" %18.2f |\n", libraryOverWindow.ratio);
            std::fflush(stdout);
        }
    }
}
