/*
 * Reads a monotonic millisecond clock as a count that wraps past INT32_MAX to zero, and turns two
 * such counts into elapsed seconds.
 */
#include "console/timer.h"

#include <time.h>

namespace surge {

namespace {
constexpr int32_t kTickRate = 1000;
constexpr int32_t kLargestCount = INT32_MAX;

int32_t clock_count() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    long long ms = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    return static_cast<int32_t>(ms % (static_cast<long long>(kLargestCount) + 1));
}
}  // namespace

int32_t start_timer() { return clock_count(); }

float elapsed_seconds(int32_t t0, int32_t now, int32_t rate, int32_t largest) {
    // A wrapped count adds the ticks to the largest count: t0 = INT32_MAX - 10 and now = 5 give 15
    // ticks, 0.015 s.
    long long ticks = now >= t0 ? static_cast<long long>(now) - t0 : static_cast<long long>(largest) - t0 + now;
    return static_cast<float>(ticks) / static_cast<float>(rate);
}

float stop_timer(int32_t t0) { return elapsed_seconds(t0, clock_count(), kTickRate, kLargestCount); }

}  // namespace surge
