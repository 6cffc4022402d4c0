// Arrival times and maxima of coastal points and land cells, followed over
// a few steps of hand-set levels.
#include <gtest/gtest.h>

#include "output/recording.h"
#include "recording_fixture.h"

using namespace surge;
using recfix::Outputs;

namespace {

// One region of one sea cell with one coastal point; steps of 60 s.
struct Point {
    Outputs out;
    RegionState* rs;
    explicit Point(std::vector<float> thr1, std::vector<float> thr2 = {}) {
        auto set = [](arrival_setting& a, std::vector<float> t) {
            a.nthr = static_cast<int>(t.size());
            a.thr = std::move(t);
        };
        set(out.s.common.arrival(id_arrtch), std::move(thr1));
        set(out.s.common.arrival(id_arrtcrh), std::move(thr2));
        rs = &out.add_region(1, 1, 10.0f, 60.0f);
        rs->nep = 1;
        rs->ep = {{1, 1}};
        rs->epid = {"P01"};
        out.presets();
    }
    // Sets the new level and runs the update of loop step `step`.
    void level(int step, float z) {
        rs->z[1][1] = z;
        tsunami_cal_arrivaltime(out.s, step);
    }
};

}  // namespace

TEST(Arrival, CoastalThresholdsAndMaximum) {
    struct Case {
        const char* what;
        std::vector<float> thr;
        std::vector<float> levels;  // steps 1, 2, ...
        std::vector<float> times;   // per threshold
        float max, tmax;
    } cases[] = {
        {"rising", {50, 70}, {0.2f, 0.5f, 0.7f, 0.1f, 0.9f}, {120, 180}, 0.9f, 300},
        {"draw-down", {-30}, {0.1f, -0.2f, -0.3f, -0.5f}, {180}, 0.1f, 60},
        {"zero reached at a level of 0", {0}, {-0.1f, 0.0f}, {120}, 0.0f, 120},
        {"equal later maximum keeps its time", {}, {0.4f, 0.2f, 0.4f}, {}, 0.4f, 60},
        {"never reached", {100}, {0.5f}, {-9999}, 0.5f, 60},
    };
    for (const Case& c : cases) {
        Point p(c.thr);
        for (size_t i = 0; i < c.levels.size(); ++i) p.level(static_cast<int>(i) + 1, c.levels[i]);
        std::vector<float> got(p.rs->wlarrt.begin() + 1, p.rs->wlarrt.end());
        EXPECT_EQ(got, c.times) << c.what;
        EXPECT_EQ(p.rs->maxwlt[1], c.max) << c.what;
        EXPECT_EQ(p.rs->maxwlt[2], c.tmax) << c.what;
    }
}

TEST(Arrival, TideAndRelativeHeightAfterUplift) {
    // Values exact in binary; thresholds at the reached heights count.
    Point p({125, 126}, {50, 75, 76});
    p.out.s.common.tidewl = 0.5f;
    // Ground raised by 0.5 m: still-water depth 9.5 m of an initial 10 m.
    p.rs->hz[1] = 9.5f;
    p.level(1, 0.75f);  // water level 1.25 m, relative height 0.75 m
    EXPECT_EQ(p.rs->maxwlt, (std::vector<float>{-9999.0f, 1.25f, 60.0f}));
    EXPECT_EQ(p.rs->maxrht, (std::vector<float>{-9999.0f, 0.75f, 60.0f}));
    EXPECT_EQ(p.rs->wlarrt, (std::vector<float>{-9999.0f, 60.0f, -9999.0f}));
    EXPECT_EQ(p.rs->rharrt, (std::vector<float>{-9999.0f, 60.0f, 60.0f, -9999.0f}));
}

TEST(Arrival, PointOnLandKeepsItsPresets) {
    Point p({0, -30}, {0});
    p.rs->lm[1] = 2.0f;
    p.level(1, 1.0f);
    p.level(2, -1.0f);
    for (const Field* f : {&p.rs->maxwlt, &p.rs->maxrht, &p.rs->wlarrt, &p.rs->rharrt})
        for (size_t i = 1; i < f->size(); ++i) EXPECT_EQ((*f)[i], -9999.0f);
}

TEST(Arrival, ListsOfDifferentCountsUseTheirOwnBlocks) {
    Outputs out;
    out.s.common.arrival(id_arrtch).nthr = 3;
    out.s.common.arrival(id_arrtch).thr = {10, 20, 30};
    out.s.common.arrival(id_arrtcrh).nthr = 5;
    out.s.common.arrival(id_arrtcrh).thr = {10, 20, 30, 40, 50};
    RegionState& rs = out.add_region(2, 1, 10.0f, 2.0f, 2);
    rs.nep = 2;
    rs.ep = {{1, 1}, {2, 1}};
    rs.epid = {"A", "B"};
    out.presets();
    rs.z[1] = {0.0f, 0.0f, 0.25f};      // only point 2 reaches 10 and 20 cm
    tsunami_cal_arrivaltime(out.s, 3);  // region time 3 x 2 / 2 = 3 s
    const float n = -9999.0f;
    EXPECT_EQ(rs.wlarrt, (std::vector<float>{n, n, n, n, 3, 3, n}));
    EXPECT_EQ(rs.rharrt, (std::vector<float>{n, n, n, n, n, n, 3, 3, n, n, n}));
    EXPECT_EQ(rs.maxwlt, (std::vector<float>{n, 0.0f, 3, 0.25f, 3}));
}

TEST(Arrival, LandCellsOfTheLastRegion) {
    Outputs out;
    out.s.common.arrival(id_arrtli).nthr = 2;
    out.s.common.arrival(id_arrtli).thr = {10, -5};
    RegionState& r1 = out.add_region(3, 1, 10.0f, 1.0f, 1, LongWave::nonlinear);
    RegionState& r2 = out.add_region(3, 1, 10.0f, 1.0f, 1, LongWave::nonlinear);
    for (RegionState* rs : {&r1, &r2}) rs->lm = {0.0f, 0.0f, 1.0f, 2.0f};  // sea, land, land
    out.presets();
    // Total depths of steps 1..3: the sea cell and the never-wetted land
    // cell (depth 0) keep their presets.
    const float depths[3][4] = {{0, 0.5f, 0, 0.05f}, {0, 0.9f, 0, 0.2f}, {0, 0.9f, 0, 0.1f}};
    for (int step = 1; step <= 3; ++step) {
        for (RegionState* rs : {&r1, &r2}) rs->dz[1].assign(depths[step - 1], depths[step - 1] + 4);
        tsunami_cal_arrivaltime(out.s, step);
    }
    using V = std::vector<float>;
    EXPECT_EQ(r2.maxsd, (V{0.0f, -999.0f, 0.0f, 0.2f}));
    EXPECT_EQ(r2.maxsdarrt, (V{-99.0f, -999.0f, -99.0f, 2.0f}));
    // Per cell: threshold 10 cm, then -5 cm (a positive depth never falls to it).
    EXPECT_EQ(r2.sdarrt, (V{-99.0f, -999.0f, -999.0f, -99.0f, -99.0f, 2.0f, -99.0f}));
    // Region 1 is not the last: no land values.
    EXPECT_EQ(r1.maxsd, (V{0.0f, -999.0f, 0.0f, 0.0f}));
}

TEST(Arrival, SlowerLastRegionRecordsTheTimeOfTheLoopStep) {
    // A last region of step multiple 3 (time step 1.5 s over loop steps of
    // 0.5 s) is recorded at every loop step with the loop step's time:
    // step n at n * 1.5 / 3 s. Its coastal point reaches 10 cm at step 7
    // (3.5 s) and its highest level at step 8 (4 s); its land cell is wetted
    // deepest at step 8 and passes 5 cm at step 7.
    Outputs out;
    out.s.common.arrival(id_arrtch).nthr = 1;
    out.s.common.arrival(id_arrtch).thr = {10};
    out.s.common.arrival(id_arrtli).nthr = 1;
    out.s.common.arrival(id_arrtli).thr = {5};
    out.add_region(2, 1, 30.0f, 0.5f, 1, LongWave::nonlinear);
    RegionState& rs = out.add_region(2, 1, 10.0f, 1.5f, 3, LongWave::nonlinear);
    rs.nep = 1;
    rs.ep = {{1, 1}};
    rs.epid = {"P"};
    rs.lm = {0.0f, 0.0f, 1.0f};
    out.presets();
    const float levels[] = {0.0f, 0.0f, 0.02f, 0.02f, 0.05f, 0.05f, 0.12f, 0.3f, 0.1f};
    const float depths[] = {0.0f, 0.0f, 0.0f, 0.01f, 0.01f, 0.01f, 0.06f, 0.2f, 0.1f};
    for (int step = 1; step <= 9; ++step) {
        rs.z[1][1] = levels[step - 1];
        rs.dz[1][2] = depths[step - 1];
        tsunami_cal_arrivaltime(out.s, step);
    }
    EXPECT_EQ(rs.wlarrt[1], 3.5f);
    EXPECT_EQ(rs.maxwlt[1], 0.3f);
    EXPECT_EQ(rs.maxwlt[2], 4.0f);
    EXPECT_EQ(rs.maxsd[2], 0.2f);
    EXPECT_EQ(rs.maxsdarrt[2], 4.0f);
    EXPECT_EQ(rs.sdarrt[2], 3.5f);  // cell 2, its one threshold
}
