// The number of threads a run steps with, chosen while it runs.
//
// On a machine whose cores other programs also use (a second run of an
// ensemble, any busy job) a team as large as the machine is slower than a
// smaller one: each step's loops wait for their slowest thread, and a thread
// that shares its core waits for its turn. How many threads are best depends
// on what else runs, and that changes during a run, so the run times its
// steps in laps and now and then runs one lap at another team size, keeping
// the size whose lap was faster. Results do not depend on the thread count,
// so the size can change between any two steps.
#pragma once

#include <chrono>
#include <memory>

namespace surge {

// The choice of team size from lap times, apart from any clock. The run
// starts with the whole team. While the program's threads get their cores
// it tries nothing smaller: a smaller team cannot be faster then, and a try
// costs a slower lap. While they wait for cores it tries one size down or
// up now and then, keeps a try that was faster (a smaller size by a clear
// margin) and goes on the same way at once, and after a try that was not
// waits twice as many laps before the next. A try down halves the team the
// first time, after a halving that was faster, after two laps in a row at
// the chosen size that took twice the one before (threads that lost their
// cores hold the others up; one such lap is a blip), and after a smaller
// size that was about as fast while the cores were contended (another
// program's threads may hold several cores); otherwise it takes one step.
// The whole team is tried every so many laps below it, since sizes in
// between can be slower than both.
class TeamSizer {
public:
    // Sizes 1..most, in steps of about an eighth of most.
    explicit TeamSizer(int most);

    // The size to run the next lap with.
    int size() const { return probe_ != 0 ? probe_ : current_; }
    // Whether a lap of `steps` steps that has taken `seconds` is over: it
    // is long enough to be measured, or its steps are so slow that the team
    // has collapsed or the try has failed.
    bool lap_over(int steps, double seconds) const;
    // The lap just run at size(): its seconds per step, and whether the
    // program's threads waited for a core a good part of it.
    void lap(double seconds_per_step, bool contended);

private:
    int half(int size) const;

    int most_, stride_;
    int current_;           // the chosen size
    int probe_ = 0;         // the size of a lap that tries another, or 0
    double reference_ = 0;  // seconds per step of the last lap at current_
    double collapsed_ = 0;  // of the last lap at current_ if it collapsed, or 0
    int direction_ = -1;    // of the next try: -1 smaller, +1 larger
    int backoff_ = 1;       // laps between tries, doubled after each failed one
    int laps_to_probe_ = 1;
    int laps_below_most_ = 0;
    bool trying_most_ = false;  // the lap of probe_ tries the whole team
    int came_from_ = 0;         // the size a jump down left, tried first on the way up, or 0
    int halve_from_;            // the next try down halves this size (at most current_), or 0
};

// What StepTeam reads of the machine: a steady clock, and how long the
// calling thread has waited for a core. The run reads the kernel's count of
// its main thread's waits; a test gives its own.
class StepReadings {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~StepReadings() = default;
    virtual Clock::time_point now() = 0;
    // Nanoseconds the calling thread has waited for a core since it
    // started, or -1 when that is not known.
    virtual long long waited() = 0;
};

// Times the steps of a run and sets the OpenMP team size of the next
// parallel regions from a TeamSizer. Off (the team stays as it is) when the
// user chose the thread count (OMP_NUM_THREADS) or the machine has one core.
class StepTeam {
public:
    // The run's: sizes up to the team the caller has, the steady clock and
    // the kernel's count of the calling thread's waits.
    StepTeam();
    // Sizes 1..most from `readings`; on when most > 1.
    StepTeam(int most, std::unique_ptr<StepReadings> readings);
    // Gives the caller back the team size it had.
    ~StepTeam();
    StepTeam(const StepTeam&) = delete;
    StepTeam& operator=(const StepTeam&) = delete;

    // Around the parallel part of a loop step; `counted` false for a step
    // whose cost differs from the others' (the monitor's scans).
    void begin(bool counted);
    void end();

private:
    using Clock = StepReadings::Clock;

    std::unique_ptr<StepReadings> readings_;  // null when off
    bool on_ = false, counted_ = false, warm_ = false;
    int initial_ = 1;
    TeamSizer sizer_;
    Clock::time_point step_start_{};
    Clock::duration lap_time_{};
    Clock::time_point lap_start_{};
    long long lap_waited_ = 0;
    int lap_steps_ = 0;
};

}  // namespace surge
