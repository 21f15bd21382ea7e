// The kernels as main had them before the one-pass block kernels, kept to measure against
// in the same run (conversion_bench's "main" column). Not part of the library.
#include "GbkHex.h"

#include "GbkKernels.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace BinHexTools::gbk_main {
namespace {

struct PairHexTable {
    std::uint32_t digits[kPairIndex + 1] = {};
    PairHexTable() {
        for (unsigned lead = cp936::kFirstLead; lead <= cp936::kLastLead; ++lead) {
            for (unsigned trail = 0; trail < 256; ++trail) {
                const char16_t unit = cp936::PairToUnit(lead, trail);
                digits[PairIndex(lead, trail)] = unit == 0 ? 0 : HexDigitsOf(unit);
            }
        }
    }
};

struct UnitBytesTable {
    std::uint16_t bytes[0x10000] = {};
    UnitBytesTable() {
        for (unsigned unit = 0; unit < 0x10000; ++unit)
            bytes[unit] = __builtin_bswap16(cp936::kUnitToBytes[unit]);
    }
};

}  // namespace

const std::uint32_t* PairHex() {
    static const PairHexTable table;
    return table.digits;
}

const std::uint16_t* UnitBytesLeadFirst() {
    static const UnitBytesTable table;
    return table.bytes;
}

// Reserves the result at its exact size. A large result lives in pages of its own that
// are new on every call; asking for huge pages there turns thousands of page faults into
// a few, which is most of the cost of a large call.
void ReserveExactly(std::string& out, std::size_t size) {
    out.reserve(size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    if (size >= 2 * kHuge) {
        const auto first = reinterpret_cast<std::uintptr_t>(out.data());
        const auto last = first + size;
        const auto begin = (first + kHuge - 1) & ~(kHuge - 1);
        const auto end = last & ~(kHuge - 1);
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
        // The two ends, up to 2 MB together, fall in huge pages that the mapping only partly
        // covers, so they get small ones: in new memory, one call each maps them instead of
        // a fault per page (5% off a 32 MB result). Memory reused from the heap is mapped
        // already, and walking its pages again would only cost, so the last page decides.
        constexpr std::uintptr_t kPage = 4096;
        unsigned char lastMapped = 1;
        if (end > begin &&
            mincore(reinterpret_cast<void*>((last - 1) & ~(kPage - 1)), kPage, &lastMapped) == 0 &&
            (lastMapped & 1) == 0) {
            const auto headPage = first & ~(kPage - 1);
            madvise(reinterpret_cast<void*>(headPage), begin - headPage, MADV_POPULATE_WRITE);
            madvise(reinterpret_cast<void*>(end), last - end, MADV_POPULATE_WRITE);
        }
#endif
    }
#endif
}

Path BestPath() {
#if defined(__x86_64__)
    static const bool avx2 = avx2::Supported();
    if (avx2) return Path::Avx2;
#endif
#if defined(__SSE2__)
    return Path::Sse2;
#else
    return Path::Scalar;
#endif
}

bool Available(Path path) {
    switch (path) {
        case Path::Scalar:
            return true;
        case Path::Sse2:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case Path::Avx2:
#if defined(__x86_64__)
            return avx2::Supported();
#else
            return false;
#endif
    }
    return false;
}

std::size_t CountUnits(const char* text, std::size_t n, Path path) {
    const auto* p = reinterpret_cast<const Byte*>(text);
    const Byte* end = p + n;
#if defined(__x86_64__)
    if (path == Path::Avx2) return avx2::CountUnits(p, end);
#endif
#if defined(__SSE2__)
    if (path == Path::Sse2) return CountUnitsBlocks<Masks16>(p, end);
#endif
    (void)path;
    return CountUnitsScalar(p, TextEnd(p, end));
}

std::string Encode(const char* text, std::size_t n, Path path) {
    const auto* p = reinterpret_cast<const Byte*>(text);
    const Byte* end = p + n;
    std::string out;
    // A short text's hex fits the stage whole (at most four characters a byte), and its one
    // flush allocates the result at its exact size: no count needed.
    if (n <= kStage / 4) {
        end = TextEnd(p, end);
#if defined(__SSE2__)
        if (path == Path::Sse2 || path == Path::Avx2) {
            EncodeSse2(p, end, out);
            return out;
        }
#endif
        EncodeScalar(p, end, out);
        return out;
    }
    // Counting finds the text's end too.
#if defined(__x86_64__)
    if (path == Path::Avx2) {
        ReserveExactly(out, 4 * avx2::CountUnits(p, end));
        EncodeSse2(p, end, out);
        return out;
    }
#endif
#if defined(__SSE2__)
    if (path == Path::Sse2) {
        ReserveExactly(out, 4 * CountUnitsBlocks<Masks16>(p, end));
        EncodeSse2(p, end, out);
        return out;
    }
#endif
    (void)path;
    end = TextEnd(p, end);
    ReserveExactly(out, 4 * CountUnitsScalar(p, end));
    EncodeScalar(p, end, out);
    return out;
}

void AppendHex(const char* text, std::size_t n, Path path, std::string& out) {
    const auto* p = reinterpret_cast<const Byte*>(text);
#if defined(__SSE2__)
    if (path == Path::Sse2 || path == Path::Avx2) {
        EncodeSse2(p, p + n, out);
        return;
    }
#endif
    (void)path;
    EncodeScalar(p, p + n, out);
}

std::size_t DecodeInPlace(char* hex, std::size_t n, Path path) {
    const auto* first = reinterpret_cast<const Byte*>(hex) + n % 4;
    const auto* end = reinterpret_cast<const Byte*>(hex) + n;
    char* o = hex;
#if defined(__x86_64__)
    if (path == Path::Avx2) return static_cast<std::size_t>(avx2::Decode(first, end, o) - hex);
#endif
#if defined(__SSE2__)
    if (path == Path::Sse2)
        return static_cast<std::size_t>(DecodeBlocks<NoWider>(first, end, o) - hex);
#endif
    (void)path;
    return static_cast<std::size_t>(DecodeScalar(first, end, o) - hex);
}

std::string Decode(std::string hex, Path path) {
    hex.resize(DecodeInPlace(hex.data(), hex.size(), path));
    return hex;
}

}  // namespace BinHexTools::gbk_main
