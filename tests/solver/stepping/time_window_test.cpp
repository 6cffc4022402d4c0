// Time-window input: the share of each entry's grid applied per call, and
// calculation control by the initial height.
#include "stepping/time_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "console/error.h"
#include "state/solver.h"
#include "test_support.h"

namespace {

// One region of 2 x 1 cells and a grid of 1.0 everywhere, so the field
// after a call holds the share of the grid that the call applied.
struct OneRegion {
    testsupport::TempDir dir;
    std::ostringstream out;
    surge::Solver s{out};
    // One slot per cell plus index 0, which is unused; the cells are 1 and 2.
    std::vector<float> field = std::vector<float>(3, 0.0f);

    // Region 1 gets matching sizes in both the parameter set and the stepping state. Its cell
    // range runs from ista/jsta 1 to iend/jend, so both cells belong to it, and cnum counts those
    // 2 cells.
    OneRegion() {
        testsupport::write_grid(dir / "g.bin", 0.0, 0.0, 2, 1, 10.0f, {1.0f, 1.0f});
        s.ts.na = 1;
        s.ts.regions.resize(1);
        s.param.na = 1;
        s.param.regions.resize(1);
        s.param.region(1).inum = 2;
        s.param.region(1).jnum = 1;
        s.param.region(1).dxy = 10.0f;
        auto& rs = s.ts.region(1);
        rs.inum = rs.iend = 2;
        rs.jnum = rs.jend = 1;
        rs.ista = rs.jsta = 1;
        rs.cnum = 2;
        // All cells start with lm 0. The threshold test sets lm[2] to 1, which makes cell 2 the
        // cell its cases call land.
        rs.lm = {0.0f, 0.0f, 0.0f};
    }
    // Builds an entry from a valid time, a rise time and a grid path inside the temporary
    // directory.
    surge::time_window entry(float valid, float rise, const std::string& grid = "g.bin") {
        return {valid, rise, (dir / grid).string()};
    }
    // The share applied by one call, or NaN when the call did nothing.
    float call(std::vector<surge::time_window>& list, float t, float dt, char kind = 'V') {
        // Cells start at -1 so that a field the call left untouched can be told apart from one set
        // to a share of 0.
        field = {0.0f, -1.0f, -1.0f};
        bool changed = false;
        // The list size is passed as the entry count; changed reports whether any entry was
        // applied.
        surge::updatehzz(s, 1, 2, field.data(), static_cast<int>(list.size()), list, t, dt, changed, kind);
        // The grid holds 1.0 in both cells, so both must receive the same share.
        EXPECT_EQ(field[1], field[2]);
        if (!changed) {
            EXPECT_EQ(field[1], -1.0f) << "a call with nothing due leaves the field alone";
            return std::nanf("");
        }
        return field[1];
    }
};

}  // namespace

// The table expects each call at time t to apply the part of the window [valid, valid + rise] that
// overlaps [t, t + dt], divided by rise. For example, valid 0.5, rise 10 and dt 1 give 0.5/10 =
// 0.05 at t = 0, 0.1 at t = 1..9 and the last 0.05 at t = 10. Type 0, and a rise of 0 or below,
// apply the whole grid in one call instead.
TEST(TimeWindow, SharePerCallTable) {
    const float none = std::nanf("");
    struct Case {
        const char* what;
        int upztype;
        float valid, rise, dt;
        std::vector<float> times, shares;
    } cases[] = {
        {"type 0: whole at the first call at or after valid", 0, 0.0f, 10.0f, 1.0f, {0, 1, 2}, {1, none, none}},
        {"type 0, valid between calls", 0, 1.5f, 10.0f, 1.0f, {0, 1, 2, 3}, {none, none, 1, none}},
        {"type 1, rise 0", 1, 0.0f, 0.0f, 1.0f, {0, 1}, {1, none}},
        {"type 1, negative rise", 1, 2.0f, -1.0f, 1.0f, {1, 2, 3}, {none, 1, none}},
        {"other type, rise 0: whole", 2, 0.0f, 0.0f, 1.0f, {0, 1}, {1, none}},
        {"other type, rise 10: spread", 2, 0.0f, 10.0f, 5.0f, {0, 5, 10}, {0.5f, 0.5f, none}},
        {"valid 0, rise 10, dt 1",
         1,
         0.0f,
         10.0f,
         1.0f,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, none}},
        {"valid 0.5: the stretch before the first call is not lost",
         1,
         0.5f,
         10.0f,
         1.0f,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {0.05f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.05f, none}},
        {"whole span between two calls: applied once", 1, 0.2f, 0.5f, 1.0f, {0, 1, 2}, {1, none, none}},
        {"later valid time", 1, 30.0f, 2.0f, 1.0f, {0, 29, 30, 31, 32}, {none, none, 0.5f, 0.5f, none}},
        {"negative valid time: never", 1, -5.0f, 10.0f, 1.0f, {0, 1}, {none, none}},
        {"negative valid time, whole: never", 0, -5.0f, 0.0f, 1.0f, {0, 1}, {none, none}},
        {"rise not a multiple of the step",
         1,
         0.0f,
         100.0f,
         30.0f,
         {0, 30, 60, 90, 120},
         {0.3f, 0.3f, 0.3f, 0.1f, none}},
    };
    // A fresh region for each case, so neither retired entries nor solver state carry over between
    // cases.
    for (const Case& c : cases) {
        OneRegion t;
        t.s.common.upztype = c.upztype;
        std::vector<surge::time_window> list = {t.entry(c.valid, c.rise)};
        double sum = 0.0;
        for (size_t n = 0; n < c.times.size(); ++n) {
            const float share = t.call(list, c.times[n], c.dt);
            if (std::isnan(c.shares[n])) {
                EXPECT_TRUE(std::isnan(share)) << c.what << " t=" << c.times[n] << " share " << share;
                continue;
            }
            EXPECT_NEAR(share, c.shares[n], 1e-6f) << c.what << " t=" << c.times[n];
            sum += share;
        }
        // An entry with a negative valid time is never applied. Only the other entries must sum to
        // one whole grid and end retired with valid_time -1.
        if (c.valid >= 0.0f) {
            EXPECT_NEAR(sum, 1.0, 1e-6) << c.what;
            EXPECT_EQ(list[0].valid_time, -1.0f) << c.what << ": a fully applied entry is retired";
        }
    }
}

TEST(TimeWindow, SharesSumToOneGridAtTheRegionsOwnCallTimes) {
    // Calls at the end of each region step as the step driver computes it,
    // t = real(rt + step - rt/2 - 1) * dt / real(rt), for rise times that are
    // and are not whole multiples of the step.
    struct Case {
        float valid, rise, dt;
        int rt;
    } cases[] = {{0.0f, 3.0f, 0.6f, 3},
                 {0.1f, 3.0f, 0.6f, 3},
                 {0.0f, 1.0f, 0.3f, 1},
                 {2.2f, 0.7f, 0.2f, 1},
                 {0.0f, 60.0f, 0.45f, 9}};
    for (const Case& c : cases) {
        OneRegion t;
        std::vector<surge::time_window> list = {t.entry(c.valid, c.rise)};
        double sum = 0.0;
        float share = t.call(list, 0.0f, c.dt);
        if (!std::isnan(share)) sum += share;
        // The loop stops as soon as the entry is retired. The bound of 4000 steps makes a case
        // that never retires end and fail at the checks below.
        for (int step = 1; step <= 4000 && list[0].valid_time >= 0.0f; ++step) {
            // With rt = 3 only steps 2, 5, 8, ... make a call (step % 3 == 2). Their times are
            // (step + 1) * dt / 3, which for dt 0.6 gives 0.6, 1.2, 1.8, one call per dt. With rt
            // = 9 the calls fall on steps 5, 14, ... at (step + 4) * dt / 9.
            if (c.rt != 1 && step % c.rt != c.rt / 2 + 1) continue;
            const float time = static_cast<float>(c.rt + step - c.rt / 2 - 1) * c.dt / static_cast<float>(c.rt);
            share = t.call(list, time, c.dt);
            if (!std::isnan(share)) sum += share;
        }
        EXPECT_EQ(list[0].valid_time, -1.0f) << c.valid << " " << c.rise;
        // applied accumulates the shares given so far and must end at exactly 1.
        EXPECT_EQ(list[0].applied, 1.0f);
        EXPECT_NEAR(sum, 1.0, 1e-6) << c.valid << " " << c.rise << " " << c.dt;
    }
}

TEST(TimeWindow, DueEntriesAddUpAndRaisedFlagZeroesTheField) {
    OneRegion t;
    testsupport::write_grid(t.dir / "h.bin", 0.0, 0.0, 2, 1, 10.0f, {0.25f, 0.25f});
    std::vector<surge::time_window> list = {t.entry(0.0f, 0.0f), t.entry(0.0f, 0.0f, "h.bin"), t.entry(50.0f, 0.0f)};
    // The two entries due at 0 with rise 0 are both applied whole: 1.0 from g.bin plus 0.25 from
    // h.bin. The entry due at 50 keeps its valid time.
    EXPECT_FLOAT_EQ(t.call(list, 0.0f, 1.0f), 1.25f);
    EXPECT_EQ(list[2].valid_time, 50.0f);
    // A flag raised by another region's list: the field is zeroed anyway.
    t.field = {0.0f, 3.0f, 3.0f};
    bool changed = true;
    // At t = 1 no entry is due, since two are retired and one waits for 50. The call still sets
    // the field, because changed comes in already true.
    surge::updatehzz(t.s, 1, 2, t.field.data(), 3, list, 1.0f, 1.0f, changed, 'V');
    EXPECT_EQ(t.field[1], 0.0f);
    EXPECT_EQ(t.field[2], 0.0f);
}

TEST(TimeWindow, InitialHeightAboveTheThresholdOnASeaCellSwitchesTheRegionOn) {
    struct Case {
        const char* what;
        float value, land_value;
        char kind;
        surge::CalcState calc;
    } cases[] = {
        {"exactly the threshold", 0.5f, 0.0f, 'Z', surge::CalcState::not_yet},
        {"above, negative", -0.6f, 0.0f, 'Z', surge::CalcState::calculate},
        {"above on a land cell only", 0.1f, 0.9f, 'Z', surge::CalcState::not_yet},
        {"deformation never switches", 0.9f, 0.9f, 'V', surge::CalcState::not_yet},
    };
    for (const Case& c : cases) {
        OneRegion t;
        // calctrl 1 turns on switching by initial height, with ctrlzth 0.5 as the threshold. The
        // cases show a strict comparison on the absolute value: exactly 0.5 stays not_yet, while
        // -0.6 switches to calculate.
        t.s.common.calctrl = 1;
        t.s.common.ctrlzth = 0.5f;
        // With lm 1, cell 2 is the land cell holding land_value, so a value above the threshold
        // there alone does not switch the region.
        t.s.ts.region(1).lm[2] = 1.0f;
        testsupport::write_grid(t.dir / "z.bin", 0.0, 0.0, 2, 1, 10.0f, {c.value, c.land_value});
        std::vector<surge::time_window> list = {t.entry(0.0f, 0.0f, "z.bin")};
        bool changed = false;
        surge::updatehzz(t.s, 1, 2, t.field.data(), 1, list, 0.0f, 1.0f, changed, c.kind);
        EXPECT_EQ(t.s.ts.region(1).calc, c.calc) << c.what;
    }
}

// A grid file that does not exist ends the run with SolverExit. The last line written to the
// output stream is then the error code.
TEST(TimeWindow, UnreadableGridStopsWithCode101) {
    OneRegion t;
    std::vector<surge::time_window> list = {t.entry(0.0f, 0.0f, "missing.bin")};
    EXPECT_THROW(t.call(list, 0.0f, 1.0f), surge::SolverExit);
    EXPECT_EQ(testsupport::split_lines(t.out.str()).back(), " Error Code: 101");
}
