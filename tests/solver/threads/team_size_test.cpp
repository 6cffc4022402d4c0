// The team size a run chooses from its lap times, on machines whose lap
// time for each team size is known, so the best size is known too: the
// choice must spend its laps near the best, try nothing while the cores are
// free, and follow the machine when it changes.
#include "threads/team_size.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using surge::TeamSizer;

// Milliseconds per step of a lap at `size` in lap number `lap`, and
// whether the program's threads waited for cores in it.
struct Machine {
    std::function<double(int size, int lap)> ms;
    std::function<bool(int size, int lap)> contended;
};

struct Trace {
    std::vector<int> sizes;      // of each lap
    std::vector<double> lap_ms;  // the time of each lap's steps
    std::vector<int> lap_steps;
    double ms = 0;  // the steps' time
    long long steps = 0;
    double ms_per_step() const { return ms / steps; }
    // Over laps first..last-1.
    double ms_per_step(int first, int last) const {
        double t = 0;
        long long n = 0;
        for (int lap = first; lap < last; ++lap) t += lap_ms[lap], n += lap_steps[lap];
        return t / n;
    }
};

// Runs `laps` laps step by step, each ending where the sizer ends it.
Trace run(TeamSizer& sizer, const Machine& m, int laps) {
    Trace t;
    for (int lap = 0; lap < laps; ++lap) {
        const int n = sizer.size();
        const double ms = m.ms(n, lap);
        int steps = 0;
        do ++steps;
        while (!sizer.lap_over(steps, steps * ms * 1e-3));
        t.sizes.push_back(n);
        t.lap_ms.push_back(steps * ms);
        t.lap_steps.push_back(steps);
        t.ms += steps * ms;
        t.steps += steps;
        sizer.lap(ms * 1e-3, m.contended(n, lap));
    }
    return t;
}

// A core's work split among n threads: time 1/n.
double scales(int n) { return 1.0 / n; }

// Another run of 4 threads on the 8 cores: up to 4 threads of ours each
// have a core; beyond that the two teams wait for each other.
double shared_with_four(int n) { return n <= 4 ? 1.0 / n : 3.0; }

// Busy programs on every core, lap times measured for the example beside
// one busy loop per core: neither monotone nor smooth, best at 6.
double beside_busy_loops(int n) {
    static const double t[] = {0, 3.0, 3.6, 2.8, 2.3, 2.0, 1.6, 1.9, 2.4};
    return t[n];
}

TEST(TeamSize, QuietMachineKeepsTheWholeTeamAndTriesNothing) {
    TeamSizer sizer(8);
    const Trace t = run(sizer, {[](int n, int) { return scales(n); }, [](int, int) { return false; }}, 400);
    for (size_t i = 0; i < t.sizes.size(); ++i) ASSERT_EQ(t.sizes[i], 8) << "lap " << i;
}

// From the whole team, on a machine that stays as it is: the laps' mean
// time within `bound` of the best size's, over 400 laps.
struct SteadyCase {
    const char* name;
    double (*seconds)(int);
    bool (*contended)(int);
    double best;
    double bound;
};

TEST(TeamSize, SpendsItsLapsNearTheBestSize) {
    const SteadyCase cases[] = {
        {"another run of 4 threads", shared_with_four, [](int n) { return n > 4; }, 0.25, 1.15},
        {"busy loops on every core", beside_busy_loops, [](int) { return true; }, 1.6, 1.15},
        {"all but one core busy", [](int n) { return n == 1 ? 1.0 : 2.0 + n; }, [](int) { return true; }, 1.0, 1.15},
    };
    for (const SteadyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TeamSizer sizer(8);
        const auto seconds = c.seconds;
        const auto contended = c.contended;
        const Trace t =
            run(sizer, {[=](int n, int) { return seconds(n); }, [=](int n, int) { return contended(n); }}, 400);
        EXPECT_LT(t.ms_per_step(), c.bound * c.best);
    }
}

TEST(TeamSize, ScatterOfLapTimesDoesNotShrinkTheTeam) {
    // Contended cores where every size from 4 up is as fast, lap times
    // scattered by up to 3 %: the team stays whole but for its tries.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> scatter(0.97, 1.03);
    const Machine m{[&](int n, int) { return scatter(random) * (n >= 4 ? 0.25 : 1.0 / n); },
                    [](int, int) { return true; }};
    TeamSizer sizer(8);
    const Trace t = run(sizer, m, 400);
    int whole = 0;
    for (const int n : t.sizes) whole += n == 8;
    EXPECT_GT(whole, 340);
}

TEST(TeamSize, FollowsTheMachineIntoABusySpellAndBack) {
    // Quiet, then another run of 4 threads for 200 laps, then quiet again.
    const auto busy = [](int lap) { return lap >= 100 && lap < 300; };
    const Machine m{[=](int n, int lap) { return busy(lap) ? shared_with_four(n) : scales(n); },
                    [=](int n, int lap) { return busy(lap) && n > 4; }};
    TeamSizer sizer(8);
    const Trace t = run(sizer, m, 400);
    for (int lap = 0; lap < 100; ++lap) ASSERT_EQ(t.sizes[lap], 8) << "lap " << lap;
    // In the spell more than 4 threads cost twelve times 4: they are left
    // within a few laps, and the later tries above 4 cost little.
    int first_in = -1;
    for (int lap = 100; lap < 300 && first_in < 0; ++lap)
        if (t.sizes[lap] <= 4) first_in = lap;
    EXPECT_GE(first_in, 100);
    EXPECT_LE(first_in, 104);
    EXPECT_LT(t.ms_per_step(first_in, 300), 1.2 * 0.25);
    // Free again: back at the whole team before long and staying there.
    int first_back = -1;
    for (int lap = 300; lap < 400 && first_back < 0; ++lap)
        if (t.sizes[lap] == 8) first_back = lap;
    ASSERT_GE(first_back, 300);
    EXPECT_LT(first_back, 360);
    for (int lap = first_back; lap < 400; ++lap) EXPECT_EQ(t.sizes[lap], 8) << "lap " << lap;
}

TEST(TeamSize, FindsTheBestSizeBeyondASlowerNeighbour) {
    // Every team above one thread collapses for 50 laps; then the busy
    // loops' lap times, where 2 threads are slower than 1 and 6 is best.
    const Machine m{[](int n, int lap) { return lap < 50 ? (n == 1 ? 3.0 : 30.0) : beside_busy_loops(n); },
                    [](int, int) { return true; }};
    TeamSizer sizer(8);
    const Trace t = run(sizer, m, 400);
    // In the collapse the tries of larger teams cost little beside one
    // thread's laps.
    EXPECT_LT(t.ms_per_step(5, 50), 1.4 * 3.0);
    Trace after;
    for (int lap = 150; lap < 400; ++lap) after.steps += 1, after.ms += beside_busy_loops(t.sizes[lap]);
    EXPECT_LT(after.ms_per_step(), 1.15 * 1.6);
}

TEST(TeamSize, OversubscribedTeamHalvesItselfDown) {
    // Every thread fewer is faster (the cores are all taken): 8, 4, 2, 1.
    const Machine m{[](int n, int) { return static_cast<double>(n); }, [](int, int) { return true; }};
    TeamSizer sizer(8);
    const Trace t = run(sizer, m, 4);
    EXPECT_EQ(t.sizes, (std::vector<int>{8, 4, 2, 1}));
}

TEST(TeamSize, AClearlySlowerHalfIsNotHalvedAgain) {
    // One thread fewer is best; half the team and less are twice as slow:
    // after the first halving the tries go one step at a time.
    const Machine m{[](int n, int) {
                        return n == 8 ? 2.0 : n == 7 ? 1.5 : n == 6 ? 1.8 : 4.0;
                    },
                    [](int, int) { return true; }};
    TeamSizer sizer(8);
    const Trace t = run(sizer, m, 40);
    EXPECT_EQ(t.sizes[1], 4);
    const auto first = std::find(t.sizes.begin(), t.sizes.end(), 7);
    ASSERT_NE(first, t.sizes.end());
    EXPECT_LT(first - t.sizes.begin(), 8);
}

TEST(TeamSize, AKeptStepDownIsFollowedByAnotherStep) {
    // Each stride fewer threads is 10 % faster down to five eighths of the
    // team; half the team and less are twice as slow as the whole. After the
    // first halving fails the tries go down one stride at a time: a kept
    // stride is followed by another (half of it would land among the slow
    // sizes), until the next is slower.
    struct StepCase {
        int most;
        std::vector<int> first_laps;
    };
    const StepCase cases[] = {
        {8, {8, 4, 8, 8, 7, 6, 5, 4}},
        {16, {16, 8, 16, 16, 14, 12, 10, 8}},
        {64, {64, 32, 64, 64, 56, 48, 40, 32}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.most) + " cores");
        const int most = c.most, stride = most / 8;
        const Machine m{[=](int n, int) { return n >= most * 5 / 8 ? 2.0 - 0.2 * (most - n) / stride : 4.0; },
                        [](int, int) { return true; }};
        TeamSizer sizer(most);
        EXPECT_EQ(run(sizer, m, 8).sizes, c.first_laps);
    }
}

TEST(TeamSize, ALoneThreadTriesTheWholeTeamWithin24Laps) {
    // Every team above one thread collapses until lap `freed`, so the run
    // settles at one thread; from then the whole team is twice as fast as
    // one thread and every size between is slower than one, so only a try
    // of the whole team finds it. Whatever lap the machine is freed at, the
    // run is back at the whole team within 24 laps and stays there; while
    // one thread is best, the whole team costs a try every 24 laps, no more.
    for (int freed = 15; freed < 90; ++freed) {
        SCOPED_TRACE("freed at lap " + std::to_string(freed));
        const Machine m{[=](int n, int lap) {
                            if (lap < freed) return n == 1 ? 2.0 : 30.0;
                            return n == 1 ? 2.0 : n == 8 ? 1.0 : 3.0;
                        },
                        [](int, int) { return true; }};
        TeamSizer sizer(8);
        const Trace t = run(sizer, m, freed + 80);
        EXPECT_EQ(t.sizes[14], 1);
        int last_whole = -1;
        for (int lap = 15; lap < freed; ++lap) {
            if (t.sizes[lap] != 8) continue;
            if (last_whole >= 0) {
                EXPECT_EQ(lap - last_whole, 24) << "lap " << lap;
            }
            last_whole = lap;
        }
        const auto back = std::find(t.sizes.begin() + freed, t.sizes.end(), 8);
        ASSERT_NE(back, t.sizes.end());
        const int first = static_cast<int>(back - t.sizes.begin());
        EXPECT_LT(first - freed, 24);
        EXPECT_LT(t.ms_per_step(first, first + 50), 1.1);
    }
}

TEST(TeamSize, TriesTheWholeTeamWhenNoSizeBetweenIsFaster) {
    // Only the whole team beats one thread; every size between is slower.
    const Machine m{[](int n, int lap) {
                        return lap < 20 ? (n == 1 ? 2.0 : 30.0) : (n == 1 ? 2.0 : n == 8 ? 1.0 : 3.0);
                    },
                    [](int, int) { return true; }};
    TeamSizer sizer(8);
    const Trace t = run(sizer, m, 200);
    EXPECT_EQ(t.sizes[19], 1);
    Trace after;
    for (int lap = 100; lap < 200; ++lap) after.steps += 1, after.ms += m.ms(t.sizes[lap], lap);
    EXPECT_LT(after.ms_per_step(), 1.2);
}

TEST(TeamSize, CollapsedTeamTriesHalfOfItAfterTwoLaps) {
    // The whole team is fine for 50 laps, then ten times slower; 4 threads
    // are never hurt.
    const Machine m{[](int n, int lap) { return lap >= 50 && n > 4 ? 10.0 / n : 1.0 / n; },
                    [](int n, int lap) { return lap >= 50 && n > 4; }};
    TeamSizer sizer(8);
    const Trace t = run(sizer, m, 60);
    EXPECT_EQ(t.sizes[50], 8);
    EXPECT_EQ(t.sizes[51], 8);
    EXPECT_EQ(t.sizes[52], 4);
    int kept = 0;
    for (int lap = 53; lap < 60; ++lap) kept += t.sizes[lap] <= 4;
    EXPECT_GE(kept, 5);
}

TEST(TeamSize, OneCollapsedLapIsABlipOfTheMachine) {
    // Laps 50 and 120 are ten times slower whatever the size (another
    // program's burst); a try there would cost a lap at fewer threads.
    const Machine m{[](int n, int lap) { return (lap == 50 || lap == 120 ? 10.0 : 1.0) / n; },
                    [](int, int lap) { return lap == 50 || lap == 120; }};
    TeamSizer sizer(8);
    EXPECT_EQ(run(sizer, m, 200).sizes, std::vector<int>(200, 8));
}

TEST(TeamSize, AfterAShortCollapseGoesStraightBack) {
    // Laps 50 and 51 collapse at every size above 2; then all is as before.
    const Machine m{[](int n, int lap) { return (lap == 50 || lap == 51) && n > 2 ? 10.0 / n : 1.0 / n; },
                    [](int, int) { return false; }};
    TeamSizer sizer(8);
    const Trace t = run(sizer, m, 100);
    EXPECT_EQ(t.sizes[52], 4);
    for (int lap = 53; lap < 100; ++lap) EXPECT_EQ(t.sizes[lap], 8) << "lap " << lap;
}

TEST(TeamSize, SizesMoveByAboutAnEighthOfTheTeam) {
    // 64 cores shared with another run of 32 threads.
    const Machine m{[](int n, int) { return n <= 32 ? 1.0 / n : 3.0; }, [](int n, int) { return n > 32; }};
    TeamSizer sizer(64);
    const Trace t = run(sizer, m, 200);
    for (size_t i = 1; i < t.sizes.size(); ++i) {
        const int n = t.sizes[i];
        EXPECT_TRUE(n == 1 || (n >= 8 && n <= 64 && n % 8 == 0)) << "lap " << i << ": " << n;
    }
    EXPECT_EQ(t.sizes[1], 32);  // the first try down halves the team
    EXPECT_LT(t.ms_per_step(), 1.2 / 32);
    // One core: nothing to choose.
    TeamSizer one(1);
    EXPECT_EQ(run(one, m, 50).sizes, std::vector<int>(50, 1));
}

// A clock and a wait count that the test moves on by hand.
class Readings final : public surge::StepReadings {
public:
    explicit Readings(bool known) : known_(known) {}
    Clock::time_point now() override { return now_; }
    long long waited() override { return known_ ? waited_ns_ : -1; }
    // `ms` milliseconds pass, the calling thread waiting `share` of them.
    void pass(double ms, double share) {
        now_ += std::chrono::nanoseconds(static_cast<long long>(ms * 1e6));
        waited_ns_ += static_cast<long long>(share * ms * 1e6);
    }

private:
    bool known_;
    Clock::time_point now_{};
    long long waited_ns_ = 0;
};

// Whether the main thread's waits for a core make a lap contended: on an
// oversubscribed machine (every thread fewer is faster) a StepTeam tries a
// smaller team only when they do. A lap is contended when the main thread
// waited more than 5 % of it, from the first step's start to the last's end.
TEST(StepTeam, ALapIsContendedWhenTheMainThreadWaitedOver5PercentOfIt) {
    struct WaitCase {
        const char* name;
        double share;    // of each step spent waiting for a core
        double between;  // ms between two steps, with no wait
        bool known;      // whether the wait count can be read
        bool shrinks;
    };
    const WaitCase cases[] = {
        {"no wait", 0.0, 0.0, true, false},
        {"4 % of each step", 0.04, 0.0, true, false},
        {"6 % of each step", 0.06, 0.0, true, true},
        {"half of each step", 0.5, 0.0, true, true},
        {"8 % of each step, as long again between steps", 0.08, 1.0, true, false},
        {"wait count not known", 0.5, 0.0, false, false},
    };
    const int caller = omp_get_max_threads();
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        omp_set_num_threads(8);
        auto owned = std::make_unique<Readings>(c.known);
        Readings& readings = *owned;
        int least = 8;
        {
            surge::StepTeam team(8, std::move(owned));
            for (int step = 0; step < 600; ++step) {
                const int n = omp_get_max_threads();
                least = std::min(least, n);
                team.begin(true);
                readings.pass(0.125 * n, c.share);
                team.end();
                readings.pass(c.between * 0.125 * n, 0.0);
            }
        }
        EXPECT_EQ(least < 8, c.shrinks) << "fewest threads " << least;
        EXPECT_EQ(omp_get_max_threads(), 8);  // given back
    }
    omp_set_num_threads(caller);
}

}  // namespace
