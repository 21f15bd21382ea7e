// Throughput of the two conversions next to glibc iconv, ICU and the step-by-step reference,
// on ASCII, Chinese and mixed text at three sizes, with the peak heap of each of ours.
// Prints Google Benchmark's lines, then one summary table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Baseline.h"
#include "Corpus.h"
#include "CountingAllocator.h"
#include "Cycles.h"
#include "Peers.h"
#include "convert/BinHexTools.h"
#include "convert/GbkHex.h"
#include "tests/Reference.h"

namespace {

// Heap held at the peak of one call beyond what it had before and beyond its result. The
// argument is copied before, as the caller's; a result written in the argument's own buffer
// (as decoding is) took no heap of its own.
template <class Convert>
long long HeapOverResult(Convert convert, const std::string& input) {
    std::string argument = input;
    const char* const argumentBuffer = argument.data();
    const long long before = heap::Live();
    heap::ResetPeak();
    const std::string result = convert(std::move(argument));
    return heap::Peak() - before - heap::OwnBuffer(result, argumentBuffer);
}

using corpus::Kind;

// The library's one-call forms give what the window's functions give on the corpora: the
// text's hex (replacing, as the window does), and strictly, the hex's text.
bool LibraryAgrees(const std::string& text, const std::string& textHex, const std::string& hex,
                   const std::string& hexText) {
    std::string encoded, decoded;
    BinHexTools::EncodeHex(text, BinHexTools::CodePage::Gbk, encoded,
                           BinHexTools::Unconvertible::Replace);
    return encoded == textHex &&
           BinHexTools::DecodeHex(hex, BinHexTools::CodePage::Gbk, decoded).ok() &&
           decoded == hexText;
}

struct Row {
    std::string direction, corpus;
    std::size_t size;
    bool operator<(const Row& o) const {
        return std::tie(direction, corpus, size) < std::tie(o.direction, o.corpus, o.size);
    }
};
struct Figure {
    double mbps = 0;
    double seconds = 0;
};
std::map<Row, std::map<std::string, Figure>> gFigures;
std::map<Row, long long> gHeap;
std::map<Row, std::size_t> gUnits;  // UTF-16 units of a row's (first) input
std::map<std::string, Row> gRowOf;

const std::size_t kSizes[] = {4 << 10, 256 << 10, 8 << 20};
const Kind kKinds[] = {Kind::Ascii, Kind::Chinese, Kind::Mixed, Kind::Real, Kind::Fortunes};
const char* SizeName(std::size_t size) {
    return size == (4 << 10) ? "4 KB" : size == (256 << 10) ? "256 KB" : "8 MB";
}

peers::Iconv gIconv;
peers::Icu gIcu;

// The least any encoder returning a fresh std::string of `size` bytes can do: read the
// input once, allocate the string and write each byte once, with the same huge-page advice
// as ours.
std::string Floor(const std::string& input, std::size_t size) {
    benchmark::DoNotOptimize(std::memchr(input.data(), 1, input.size()));  // no 01 in the corpora
    std::string out;
    BinHexTools::gbk::ReserveExactly(out, size);
    out.resize(size, '0');
    return out;
}

std::string BenchmarkName(const std::string& direction, Kind kind, std::size_t size,
                          const std::string& impl) {
    return direction + "/" + corpus::Name(kind) + "/" + SizeName(size) + "/" + impl;
}

// Times one call per iteration, each call on the next of the inputs in turn, so that at
// 256 KB no call sees the text the call before saw and the branch predictor cannot learn
// it. The argument is a copy of the input made before the clock starts and passed as an
// rvalue: our decoder takes it over (as the window passes its hex), the encoder and the
// peers only read it. The result's destruction is timed.
void Register(const std::string& direction, Kind kind, std::size_t size, const std::string& impl,
              std::function<std::string(std::string)> run,
              std::shared_ptr<const std::vector<std::string>> inputs) {
    const std::string name = BenchmarkName(direction, kind, size, impl);
    gRowOf[name] = {direction, corpus::Name(kind), size};
    benchmark::RegisterBenchmark(
        name.c_str(),
        [run, inputs](benchmark::State& state) {
            std::size_t next = 0, bytes = 0;
            for (auto _ : state) {
                const std::string& input = (*inputs)[next];
                next = (next + 1) % inputs->size();
                bytes += input.size();
                std::string argument = input;
                const auto start = std::chrono::steady_clock::now();
                {
                    const std::string out = run(std::move(argument));
                    benchmark::DoNotOptimize(out.data());
                }
                state.SetIterationTime(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                        .count());
            }
            state.SetBytesProcessed(static_cast<long long>(bytes));
        })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}

// The inputs of a row: at 256 KB, slices from all over a text 32 times as long, each cut
// at a character (or, for hex, a group) boundary; otherwise the one text.
constexpr std::size_t kSlices = 16;
struct Inputs {
    std::shared_ptr<std::vector<std::string>> texts = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::vector<std::string>> hexes = std::make_shared<std::vector<std::string>>();
};
Inputs MakeInputs(Kind kind, std::size_t size) {
    Inputs inputs;
    if (size != kSizes[1]) {
        const std::string text = corpus::Text(kind, size);
        if (text.empty()) return inputs;
        std::string hex = BinHexTools::StrToUnicodeHex(text);
        hex.resize(size / 4 * 4);  // the hex of the same text, cut to the same size
        inputs.texts->push_back(text);
        inputs.hexes->push_back(hex);
        return inputs;
    }
    const std::string whole = corpus::Text(kind, 32 * size);
    if (whole.empty()) return inputs;
    const std::string wholeHex = BinHexTools::StrToUnicodeHex(whole);
    *inputs.texts = corpus::Slices(whole, size, kSlices);
    for (std::size_t i = 0; i < kSlices; ++i) {
        const std::size_t at = (i * (wholeHex.size() - 2 * size) / kSlices) / 4 * 4;
        inputs.hexes->push_back(wholeHex.substr(at, size / 4 * 4));
    }
    return inputs;
}

void RegisterAll() {
    for (Kind kind : kKinds) {
        for (std::size_t size : kSizes) {
            const Inputs inputs = MakeInputs(kind, size);
            if (inputs.texts->empty()) {
                std::fprintf(stderr, "no %s text: its rows are left out\n", corpus::Name(kind));
                break;
            }
            for (std::size_t i = 0; i < inputs.texts->size(); ++i) {
                const std::string& text = (*inputs.texts)[i];
                const std::string& hex = (*inputs.hexes)[i];
                // Every peer, and the named commit, must give our result, or the race means
                // nothing.
                const std::string expectedHex = BinHexTools::StrToUnicodeHex(text);
                const std::string back = BinHexTools::UnicodeHexToStr(hex);
                const bool agree =
                    gIconv.Encode(text) == expectedHex && gIcu.Encode(text) == expectedHex &&
                    baseline::StrToUnicodeHex(text) == expectedHex && gIconv.Decode(hex) == back &&
                    gIcu.Decode(hex) == back && LibraryAgrees(text, expectedHex, hex, back) &&
                    baseline::UnicodeHexToStr(hex) == back &&
                    (i > 0 || size > (1 << 20) || reference::StrToUnicodeHex(text) == expectedHex);
                if (!agree) {
                    std::fprintf(stderr, "a peer disagrees on %s %zu\n", corpus::Name(kind), size);
                    std::exit(1);
                }
            }
            const std::string& text = inputs.texts->front();
            const std::string& hex = inputs.hexes->front();
            Row encodeRow{"encode", corpus::Name(kind), size};
            Row decodeRow{"decode", corpus::Name(kind), size};
            gHeap[encodeRow] = HeapOverResult(BinHexTools::StrToUnicodeHex, text);
            gHeap[decodeRow] = HeapOverResult(
                [](const std::string& s) { return BinHexTools::UnicodeHexToStr(s); }, hex);
            const std::size_t hexSize = BinHexTools::StrToUnicodeHex(text).size();
            const std::size_t backSize = BinHexTools::UnicodeHexToStr(hex).size();
            gUnits[encodeRow] = hexSize / 4;
            gUnits[decodeRow] = hex.size() / 4;
            const auto texts = inputs.texts, hexes = inputs.hexes;

            Register(
                "encode", kind, size, "ours",
                [](const std::string& s) { return BinHexTools::StrToUnicodeHex(s); }, texts);
            Register(
                "encode", kind, size, "main",
                [](const std::string& s) { return baseline::StrToUnicodeHex(s); }, texts);
            // The floor of a row of slices is measured on the first, as its sizes differ.
            Register(
                "encode", kind, size, "floor",
                [hexSize](const std::string& s) { return Floor(s, hexSize); },
                std::make_shared<std::vector<std::string>>(1, text));
            Register(
                "decode", kind, size, "floor",
                [backSize](const std::string& s) { return Floor(s, backSize); },
                std::make_shared<std::vector<std::string>>(1, hex));
            Register(
                "encode", kind, size, "library",
                [](const std::string& s) {
                    std::string out;
                    BinHexTools::EncodeHex(s, BinHexTools::CodePage::Gbk, out,
                                           BinHexTools::Unconvertible::Replace);
                    return out;
                },
                texts);
            Register(
                "decode", kind, size, "library",
                [](const std::string& s) {
                    std::string out;
                    BinHexTools::DecodeHex(s, BinHexTools::CodePage::Gbk, out);
                    return out;
                },
                hexes);
            Register(
                "encode", kind, size, "iconv",
                [](const std::string& s) { return gIconv.Encode(s); }, texts);
            Register(
                "encode", kind, size, "icu", [](const std::string& s) { return gIcu.Encode(s); },
                texts);
            Register(
                "encode", kind, size, "literal",
                [](const std::string& s) { return reference::StrToUnicodeHex(s); }, texts);
            // The hex kept by the caller, as the peers get it, and handed over (moved).
            Register(
                "decode", kind, size, "ours",
                [](const std::string& s) { return BinHexTools::UnicodeHexToStr(s); }, hexes);
            Register(
                "decode", kind, size, "moved",
                [](std::string s) { return BinHexTools::UnicodeHexToStr(std::move(s)); }, hexes);
            Register(
                "decode", kind, size, "main",
                [](const std::string& s) { return baseline::UnicodeHexToStr(s); }, hexes);
            Register(
                "decode", kind, size, "iconv",
                [](const std::string& s) { return gIconv.Decode(s); }, hexes);
            Register(
                "decode", kind, size, "icu", [](const std::string& s) { return gIcu.Decode(s); },
                hexes);
            // Prepending per group is quadratic: 8 MB would take hours.
            if (size <= (256 << 10)) {
                Register(
                    "decode", kind, size, "literal",
                    [](const std::string& s) { return reference::UnicodeHexToStr(s); }, hexes);
            }
        }
    }
}

class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions (interleaved, so that a minute in which the machine runs
            // slower moves no ratio) the median stands for the row; without, the one run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single) continue;
            std::string name = run.run_name.str();
            const std::string manual = "/manual_time";
            if (name.ends_with(manual)) name.resize(name.size() - manual.size());
            const auto at = name.rfind('/');
            const auto row = gRowOf.find(name);
            if (row == gRowOf.end() || run.iterations == 0) continue;
            Figure& f = gFigures[row->second][name.substr(at + 1)];
            f.seconds = run.GetAdjustedRealTime() * 1e-6;  // microseconds
            const auto bps = run.counters.find("bytes_per_second");
            if (bps != run.counters.end()) f.mbps = bps->second.value / 1e6;
        }
    }
};

std::string CpuName() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    }
    return "unknown CPU";
}

void PrintSummary() {
    std::printf("\nCPU: %s\n", CpuName().c_str());
    std::printf(
        "MB/s of input, the median of the repetitions; (x) is how many times faster ours is.\n"
        "c/u: ours in time-stamp cycles (%.2f GHz) per UTF-16 unit. peers: the faster of\n"
        "iconv and ICU, each with a table-driven hex step. main: the library as commit %.12s\n"
        "has it (bench/build_baseline.sh). At 256 KB each call takes the next\n"
        "of %zu slices. Decoding takes hex that the caller keeps, as the peers do; moved is\n"
        "ours given the hex to write over. library: EncodeHex (replacing) and DecodeHex\n"
        "(strict) with code page 936. floor: reading the input once and writing the\n"
        "result once into a fresh string. heap+ is the peak heap of one call beyond its\n"
        "result. 8MB/256KB is the time ratio (32x the input), ours and in brackets the\n"
        "floor's.\n\n",
        cycles::PerSecond() / 1e9, baseline::Commit(), kSlices);
    std::printf(
        "| direction | corpus   | size   | ours MB/s | c/u   | x peers | x main | iconv MB/s "
        "| ICU MB/s | main MB/s | floor MB/s (x)   | literal MB/s (x)  | heap+ B "
        "| 8MB/256KB (floor) | moved MB/s | library MB/s | library x peers |\n");
    std::printf(
        "|-----------|----------|--------|----------:|------:|--------:|-------:|-----------:"
        "|---------:|----------:|------------------|-------------------|--------:"
        "|------------------:|-----------:|-------------:|----------------:|\n");
    for (const char* direction : {"encode", "decode"}) {
        for (Kind kind : kKinds) {
            for (std::size_t size : kSizes) {
                const Row row{direction, corpus::Name(kind), size};
                auto& f = gFigures[row];
                // A run with --benchmark_filter prints the rows it measured.
                if (f["ours"].mbps == 0) continue;
                const double ours = f["ours"].mbps;
                auto mbps = [&](const char* impl) {
                    const auto it = f.find(impl);
                    return it == f.end() ? 0.0 : it->second.mbps;
                };
                auto ratio = [&](double other) {
                    char cell[16];
                    if (other == 0) return std::string("-");
                    std::snprintf(cell, sizeof cell, "%.2f", ours / other);
                    return std::string(cell);
                };
                auto peer = [&](const char* impl) {
                    char cell[32];
                    if (mbps(impl) == 0) {
                        const bool registered =
                            gRowOf.count(BenchmarkName(direction, kind, size, impl)) != 0;
                        return std::string(registered ? "not run" : "n/a (quadratic)");
                    }
                    std::snprintf(cell, sizeof cell, "%7.0f (%5.*fx)", mbps(impl),
                                  ours < mbps(impl) ? 2 : 1, ours / mbps(impl));
                    return std::string(cell);
                };
                const double fasterPeer = std::max(mbps("iconv"), mbps("icu"));
                char moved[16] = "-";
                if (mbps("moved") > 0) std::snprintf(moved, sizeof moved, "%.0f", mbps("moved"));
                std::string linear = "";
                const Row small{direction, corpus::Name(kind), kSizes[1]};
                auto& smallFigures = gFigures[small];
                if (size == kSizes[2] && smallFigures["ours"].seconds > 0) {
                    // Per byte, since a row of slices may not be exactly its size.
                    char cell[32];
                    std::snprintf(cell, sizeof cell, "%.1f (%.0f)",
                                  32 * smallFigures["ours"].mbps / f["ours"].mbps,
                                  f["floor"].seconds / smallFigures["floor"].seconds);
                    linear = cell;
                }
                const double cyclesPerUnit = f["ours"].seconds * cycles::PerSecond() /
                                             double(std::max<std::size_t>(1, gUnits[row]));
                char library[16] = "-";
                if (fasterPeer > 0)
                    std::snprintf(library, sizeof library, "%.2f", mbps("library") / fasterPeer);
                std::printf(
                    "| %-9s | %-8s | %-6s | %9.0f | %5.2f | %7s | %6s | %10.0f | %8.0f | %9.0f "
                    "| %-16s | %-17s | %7lld | %17s | %10s | %12.0f | %15s |\n",
                    direction, corpus::Name(kind), SizeName(size), ours, cyclesPerUnit,
                    ratio(fasterPeer).c_str(), ratio(mbps("main")).c_str(), mbps("iconv"),
                    mbps("icu"), mbps("main"), peer("floor").c_str(), peer("literal").c_str(),
                    gHeap[row], linear.c_str(), moved, mbps("library"), library);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary();
    benchmark::Shutdown();
    return 0;
}
