// Walls and overflow: Homma's discharge against hand-computed heads, the
// fragile-wall blend, wall failure and the face types overflow leaves alone.
#include "stepping/walls.h"

#include <gtest/gtest.h>

#include <cmath>

#include "region_fixture.h"
#include "state/constant.h"

using namespace surge;
using fixture::cell;

namespace {

// Homma's coefficients: complete overflow 0.35 h1 sqrt(2 g h1), submerged
// overflow 0.91 h2 sqrt(2 g (h1 - h2)), standard gravity.
double homma_complete(double h1) { return 0.35 * h1 * std::sqrt(2.0 * 9.80665 * h1); }
double homma_submerged(double h1, double h2) { return 0.91 * h2 * std::sqrt(2.0 * 9.80665 * (h1 - h2)); }

}  // namespace

TEST(FlowHomma, HeadsAndDischarge) {
    // Crest 1 m above the tide level (face depth -1).
    struct Case {
        const char* what;
        float za, zb, h1, h2;
        double q;
    } cases[] = {
        {"complete toward b", 2.0f, 0.5f, 1.0f, -0.5f, homma_complete(1.0)},
        {"complete toward a", 0.5f, 2.0f, 1.0f, -0.5f, -homma_complete(1.0)},
        {"complete at the 2/3 limit", 1.75f, 0.5f, 0.75f, -0.5f, homma_complete(0.75)},
        {"submerged toward b", 2.0f, 1.8f, 1.0f, 0.8f, homma_submerged(1.0, 0.8)},
        {"submerged toward a", 1.8f, 2.0f, 1.0f, 0.8f, -homma_submerged(1.0, 0.8)},
        {"below the crest", 0.8f, 0.5f, -0.2f, -0.5f, 0.0},
        {"equal levels over the crest", 1.5f, 1.5f, 0.5f, 0.5f, 0.0},
    };
    for (const Case& c : cases) {
        float h1, h2, q;
        flow_homma(c.za, c.zb, -1.0f, h1, h2, q);
        EXPECT_FLOAT_EQ(h1, c.h1) << c.what;
        EXPECT_FLOAT_EQ(h2, c.h2) << c.what;
        EXPECT_NEAR(q, c.q, 2e-5 * std::max(1.0, std::fabs(c.q))) << c.what;
    }
    // Hand-computed check values.
    float h1, h2, q;
    flow_homma(2.0f, 1.8f, -1.0f, h1, h2, q);
    EXPECT_NEAR(q, 1.44186f, 1e-5f);
    flow_homma(2.0f, 0.5f, -1.0f, h1, h2, q);
    EXPECT_EQ(q, 1.55004f);
    // A head of exactly gx over the crest overflows; just below does not.
    flow_homma(1.0f + gx, 0.0f, -1.0f, h1, h2, q);
    EXPECT_GT(q, 0.0f);
    flow_homma(0.0f, 0.0f, 0.5e-5f, h1, h2, q);
    EXPECT_EQ(q, 0.0f);
}

TEST(FlowFragility, FailureProbabilityBlend) {
    // Beds of 2 m and 3 m, crest depth -1: wall height 3 m over the shallower
    // bed; the highest water over that bed against the wall height gives r.
    struct Case {
        const char* what;
        float za, zmaxa, zb, zmaxb, h;
        double p;
    } cases[] = {
        {"r = 3.5/3", 0.5f, 1.5f, 0.0f, 0.0f, -1.0f, (1.0 - std::cos((3.5 / 3.0 - 1.0) * M_PI)) / 2.0},
        {"r = 1.5", 0.0f, 0.0f, 2.5f, 0.0f, -1.0f, 0.5},
        {"r = 1 exactly", 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0},
        {"r < 1", 0.5f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0},
        {"r = 2", 4.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1.0},
        {"r > 2", 0.0f, 9.0f, 0.0f, 0.0f, -1.0f, 1.0},
        {"crest not above the bed", 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 1.0},
    };
    for (const Case& c : cases) {
        float q;
        flow_fragility(2.0f, 3.0f, c.h, c.zmaxa, c.zmaxb, c.za, c.zb, 0.0f, 1.0f, q);
        EXPECT_NEAR(q, c.p, 1e-6) << c.what;
        flow_fragility(2.0f, 3.0f, c.h, c.zmaxa, c.zmaxb, c.za, c.zb, 1.0f, 0.0f, q);
        EXPECT_NEAR(q, 1.0 - c.p, 1e-6) << c.what;
    }
    float q;
    flow_fragility(2.0f, 3.0f, -1.0f, 1.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, q);
    EXPECT_NEAR(q, 0.0670f, 1e-4f);
}

namespace {

// A 3x3 region, depth 3 m, with one wall on the east face of cell (2,2)
// (crest 1 m above the tide) and levels za west of it and zb east of it.
struct WallCase {
    RegionState rg = fixture::flat_region(3, 3, 3.0f, 1.0f, 10.0f, 10.0f);
    int k = cell(rg, 2, 2);
    WallCase(int type, float za, float zb, float free_flux) {
        rg.ir[2 * k] = type;
        rg.hm[k] = -1.0f;
        rg.z[1][k] = za;
        rg.z[1][k + 1] = zb;
        rg.m[1][k] = free_flux;
    }
};

}  // namespace

TEST(Overflow, WallTypes) {
    const float complete = 1.55004f;  // h1 = 1 m, complete overflow
    struct Case {
        const char* what;
        int type;
        float za, free_flux, want_flux;
        int want_type;
        bool want_changed;
    } cases[] = {
        {"type 1 fails at its first overflow", 1, 2.0f, 5.0f, complete, -1, true},
        {"type 1 below its crest holds", 1, 0.8f, 5.0f, 0.0f, 1, false},
        {"type 100 carries the discharge", 100, 2.0f, 5.0f, complete, 100, false},
        {"type 100 below its crest carries 0", 100, 0.8f, 5.0f, 0.0f, 100, false},
        {"failed wall keeps the free flux", -1, 2.0f, 5.0f, 5.0f, -1, false},
        {"type 3 keeps the free flux", 3, 2.0f, 5.0f, 5.0f, 3, false},
        {"no wall keeps the free flux", 0, 2.0f, 5.0f, 5.0f, 0, false},
    };
    for (const Case& c : cases) {
        WallCase w(c.type, c.za, 0.5f, c.free_flux);
        bool changed = false;
        overflow(w.rg, changed);
        EXPECT_EQ(w.rg.m[1][w.k], c.want_flux) << c.what;
        EXPECT_EQ(w.rg.ir[2 * w.k], c.want_type) << c.what;
        EXPECT_EQ(changed, c.want_changed) << c.what;
    }
}

TEST(Overflow, FailedFlagIsNeverCleared) {
    WallCase w(100, 0.8f, 0.5f, 0.0f);
    bool changed = true;  // raised by an earlier region of the step
    overflow(w.rg, changed);
    EXPECT_TRUE(changed);
}

TEST(Overflow, FragileWallBlends) {
    // Beds 2 m (cell a) and 3 m (cell b), crest depth -1: wall height 3 m.
    // Highest level 2.5 m: r = (2.5 + 2)/3 = 1.5, p = 0.5; the discharge has
    // h1 = 1.5 and h2 = -1 (complete overflow).
    WallCase w(2, 2.5f, 0.0f, 4.0f);
    w.rg.hz[w.k] = 2.0f;
    w.rg.hz[w.k + 1] = 3.0f;
    bool changed = false;
    overflow(w.rg, changed);
    EXPECT_NEAR(w.rg.m[1][w.k], 0.5 * homma_complete(1.5) + 0.5 * 4.0, 1e-4);
    EXPECT_EQ(w.rg.ir[2 * w.k], 2);
    EXPECT_FALSE(changed);
    // The running maximum of a cell counts like its level.
    WallCase m(2, 0.0f, 0.0f, 4.0f);
    m.rg.hz[m.k] = 2.0f;
    m.rg.hz[m.k + 1] = 3.0f;
    m.rg.zmax[m.k + 1] = 4.0f;  // r = 6/3 = 2: the wall is gone
    overflow(m.rg, changed);
    EXPECT_EQ(m.rg.m[1][m.k], 4.0f);
}

TEST(Overflow, NorthFacesAndSkippedCells) {
    // A north wall of type 1 between (2,1) and (2,2), water 1 m over the
    // crest on the south side: discharge northward, the wall fails.
    RegionState rg = fixture::flat_region(3, 3, 3.0f, 1.0f, 10.0f, 10.0f);
    const int k = cell(rg, 2, 1);
    rg.ir[2 * k - 1] = 1;
    rg.hn[k] = -1.0f;
    rg.z[1][k] = 2.0f;
    rg.z[1][k + 3] = 0.5f;
    // The cell's east face lies deeper than hmax allows: the north wall is
    // still treated.
    rg.hm[k] = -100.5f;
    rg.ir[2 * k] = 100;
    rg.m[1][k] = 9.0f;
    bool changed = false;
    overflow(rg, changed);
    EXPECT_EQ(rg.n[1][k], 1.55004f);
    EXPECT_EQ(rg.ir[2 * k - 1], -1);
    EXPECT_TRUE(changed);
    EXPECT_EQ(rg.m[1][k], 9.0f);
    // A cell of never-wet ground is skipped with both its walls.
    RegionState hi = fixture::flat_region(3, 3, 3.0f, 1.0f, 10.0f, 10.0f);
    hi.hz[k] = -100.5f;
    hi.ir[2 * k - 1] = 1;
    hi.hn[k] = -1.0f;
    hi.z[1][k] = 2.0f;
    hi.n[1][k] = 9.0f;
    changed = false;
    overflow(hi, changed);
    EXPECT_EQ(hi.n[1][k], 9.0f);
    EXPECT_EQ(hi.ir[2 * k - 1], 1);
    EXPECT_FALSE(changed);
}
