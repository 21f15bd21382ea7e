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
#include <string>
#include <vector>

#include "Corpus.h"
#include "CountingAllocator.h"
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
std::map<std::string, Row> gRowOf;

const std::size_t kSizes[] = {4 << 10, 256 << 10, 8 << 20};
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

// The same for a decoder that writes its result over its argument, as ours does: read the
// input once and write `size` bytes of it once.
std::string FloorInPlace(std::string input, std::size_t size) {
    benchmark::DoNotOptimize(std::memchr(input.data(), 1, input.size()));
    std::memset(input.data(), '0', size);
    input.resize(size);
    return input;
}

std::string BenchmarkName(const std::string& direction, Kind kind, std::size_t size,
                          const std::string& impl) {
    return direction + "/" + corpus::Name(kind) + "/" + SizeName(size) + "/" + impl;
}

// Times one call per iteration. The argument is a copy of the input made before the clock
// starts and passed as an rvalue: our decoder takes it over (as the window passes its hex),
// the encoder and the peers only read it. The result's destruction is timed.
void Register(const std::string& direction, Kind kind, std::size_t size, const std::string& impl,
              std::function<std::string(std::string)> run, const std::string& input) {
    const std::string name = BenchmarkName(direction, kind, size, impl);
    gRowOf[name] = {direction, corpus::Name(kind), size};
    benchmark::RegisterBenchmark(
        name.c_str(),
        [run, input](benchmark::State& state) {
            for (auto _ : state) {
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
            state.SetBytesProcessed(static_cast<long long>(state.iterations() * input.size()));
        })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}

void RegisterAll() {
    for (Kind kind : {Kind::Ascii, Kind::Chinese, Kind::Mixed}) {
        for (std::size_t size : kSizes) {
            const std::string text = corpus::Text(kind, size);
            // Every peer must give our result, or the race means nothing.
            const std::string expectedHex = BinHexTools::StrToUnicodeHex(text);
            // The hex of the same text, cut to the same size.
            std::string hex = expectedHex;
            hex.resize(size / 4 * 4);
            const std::string back = BinHexTools::UnicodeHexToStr(hex);
            if (gIconv.Encode(text) != expectedHex || gIcu.Encode(text) != expectedHex ||
                gIconv.Decode(hex) != back || gIcu.Decode(hex) != back ||
                (size < (1 << 20) && reference::StrToUnicodeHex(text) != expectedHex)) {
                std::fprintf(stderr, "a peer disagrees on %s %zu\n", corpus::Name(kind), size);
                std::exit(1);
            }
            Row encodeRow{"encode", corpus::Name(kind), size};
            Row decodeRow{"decode", corpus::Name(kind), size};
            gHeap[encodeRow] = HeapOverResult(BinHexTools::StrToUnicodeHex, text);
            gHeap[decodeRow] = HeapOverResult(BinHexTools::UnicodeHexToStr, hex);

            Register(
                "encode", kind, size, "ours",
                [](const std::string& s) { return BinHexTools::StrToUnicodeHex(s); }, text);
            Register(
                "encode", kind, size, "floor",
                [n = expectedHex.size()](const std::string& s) { return Floor(s, n); }, text);
            Register(
                "decode", kind, size, "floor",
                [n = back.size()](std::string s) { return FloorInPlace(std::move(s), n); }, hex);
            Register(
                "encode", kind, size, "iconv",
                [](const std::string& s) { return gIconv.Encode(s); }, text);
            Register(
                "encode", kind, size, "icu", [](const std::string& s) { return gIcu.Encode(s); },
                text);
            Register(
                "encode", kind, size, "literal",
                [](const std::string& s) { return reference::StrToUnicodeHex(s); }, text);
            Register(
                "decode", kind, size, "ours",
                [](std::string s) { return BinHexTools::UnicodeHexToStr(std::move(s)); }, hex);
            Register(
                "decode", kind, size, "iconv",
                [](const std::string& s) { return gIconv.Decode(s); }, hex);
            Register(
                "decode", kind, size, "icu", [](const std::string& s) { return gIcu.Decode(s); },
                hex);
            // Prepending per group is quadratic: 8 MB would take hours.
            if (size <= (256 << 10)) {
                Register(
                    "decode", kind, size, "literal",
                    [](const std::string& s) { return reference::UnicodeHexToStr(s); }, hex);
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
        "floor: reading the input once and writing the result once (encoding: a fresh\n"
        "string; decoding: over the input, as ours does).\n"
        "heap+ is the peak heap of one call beyond its result. 8MB/256KB is the time ratio\n"
        "(32x the input), ours and in brackets the floor's: where the floor's is far above 32,\n"
        "memory alone costs more per byte at 8 MB than at 256 KB, which the caches hold.\n\n");
    std::printf(
        "| direction | corpus  | size   |   ours MB/s | floor MB/s (x)   | iconv MB/s (x)   "
        "| ICU MB/s (x)     | literal MB/s (x)  | heap+ B | 8MB/256KB (floor) |\n");
    std::printf(
        "|-----------|---------|--------|------------:|------------------|------------------"
        "|------------------|-------------------|--------:|------------------:|\n");
    for (const char* direction : {"encode", "decode"}) {
        for (Kind kind : {Kind::Ascii, Kind::Chinese, Kind::Mixed}) {
            for (std::size_t size : kSizes) {
                const Row row{direction, corpus::Name(kind), size};
                auto& f = gFigures[row];
                // A run with --benchmark_filter prints the rows it measured.
                if (f["ours"].mbps == 0) continue;
                const double ours = f["ours"].mbps;
                auto peer = [&](const char* impl) {
                    char cell[32];
                    const auto it = f.find(impl);
                    if (it == f.end() || it->second.mbps == 0) {
                        const bool registered =
                            gRowOf.count(BenchmarkName(direction, kind, size, impl)) != 0;
                        return std::string(registered ? "not run" : "n/a (quadratic)");
                    }
                    std::snprintf(cell, sizeof cell, "%7.0f (%5.*fx)", it->second.mbps,
                                  ours < it->second.mbps ? 2 : 1, ours / it->second.mbps);
                    return std::string(cell);
                };
                std::string linear = "";
                const Row small{direction, corpus::Name(kind), kSizes[1]};
                auto& smallFigures = gFigures[small];
                if (size == kSizes[2] && smallFigures["ours"].seconds > 0) {
                    char cell[32];
                    std::snprintf(cell, sizeof cell, "%.1f (%.0f)",
                                  f["ours"].seconds / smallFigures["ours"].seconds,
                                  f["floor"].seconds / smallFigures["floor"].seconds);
                    linear = cell;
                }
                std::printf(
                    "| %-9s | %-7s | %-6s | %11.0f | %-16s | %-16s | %-16s | %-17s | %7lld | %17s "
                    "|\n",
                    direction, corpus::Name(kind), SizeName(size), ours, peer("floor").c_str(),
                    peer("iconv").c_str(), peer("icu").c_str(), peer("literal").c_str(), gHeap[row],
                    linear.c_str());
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
