#include "GbkHex.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "GbkKernels.h"
#include "GbkScalar.h"
#include "platform/codepage/NarrowText.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace BinHexTools::gbk {

const Kernels kScalarKernels = {
    .countText =
        [](const Byte* p, const Byte*& end) {
            end = platform::TextEnd(p, end);
            return CountUnitsScalar(p, end);
        },
    .countAll = CountUnitsScalar,
    .encode = [](const Byte* p, const Byte* end, char* o,
                 const char*) { return EncodeScalar(p, end, o); },
    .decode = DecodeScalar,
    .decodeExact = DecodeExactInChunks<ExactGroupsScalar, DecodeScalar>,
    .countToLoneLead =
        [](const Byte* p, const Byte*& end) {
            end = FirstLoneLeadScalar(p, end);
            return CountUnitsScalar(p, end);
        },
    .encodeToLoneLead =
        [](const Byte*& p, const Byte* end, char* o, const char*) {
            const Byte* const stop = FirstLoneLeadScalar(p, end);
            o = EncodeScalar(p, stop, o);
            p = stop;
            return o;
        },
    .decodeUtf8 = DecodeUtf8Scalar,
    .encodeUtf8 = EncodeUtf8Scalar,
};

#define BINHEX_KERNEL_PATH(id, name, target) extern const Kernels k##id##Kernels;
#include "KernelPaths.inc"
#undef BINHEX_KERNEL_PATH

namespace {

// A path: its name, its compiler target (features joined by commas, as GCC's target
// attribute takes them) and its kernels.
struct PathEntry {
    std::string_view name;
    std::string_view target;
    const Kernels* kernels;
};

constexpr PathEntry kPathEntries[] = {
    {"scalar", "", &kScalarKernels},
#define BINHEX_KERNEL_PATH(id, name, target) {name, target, &k##id##Kernels},
#include "KernelPaths.inc"
#undef BINHEX_KERNEL_PATH
};
constexpr std::size_t kPathCount = std::size(kPathEntries);

constexpr std::array<Path, kPathCount> MakePaths() {
    std::array<Path, kPathCount> paths{};
    for (std::size_t i = 0; i < kPathCount; ++i)
        paths[i] = Path{static_cast<unsigned char>(i)};
    return paths;
}
constexpr std::array<Path, kPathCount> kAllPaths = MakePaths();

// The features a target may name, each with its CPU check, which takes a literal. (The check
// also asks the system whether it saves the wide registers.)
struct Feature {
    std::string_view name;
    bool (*present)();
};
#if defined(__x86_64__)
#define BINHEX_FEATURE(name)                                   \
    {                                                          \
        name, [] { return __builtin_cpu_supports(name) != 0; } \
    }
constexpr Feature kFeatures[] = {
    BINHEX_FEATURE("sse2"),     BINHEX_FEATURE("ssse3"),      BINHEX_FEATURE("sse4.1"),
    BINHEX_FEATURE("popcnt"),   BINHEX_FEATURE("avx2"),       BINHEX_FEATURE("bmi"),
    BINHEX_FEATURE("bmi2"),     BINHEX_FEATURE("avx512f"),    BINHEX_FEATURE("avx512bw"),
    BINHEX_FEATURE("avx512vl"), BINHEX_FEATURE("avx512vbmi"), BINHEX_FEATURE("avx512vbmi2"),
};
#undef BINHEX_FEATURE
#else
constexpr Feature kFeatures[] = {{"", [] { return false; }}};
#endif

// Whether the CPU has every feature of a target; a feature not in kFeatures counts as missing.
// Compiled for the baseline, like everything in this file, so that asking runs on any CPU.
// The caller runs __builtin_cpu_init() first.
bool CpuRuns(std::string_view target) {
    while (!target.empty()) {
        const std::size_t comma = target.find(',');
        const std::string_view feature = target.substr(0, comma);
        target = comma == std::string_view::npos ? std::string_view() : target.substr(comma + 1);
        const auto known = std::find_if(std::begin(kFeatures), std::end(kFeatures),
                                        [&](const Feature& f) { return f.name == feature; });
        if (known == std::end(kFeatures) || !known->present()) return false;
    }
    return true;
}

// Which paths this machine runs, the fastest of them, and the one the coders take.
struct DispatchTable {
    bool runs[kPathCount] = {};
    Path fastest = kScalar;
    Path chosen = kScalar;
    DispatchTable() {
#if defined(__x86_64__)
        __builtin_cpu_init();
#endif
        for (std::size_t i = 0; i < kPathCount; ++i) {
            runs[i] = CpuRuns(kPathEntries[i].target);
            if (runs[i]) fastest = kAllPaths[i];
        }
        chosen = fastest;
        if (const char* forced = std::getenv("BINHEX_ISA"); forced && *forced) Force(forced);
    }

  private:
    void Force(std::string_view name) {
        const std::optional<Path> path = PathNamed(name);
        if (path && runs[path->index]) {
            chosen = *path;
            return;
        }
        std::string runnable;
        for (std::size_t i = 0; i < kPathCount; ++i) {
            if (!runs[i]) continue;
            if (!runnable.empty()) runnable += ", ";
            runnable += kPathEntries[i].name;
        }
        std::fprintf(stderr, "BINHEX_ISA=%.*s: %s; this machine runs %s; using %s\n",
                     int(name.size()), name.data(),
                     path ? "this machine's CPU cannot run that path" : "no path has that name",
                     runnable.c_str(), NameOf(fastest));
    }
};

const DispatchTable& Table() {
    static const DispatchTable table;
    return table;
}

// A path the machine cannot run falls back to the portable one.
const Kernels& KernelsOf(Path path) {
    return Table().runs[path.index] ? *kPathEntries[path.index].kernels : kScalarKernels;
}

}  // namespace

std::span<const Path> Paths() {
    return kAllPaths;
}

const char* NameOf(Path path) {
    return kPathEntries[path.index].name.data();
}

std::optional<Path> PathNamed(std::string_view name) {
    for (std::size_t i = 0; i < kPathCount; ++i) {
        if (kPathEntries[i].name == name) return kAllPaths[i];
    }
    return std::nullopt;
}

Path BestPath() {
    return Table().chosen;
}

Path FastestPath() {
    return Table().fastest;
}

bool Available(Path path) {
    return path.index < kPathCount && Table().runs[path.index];
}

namespace {

// A large result lives in pages of its own that are new on every call; asking for huge pages
// there turns thousands of page faults into a few, which is most of the cost of a large call.
void ReserveInHugePages(std::string& out, std::size_t size, [[maybe_unused]] bool mapEnds) {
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
        // a fault per page. Memory reused from the heap is mapped already, and walking its
        // pages again would only cost, so the last page decides.
        constexpr std::uintptr_t kPage = 4096;
        unsigned char lastMapped = 1;
        if (mapEnds && end > begin &&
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

}  // namespace

// Reserves the result at its exact size, every byte of which will be written.
void ReserveExactly(std::string& out, std::size_t size) {
    ReserveInHugePages(out, size, true);
}

// Room of which only a part may be written: the pages never written are never mapped.
void ReserveRoom(std::string& out, std::size_t size) {
    ReserveInHugePages(out, size, false);
}

std::size_t CountUnits(const char* text, std::size_t n, Path path) {
    const auto* p = reinterpret_cast<const Byte*>(text);
    const Byte* end = p + n;
    return KernelsOf(path).countText(p, end);
}

std::string Encode(const char* text, std::size_t n, Path path) {
    const Kernels& kernels = KernelsOf(path);
    const auto* p = reinterpret_cast<const Byte*>(text);
    const Byte* end = p + n;
    std::string out;
    if (n <= kShortText) {
        end = platform::TextEnd(p, end);
        const std::size_t room = 4 * static_cast<std::size_t>(end - p);
        out.resize_and_overwrite(room, [&](char* o, std::size_t) {
            return static_cast<std::size_t>(kernels.encode(p, end, o, o + room) - o);
        });
        return out;
    }
    // Counting finds the text's end too; the hex is then written straight into the result.
    // (GCC 12's library may hand the writer more room than asked for when it reallocates, so
    // the writers below take the size they asked for, not the room they are given.)
    const std::size_t size = 4 * kernels.countText(p, end);
    ReserveExactly(out, size);
    out.resize_and_overwrite(size, [&](char* o, std::size_t) {
        kernels.encode(p, end, o, o + size);
        return size;
    });
    return out;
}

void AppendHex(const char* text, std::size_t n, Path path, std::string& out) {
    const auto* p = reinterpret_cast<const Byte*>(text);
    AppendHex(text, n, KernelsOf(path).countAll(p, p + n), path, out);
}

namespace {

// Room for `size` bytes in out, all of which are written or (for room) a first part: at that
// size the first time; growing, by at least half again, so that appends cost linear time.
enum class Written { All, Part };
void GrowTo(std::string& out, std::size_t size, Written written) {
    if (out.empty()) {
        if (written == Written::All) {
            ReserveExactly(out, size);
        } else {
            ReserveRoom(out, size);
        }
    } else if (size > out.capacity()) {
        ReserveRoom(out, std::max(size, out.capacity() + out.capacity() / 2));
    }
}

}  // namespace

void AppendHex(const char* text, std::size_t n, std::size_t units, Path path, std::string& out) {
    const Kernels& kernels = KernelsOf(path);
    const auto* p = reinterpret_cast<const Byte*>(text);
    const std::size_t had = out.size();
    const std::size_t size = had + 4 * units;
    GrowTo(out, size, Written::All);
    out.resize_and_overwrite(size, [&](char* o, std::size_t) {
        kernels.encode(p, p + n, o + had, o + size);
        return size;
    });
}

void ReserveHex(std::string& out, const char* text, std::size_t n, Path path) {
    const auto* p = reinterpret_cast<const Byte*>(text);
    const std::size_t size = out.size() + 4 * KernelsOf(path).countAll(p, p + n);
    if (size > out.capacity()) ReserveExactly(out, size);
}

std::size_t DecodeInPlace(char* hex, std::size_t n, Path path) {
    const auto* first = reinterpret_cast<const Byte*>(hex) + n % 4;
    const auto* end = reinterpret_cast<const Byte*>(hex) + n;
    return static_cast<std::size_t>(KernelsOf(path).decode(first, end, hex) - hex);
}

std::string Decode(std::string hex, Path path) {
    hex.resize(DecodeInPlace(hex.data(), hex.size(), path));
    return hex;
}

namespace {

bool HasRoomForHex(const std::string& out, std::size_t n) {
    return n <= (out.max_size() - out.size()) / 4 && out.capacity() - out.size() >= 4 * n;
}

}  // namespace

bool HexToLoneLeadInOnePass(const std::string& out, std::size_t n) {
    return n <= kShortText || HasRoomForHex(out, n);
}

std::size_t AppendHexToLoneLead(const char* text, std::size_t n, Path path, std::string& out) {
    const Kernels& kernels = KernelsOf(path);
    const auto* const first = reinterpret_cast<const Byte*>(text);
    const Byte* p = first;
    if (n <= kShortText && !HasRoomForHex(out, n)) GrowTo(out, out.size() + 4 * n, Written::Part);
    if (HasRoomForHex(out, n)) {
        const std::size_t had = out.size();
        out.resize_and_overwrite(had + 4 * n, [&](char* o, std::size_t) {
            const char* const hexEnd =
                kernels.encodeToLoneLead(p, first + n, o + had, o + had + 4 * n);
            return static_cast<std::size_t>(hexEnd - o);
        });
    } else {
        std::size_t units;
        p += FirstLoneLead(text, n, path, units);
        AppendHex(text, static_cast<std::size_t>(p - first), units, path, out);
    }
    return static_cast<std::size_t>(p - first);
}

std::size_t FirstLoneLead(const char* text, std::size_t n, Path path, std::size_t& units) {
    const auto* p = reinterpret_cast<const Byte*>(text);
    const Byte* end = p + n;
    units = KernelsOf(path).countToLoneLead(p, end);
    return static_cast<std::size_t>(end - p);
}

std::size_t AppendExactText(const char* hex, std::size_t n, Path path, std::string& out) {
    const Kernels& kernels = KernelsOf(path);
    const auto* const first = reinterpret_cast<const Byte*>(hex);
    const Byte* p = first;
    const std::size_t had = out.size();
    // Two bytes a group, the most that the kernels write; the run may end anywhere before n.
    out.resize_and_overwrite(had + n / 4 * 2, [&](char* o, std::size_t) {
        return static_cast<std::size_t>(kernels.decodeExact(p, first + n, o + had) - o);
    });
    return static_cast<std::size_t>(p - first);
}

void AppendText(const char* hex, std::size_t n, Path path, std::string& out) {
    const Kernels& kernels = KernelsOf(path);
    const auto* first = reinterpret_cast<const Byte*>(hex);
    const std::size_t had = out.size();
    // Two bytes a group: the most that the kernels write, junk included.
    out.resize_and_overwrite(had + n / 2, [&](char* o, std::size_t) {
        return static_cast<std::size_t>(kernels.decode(first, first + n, o + had) - o);
    });
}

std::size_t DecodeUtf8(const char* hex, std::size_t n, Path path, char*& o) {
    const auto* p = reinterpret_cast<const Byte*>(hex);
    o = KernelsOf(path).decodeUtf8(p, p + n, o);
    return static_cast<std::size_t>(p - reinterpret_cast<const Byte*>(hex));
}

std::size_t EncodeUtf8(const char* text, std::size_t n, Path path, char*& o) {
    const auto* p = reinterpret_cast<const Byte*>(text);
    o = KernelsOf(path).encodeUtf8(p, p + n, o);
    return static_cast<std::size_t>(p - reinterpret_cast<const Byte*>(text));
}

std::string DecodeCopy(const char* hex, std::size_t n, Path path) {
    std::string out;
    ReserveRoom(out, (n / 4) * 2);
    AppendText(hex + n % 4, n - n % 4, path, out);
    return out;
}

}  // namespace BinHexTools::gbk
