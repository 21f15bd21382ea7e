#include "CountingAllocator.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

void* Count(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    const long long live = gLive += static_cast<long long>(malloc_usable_size(p));
    long long peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void Uncount(void* p) {
    if (p == nullptr) return;
    gLive -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

namespace heap {
long long Live() {
    return gLive.load();
}
long long Peak() {
    return gPeak.load();
}
void ResetPeak() {
    gPeak = gLive.load();
}
}  // namespace heap

void* operator new(std::size_t n) {
    return Count(std::malloc(n ? n : 1));
}
void* operator new[](std::size_t n) {
    return Count(std::malloc(n ? n : 1));
}
void operator delete(void* p) noexcept {
    Uncount(p);
}
void operator delete[](void* p) noexcept {
    Uncount(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Uncount(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Uncount(p);
}
