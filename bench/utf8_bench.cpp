// The library's UTF-8 forms, EncodeHex and DecodeHex with CodePage::Utf8 (strict, as gbhex in
// a UTF-8 terminal calls them), next to glibc iconv and ICU converting UTF-8 <-> UTF-16 with
// the same table-driven hex steps as conversion_bench's peers, on the four corpora in UTF-8
// at 8 MB. Every peer's output is checked against ours first. Each row runs the three in
// turns, nine times, whose order moves round every time; the medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Corpus.h"
#include "Peers.h"
#include "convert/BinHexTools.h"

namespace {

using BinHexTools::CodePage;

double MedianSeconds(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Runs each of the jobs `rounds` times, in turns that start one later each round.
std::vector<double> Interleaved(const std::vector<std::function<std::string()>>& jobs, int rounds) {
    std::vector<std::vector<double>> t(jobs.size());
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < jobs.size(); ++k) {
            const std::size_t j = (k + std::size_t(r)) % jobs.size();
            const auto t0 = std::chrono::steady_clock::now();
            const std::string out = jobs[j]();
            t[j].push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    std::vector<double> medians;
    for (auto& v : t)
        medians.push_back(MedianSeconds(v));
    return medians;
}

}  // namespace

int main() {
    peers::Iconv iconv("UTF-8");
    peers::Icu icu("UTF-8");
    std::printf("| direction | corpus | ours MB/s | x peers | iconv MB/s | ICU MB/s |\n");
    std::printf("|-----------|--------|----------:|--------:|-----------:|---------:|\n");
    for (const corpus::Kind kind :
         {corpus::Kind::Ascii, corpus::Kind::Chinese, corpus::Kind::Mixed, corpus::Kind::Real}) {
        const std::string gbk = corpus::Text(kind, std::size_t(8) << 20);
        if (gbk.empty()) continue;  // the real corpus is made when the benchmarks are built
        std::string hex, utf8;
        if (!BinHexTools::EncodeHex(gbk, CodePage::Gbk, hex).ok() ||
            !BinHexTools::DecodeHex(hex, CodePage::Utf8, utf8).ok()) {
            std::fprintf(stderr, "utf8_bench: %s does not convert\n", corpus::Name(kind));
            return 1;
        }
        const auto encodeOurs = [&] {
            std::string out;
            BinHexTools::EncodeHex(utf8, CodePage::Utf8, out);
            return out;
        };
        const auto decodeOurs = [&] {
            std::string out;
            BinHexTools::DecodeHex(hex, CodePage::Utf8, out);
            return out;
        };
        if (encodeOurs() != hex || iconv.Encode(utf8) != hex || icu.Encode(utf8) != hex ||
            decodeOurs() != utf8 || iconv.Decode(hex) != utf8 || icu.Decode(hex) != utf8) {
            std::fprintf(stderr, "utf8_bench: %s: the peers and ours disagree\n",
                         corpus::Name(kind));
            return 1;
        }
        const struct {
            const char* direction;
            std::vector<std::function<std::string()>> jobs;
            double bytes;
        } rows[] = {
            {"encode",
             {encodeOurs, [&] { return iconv.Encode(utf8); }, [&] { return icu.Encode(utf8); }},
             double(utf8.size())},
            {"decode",
             {decodeOurs, [&] { return iconv.Decode(hex); }, [&] { return icu.Decode(hex); }},
             double(hex.size())},
        };
        for (const auto& row : rows) {
            const std::vector<double> t = Interleaved(row.jobs, 9);
            const double ours = row.bytes / t[0] / 1e6, byIconv = row.bytes / t[1] / 1e6,
                         byIcu = row.bytes / t[2] / 1e6;
            std::printf("| %-9s | %-7s | %9.0f | %7.2f | %10.0f | %8.0f |\n", row.direction,
                        corpus::Name(kind), ours, ours / std::max(byIconv, byIcu), byIconv, byIcu);
        }
    }
}
