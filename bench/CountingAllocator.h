// Linked into a benchmark, replaces operator new and delete to count the heap in use.
#pragma once

#include <malloc.h>

#include <string>

namespace heap {

long long Live();  // bytes held now
long long Peak();  // the most held since the last ResetPeak
void ResetPeak();  // starts a new peak at what is held now

// The heap a call's result holds of its own: none when it lives inside the string object
// or was written over the argument's buffer (as decoding is).
inline long long OwnBuffer(const std::string& result, const char* argumentBuffer) {
    if (result.capacity() <= 15 || result.data() == argumentBuffer) return 0;
    return static_cast<long long>(malloc_usable_size(const_cast<char*>(result.data())));
}

}  // namespace heap
