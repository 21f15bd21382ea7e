/*
 * Calibrates the x86-64 time-stamp counter against the steady clock, so that callers can turn
 * seconds into cycles; on other targets the rate is 0.
 */
#include "Cycles.h"

#include <chrono>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace cycles {

double PerSecond() {
#if defined(__x86_64__)
    // The first call spins for about 200 ms, so it belongs outside timed code.
    static const double rate = [] {
        const auto start = std::chrono::steady_clock::now();
        const unsigned long long first = __rdtsc();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) {
        }
        const unsigned long long last = __rdtsc();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return double(last - first) / seconds;
    }();
    return rate;
#else
    return 0;
#endif
}

}  // namespace cycles
