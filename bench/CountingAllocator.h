// Linked into a benchmark, replaces operator new and delete to count the heap in use.
#pragma once

namespace heap {

long long Live();  // bytes held now
long long Peak();  // the most held since the last ResetPeak
void ResetPeak();  // starts a new peak at what is held now

}  // namespace heap
