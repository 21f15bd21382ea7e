// Asking for memory ahead of loops that go through it in order. A prefetch never faults, so
// the addresses may lie past the end (made as integers, since pointer arithmetic may not
// leave the array). Internal: for convert/ only.
#pragma once

#include <cstdint>

namespace BinHexTools::gbk {
namespace {

// The input ahead of a loop that reads it: the hardware prefetcher alone leaves these loops
// waiting on the L3 cache.
template <unsigned Ahead = 1024>
inline void PrefetchAhead(const unsigned char* p) {
    __builtin_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + Ahead),
                       0, 3);
}

// The hex readers go through their input several times as fast as the encoders, so further
// ahead.
inline void PrefetchHexAhead(const unsigned char* p) {
    PrefetchAhead<2048>(p);
}

// The output's line 4 KB ahead of a loop that writes it, for writing. A result of megabytes
// goes to lines that no cache holds, and the hardware prefetcher leaves each store waiting
// for its line.
inline void PrefetchForWrite(const char* o) {
    __builtin_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(o) + 4096), 1,
                       3);
}

}  // namespace
}  // namespace BinHexTools::gbk
