// Cycles of the time-stamp counter, which ticks at a fixed rate whatever the core's clock:
// "cycles" in the tables are these reference cycles, since these VMs give no core counters.
#pragma once

namespace cycles {

// Ticks of the counter per second, measured once against the steady clock.
double PerSecond();

}  // namespace cycles
