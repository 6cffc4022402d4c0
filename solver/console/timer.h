// Timers of the timing lines: 32-bit tick counts of a millisecond clock.
#pragma once

#include <cstdint>

namespace surge {

// The clock's count now.
int32_t start_timer();
// Seconds since the count t0.
float stop_timer(int32_t t0);
// The elapsed seconds between two counts of a clock with the given rate and
// largest count, allowing one wrap of the counter.
float elapsed_seconds(int32_t t0, int32_t now, int32_t rate, int32_t largest);

}  // namespace surge
