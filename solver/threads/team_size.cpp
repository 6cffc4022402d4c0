#include "threads/team_size.h"

#include <fcntl.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace surge {

namespace {
// Lap times of one team size scatter by a few percent: a smaller team must
// be clearly faster to be taken, a larger one only faster, so that a run
// comes back to its whole team when the machine is free again.
constexpr double kSmallerWins = 0.95;
// Within this of the chosen size's time, a smaller team is as fast.
constexpr double kSameSpeed = 1.05;
// A lap this much slower than the last one at the same size means the
// machine changed: the next lap tries another size.
constexpr double kMachineChanged = 1.3;
// Laps at the chosen size between two tries, at most.
constexpr int kLongestBackoff = 16;
// Laps below the whole team between two tries of the whole team.
constexpr int kMostEvery = 24;
// A lap: at least this many counted steps and this long, so that its time
// holds whole cycles of regions that step every few loop steps and stands
// above the clock's and the scheduler's scatter.
constexpr int kLapSteps = 30;
constexpr double kLapSeconds = 0.02;
// A lap of slow steps ends after this long (and at least kLeastSteps steps),
// so that a team that is slow from the start is not kept for long.
constexpr double kLongestLapSeconds = 0.1;
// A lap whose steps have so far taken this many times the chosen size's
// last lap ends at once: a try that oversubscribes the cores is given up,
// and a team that has collapsed is left, within a few steps.
constexpr double kCollapsed = 2.0;
constexpr int kLeastSteps = 3;
// Contended: the main thread (one of every team) waited for a core this
// share of a lap. The kernel counts each thread's wait.
constexpr double kContended = 0.05;
}  // namespace

// The first try down halves the team: the cores are contended then, and
// nothing is known of smaller sizes.
TeamSizer::TeamSizer(int most)
    : most_(std::max(most, 1)), stride_(std::max(1, (most_ + 7) / 8)), current_(most_), halve_from_(most_) {}

bool TeamSizer::lap_over(int steps, double seconds) const {
    if (steps < kLeastSteps) return false;
    return (steps >= kLapSteps && seconds >= kLapSeconds) || seconds >= kLongestLapSeconds ||
           (reference_ > 0 && seconds > kCollapsed * steps * reference_);
}

int TeamSizer::half(int size) const {
    // Half of size, rounded up to a size reached from most_ in strides.
    const int rounded = most_ - (most_ - size / 2) / stride_ * stride_;
    return std::max(1, std::min(rounded, size - stride_));
}

void TeamSizer::lap(double seconds_per_step, bool contended) {
    // A try is measured against the chosen size's last lap, or against its
    // collapsed laps while they last.
    const double against = collapsed_ > 0 ? collapsed_ : reference_;
    bool halve_now = false;
    if (trying_most_) {
        // The whole team's periodic try: taken if it was faster, otherwise
        // the search goes on as it was.
        if (seconds_per_step < against) {
            current_ = most_;
            reference_ = seconds_per_step;
            collapsed_ = 0;
        }
        probe_ = 0;
        trying_most_ = false;
    } else if (probe_ != 0) {
        const bool smaller = probe_ < current_;
        const bool jump = probe_ < current_ - stride_;
        if (seconds_per_step < (smaller ? kSmallerWins : 1.0) * against) {
            // Keep the tried size and go on the same way at once: after a
            // jump down, halving again. After a jump down the first try up
            // goes straight back, in case what the jump escaped is over.
            came_from_ = jump ? current_ : 0;
            halve_from_ = jump && probe_ > 1 ? probe_ : 0;
            current_ = probe_;
            reference_ = seconds_per_step;
            direction_ = smaller ? -1 : 1;
            backoff_ = 1;
            laps_to_probe_ = 0;
        } else {
            // A smaller team about as fast while the cores are contended:
            // other programs may hold several cores, so the next try down
            // halves the tried size. One clearly slower went too far: the
            // next try down takes one step.
            if (smaller)
                halve_from_ = contended && probe_ > 1 && seconds_per_step < kSameSpeed * against ? probe_ : 0;
            else
                came_from_ = 0;
            direction_ = smaller ? 1 : -1;
            backoff_ = std::min(2 * backoff_, kLongestBackoff);
            laps_to_probe_ = backoff_;
            // The collapse was not the team's: it is the machine's pace now.
            if (collapsed_ > 0) reference_ = collapsed_;
        }
        collapsed_ = 0;
        probe_ = 0;
    } else if (reference_ > 0 && seconds_per_step > kCollapsed * reference_) {
        // Twice as slow as the last lap: threads that lost their cores hold
        // the others up. A blip of the machine is over by the next lap;
        // a second such lap in a row tries half the team. The reference
        // stays, so that the next lap is cut short if it collapses too.
        halve_now = collapsed_ > 0;
        collapsed_ = seconds_per_step;
    } else {
        collapsed_ = 0;
        if (reference_ > 0 && seconds_per_step > kMachineChanged * reference_) {
            backoff_ = 1;
            laps_to_probe_ = 0;
        }
        reference_ = seconds_per_step;
        if (laps_to_probe_ > 0) --laps_to_probe_;
    }
    if (most_ == 1) return;
    laps_below_most_ = current_ < most_ ? laps_below_most_ + 1 : 0;
    if (laps_below_most_ >= kMostEvery) {
        // A smaller team chosen in a busy spell may outlast it, and sizes in
        // between can be slower than both: try the whole team now and then.
        probe_ = most_;
        trying_most_ = true;
        laps_below_most_ = 0;
    } else if (halve_now && current_ > 1) {
        direction_ = -1;
        probe_ = half(current_);
    } else if (laps_to_probe_ == 0) {
        if (current_ == (direction_ < 0 ? 1 : most_)) direction_ = -direction_;
        // While no thread waits for a core a smaller team cannot be faster.
        if (direction_ < 0 && !contended) direction_ = 1;
        if (current_ == most_ && direction_ > 0)
            laps_to_probe_ = 1;
        else if (direction_ > 0 && came_from_ > current_)
            probe_ = came_from_;
        else
            probe_ = direction_ < 0 && halve_from_ != 0 ? half(std::min(halve_from_, current_))
                                                        : std::clamp(current_ + direction_ * stride_, 1, most_);
    }
}

namespace {
// The kernel's scheduler statistics of the thread that made it, kept open.
class KernelReadings final : public StepReadings {
public:
    KernelReadings() : schedstat_(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~KernelReadings() override {
        if (schedstat_ >= 0) close(schedstat_);
    }
    KernelReadings(const KernelReadings&) = delete;
    KernelReadings& operator=(const KernelReadings&) = delete;

    Clock::time_point now() override { return Clock::now(); }
    long long waited() override {
        // "<time on a core> <time waiting for one> <slices>", in nanoseconds.
        char text[96];
        if (schedstat_ < 0) return -1;
        const ssize_t got = pread(schedstat_, text, sizeof text - 1, 0);
        if (got <= 0) return -1;
        text[got] = '\0';
        unsigned long long ran = 0, waited = 0;
        if (std::sscanf(text, "%llu %llu", &ran, &waited) != 2) return -1;
        return static_cast<long long>(waited);
    }

private:
    int schedstat_;
};

bool user_chose_threads() {
    const char* chosen = std::getenv("OMP_NUM_THREADS");
    return chosen != nullptr && *chosen != '\0';
}
}  // namespace

StepTeam::StepTeam()
    : StepTeam(omp_get_max_threads(),
               user_chose_threads() || omp_get_max_threads() <= 1 ? nullptr : std::make_unique<KernelReadings>()) {}

StepTeam::StepTeam(int most, std::unique_ptr<StepReadings> readings)
    : readings_(std::move(readings)),
      on_(readings_ != nullptr && most > 1),
      initial_(omp_get_max_threads()),
      sizer_(most) {}

StepTeam::~StepTeam() {
    if (on_) omp_set_num_threads(initial_);
}

void StepTeam::begin(bool counted) {
    counted_ = on_ && counted;
    if (!counted_) return;
    step_start_ = readings_->now();
    if (lap_steps_ == 0) {
        lap_start_ = step_start_;
        lap_waited_ = readings_->waited();
    }
}

void StepTeam::end() {
    if (!counted_) return;
    const Clock::time_point now = readings_->now();
    lap_time_ += now - step_start_;
    ++lap_steps_;
    const double seconds = std::chrono::duration<double>(lap_time_).count();
    if (!sizer_.lap_over(lap_steps_, seconds)) return;
    // The first lap holds the threads' start and cold caches: not a
    // measure of the team.
    if (warm_) {
        const long long w0 = lap_waited_, w1 = readings_->waited();
        const double span = std::chrono::duration<double>(now - lap_start_).count();
        const bool contended = w0 >= 0 && w1 >= w0 && (w1 - w0) * 1e-9 > kContended * span;
        sizer_.lap(seconds / lap_steps_, contended);
    }
    warm_ = true;
    lap_time_ = {};
    lap_steps_ = 0;
    if (sizer_.size() != omp_get_max_threads()) omp_set_num_threads(sizer_.size());
}

}  // namespace surge
