
// Whole non-linear cases stepped through the drivers and checked against
// ground truth: a lake at rest over uneven ground with land and walls, the
// Ritter dam break on a dry bed, wall failure and Homma's discharge, the
// independence from the number of threads, and calculation control waking a
// nested non-linear child when the parent's wave reaches it.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "case_fixture.h"
#include "coastal_case.h"
#include "state/solver.h"
#include "step_run.h"

using fixture::CaseText;
using fixture::RegionBlock;
using fixture::StepRun;
using surge::CalcState;
using surge::RegionState;
using testsupport::cell_grid;
using testsupport::face_grid;
using testsupport::TempDir;
using testsupport::write_file;
using testsupport::write_grid;
using testsupport::write_grid_int;

namespace {

constexpr double kG = 9.8;

int cell_of(const RegionState& rg, int i, int j) { return (j - 1) * rg.inum + i; }

// One non-linear region of nx x ny cells of size `cell` in directory dir,
// with the grids given (empty: no file).
struct NlCase : fixture::OneRegionCase {
    NlCase(int nx_, int ny_, float cell_, const std::string& total, const std::string& dtmin)
        : OneRegionCase(nx_, ny_, cell_, total, dtmin) {
        region.nl = 1;
    }
};

}  // namespace

TEST(NlCases, LakeAtRestStaysExactlyAtRest) {
    // Uneven ground from 30 m deep in the west to 20 m high in the east, an
    // island, a very shallow cell, walls of every type with crests above and
    // below the water: nothing may move, bit for bit, over 400 steps.
    NlCase c(24, 16, 10.0f, "80.0", "0.2");
    c.grid("tpg.bin",
           cell_grid(24, 16,
                     [](int i, int j) {
                         if (i >= 9 && i <= 11 && j >= 7 && j <= 9) return 3.0f;  // island
                         if (i == 13 && j == 4) return -0.005f;                   // 5 mm of water
                         return -30.0f + 2.2f * float(i) + 1.5f * std::sin(0.9f * float(j));
                     }),
           &RegionBlock::tpg);
    c.walls(face_grid<int32_t>(24, 16,
                               [](int i, int j, bool east) {
                                   if (east && i == 4 && j >= 2 && j <= 12) return 1;  // dry crest, fails if overflowed
                                   if (!east && j == 12 && i >= 2 && i <= 7) return 100;  // submerged crest
                                   if (east && i == 6 && j >= 3 && j <= 10) return 2;     // fragile, submerged
                                   if (!east && j == 3 && i >= 5 && i <= 8) return 1;     // submerged, breakable
                                   return 0;
                               }),
            face_grid<float>(24, 16, [](int i, int j, bool east) {
                if (east && i == 4) return 1.0f;
                if (!east && j == 12) return -2.0f;
                if (east && i == 6) return -3.0f;
                if (!east && j == 3) return -5.0f;
                (void)j;
                return 0.0f;
            }));
    c.write();
    StepRun run(c.dir.path());
    const RegionState& rg = run.s.ts.region(1);
    const RegionState start = rg;
    int dry = 0, wet = 0;
    for (int k = 1; k <= rg.cnum; ++k) (rg.dz[0][k] > 0.0f ? wet : dry)++;
    ASSERT_GT(dry, 50);
    ASSERT_GT(wet, 100);
    bool walls_changed = false;
    run.run_to(400, [&](int) { walls_changed = walls_changed || run.s.ts.wall_changed; });
    EXPECT_FALSE(walls_changed);
    auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
        for (size_t k = 1; k < a.size(); ++k)
            if (!(a[k] == b[k])) return false;
        return true;
    };
    for (int level = 0; level < 2; ++level) {
        EXPECT_TRUE(same(rg.z[level], start.z[level])) << level;
        EXPECT_TRUE(same(rg.dz[level], start.dz[level])) << level;
        EXPECT_TRUE(same(rg.m[level], start.m[level])) << level;
        EXPECT_TRUE(same(rg.n[level], start.n[level])) << level;
    }
    for (int k = 1; k <= rg.cnum; ++k) {
        EXPECT_EQ(rg.m[0][k], 0.0f);
        EXPECT_EQ(rg.n[0][k], 0.0f);
    }
    EXPECT_EQ(rg.ir, start.ir);
}

namespace {

// Ritter's dam break: still water of depth h0 for x < 0 beside a dry flat
// bed, no friction: h = (2 c0 - x/t)^2 / (9 g) for -c0 t < x < 2 c0 t.
double ritter(double x, double t, double h0) {
    const double c0 = std::sqrt(kG * h0);
    if (x <= -c0 * t) return h0;
    if (x >= 2 * c0 * t) return 0.0;
    const double s = 2 * c0 - x / t;
    return s * s / (9 * kG);
}

}  // namespace

TEST(NlCases, RitterDamBreakOnDryBed) {
    // A channel of 300 cells of 1 m: 3 water rows between two land rows on
    // each side, so every water row keeps its advection terms; 1 m of water
    // west of the dam at x = 100 m, dry bed east of it; no friction.
    const int nx = 300, ny = 7, dam = 100;
    const double h0 = 1.0, dt = 0.05, c0 = std::sqrt(kG * h0);
    NlCase c(nx, ny, 1.0f, "20.0", "0.05");
    // The velocity limit sits just above the largest speed of the exact
    // solution (2 c0 = 6.26 m/s at the tip), so it changes nothing Ritter's
    // solution holds; it keeps the thin film at the tip from running away.
    c.text.flow = "6.3";
    c.text.froude = "0.0";
    c.grid("tpg.bin", cell_grid(nx, ny, [](int, int j) { return j >= 3 && j <= 5 ? -1.0f : 10.0f; }),
           &RegionBlock::tpg);
    c.grid("iwh.bin", cell_grid(nx, ny, [&](int i, int) { return i <= dam ? 0.0f : -1.0f; }), &RegionBlock::iwh);
    c.grid("fm.bin", std::vector<float>(size_t(nx) * ny, 0.0f), &RegionBlock::fm);
    c.write();
    StepRun run(c.dir.path());
    const RegionState& rg = run.s.ts.region(1);
    ASSERT_EQ(rg.dz[0][cell_of(rg, dam + 1, 4)], 0.0f);  // the bed starts dry
    const int row = 4;
    auto depth = [&](int i) { return double(rg.dz[0][cell_of(rg, i, row)]); };
    auto x_of = [&](int i) { return (i - 0.5) - dam; };
    // Position of the point where the depth falls to h0/10, by linear
    // interpolation between the cells around it.
    auto tenth_point = [&] {
        for (int i = dam; i < nx; ++i)
            if (depth(i) >= 0.1 * h0 && depth(i + 1) < 0.1 * h0)
                return x_of(i) + (depth(i) - 0.1 * h0) / (depth(i) - depth(i + 1));
        return -1e9;
    };
    run.run_to(200);
    const double x10 = tenth_point();
    run.run_to(400);
    const double t = 400 * dt;
    const double x20 = tenth_point();

    // The depth at the dam site is 4/9 h0.
    EXPECT_NEAR(0.5 * (depth(dam) + depth(dam + 1)), 4.0 / 9.0 * h0, 0.02 * h0);
    // Undisturbed water beyond the rarefaction and the profile across it
    // within a few centimetres per metre of h0, away from the front's tip.
    double worst = 0.0;
    for (int i = 1; i <= nx; ++i) {
        const double x = x_of(i);
        if (x > c0 * t) break;
        worst = std::max(worst, std::fabs(depth(i) - ritter(x, t, h0)));
    }
    EXPECT_LT(worst, 0.03 * h0);
    // The tenth-depth point moves at Ritter's speed (2 - 3/sqrt(10)) c0.
    const double speed = (x20 - x10) / (200 * dt);
    const double want = (2.0 - 3.0 / std::sqrt(10.0)) * c0;
    EXPECT_NEAR(speed / want, 1.0, 0.15) << speed << " m/s against " << want;
    // No water runs far beyond the front 2 c0 t.
    for (int i = 1; i <= nx; ++i)
        if (x_of(i) > 1.1 * 2 * c0 * t) {
            EXPECT_EQ(depth(i), 0.0) << i;
        }
    // Water is conserved: the dry bed only takes what the reservoir lost.
    double volume = 0.0;
    for (int i = 1; i <= nx; ++i) volume += depth(i);
    EXPECT_NEAR(volume, dam * h0, 1e-3 * dam * h0);
}

TEST(NlCases, WallFailsAtFirstOverflowOrHolds) {
    // 12 x 5 cells of 10 m, ground 2 m below the tide west of a wall across
    // the channel (east faces of column 6) and 3 m below east of it, the
    // crest 1 m above the tide; 1.5 m of water above the tide west of it, still water east.
    // Step 1 sees heads h1 = 0.5 m and h2 = -1 m: complete overflow with
    // Homma's q = 0.35 h1 sqrt(2 g h1).
    const double q1 = 0.35 * 0.5 * std::sqrt(2 * 9.80665 * 0.5);
    for (int type : {1, 100}) {
        NlCase c(12, 5, 10.0f, "10.0", "0.1");
        c.grid("tpg.bin", cell_grid(12, 5, [](int i, int) { return i <= 6 ? -2.0f : -3.0f; }), &RegionBlock::tpg);
        c.grid("iwh.bin", cell_grid(12, 5, [](int i, int) { return i <= 6 ? 1.5f : 0.0f; }), &RegionBlock::iwh);
        c.walls(face_grid<int32_t>(12, 5, [&](int i, int, bool east) { return east && i == 6 ? type : 0; }),
                face_grid<float>(12, 5, [](int i, int, bool east) { return east && i == 6 ? 1.0f : 0.0f; }));
        c.write();
        StepRun run(c.dir.path());
        const RegionState& rg = run.s.ts.region(1);
        const int k = cell_of(rg, 6, 3);
        ASSERT_EQ(rg.hm[k], -1.0f) << type;  // the crest limits the face depth
        run.run_to(1);
        EXPECT_NEAR(rg.m[0][k], q1, 1e-5) << type;
        if (type == 1) {
            // Failed in the step of its first overflow: no wall from then on,
            // the face depth is the mean of its two cells.
            EXPECT_TRUE(run.s.ts.wall_changed);
            for (int j = 1; j <= 5; ++j) {
                EXPECT_EQ(rg.ir[2 * cell_of(rg, 6, j)], -1);
                EXPECT_EQ(rg.hm[cell_of(rg, 6, j)], 2.5f);
            }
            // The water now flows through the gap like elsewhere: the face
            // carries more than the overflow formula allowed.
            run.run_to(3);
            EXPECT_GT(rg.m[0][k], 1.5 * q1);
        } else {
            // Never fails; every step carries the discharge of that step's
            // levels (the face keeps its crest depth).
            run.run_to(30, [&](int) {
                EXPECT_EQ(rg.ir[2 * k], 100);
                EXPECT_EQ(rg.hm[k], -1.0f);
                const double za = rg.z[0][k], zb = rg.z[0][k + 1];
                const double h1 = -1.0 + std::max(za, zb), h2 = -1.0 + std::min(za, zb);
                double q = 0.0;
                if (h1 >= 1e-5)
                    q = (2.0 / 3.0 * h1 >= h2) ? 0.35 * h1 * std::sqrt(2 * 9.80665 * h1)
                                               : 0.91 * h2 * std::sqrt(2 * 9.80665 * (h1 - h2));
                EXPECT_NEAR(rg.m[0][k], zb > za ? -q : q, 2e-5 * std::max(1.0, q));
            });
            EXPECT_FALSE(run.s.ts.wall_changed);
        }
    }
}

namespace {

// Every per-cell field of every region, bit for bit.
bool same_state(const surge::Solver& a, const surge::Solver& b) {
    for (int r = 1; r <= a.ts.na; ++r) {
        const RegionState& x = a.ts.region(r);
        const RegionState& y = b.ts.region(r);
        for (auto f :
             {&RegionState::z, &RegionState::m, &RegionState::n, &RegionState::dz, &RegionState::dm, &RegionState::dn})
            for (int level = 0; level < 2; ++level)
                if (std::memcmp((x.*f)[level].data(), (y.*f)[level].data(), (x.*f)[level].size() * sizeof(float)))
                    return false;
        using CellField = surge::Field RegionState::*;
        const CellField cell_fields[] = {&RegionState::zmax, &RegionState::zmin, &RegionState::hm, &RegionState::hn};
        for (CellField f : cell_fields)
            if (std::memcmp((x.*f).data(), (y.*f).data(), (x.*f).size() * sizeof(float))) return false;
        if (x.ir != y.ir) return false;
    }
    return true;
}

}  // namespace

TEST(NlCases, ThreadCountDoesNotChangeANestedRun) {
    TempDir dir;
    fixture::CoastalCase c("150.0", false);
    c.text.outputs_off();
    c.write(dir.path());
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    StepRun one(dir.path());
    one.run_to(300);
    omp_set_num_threads(std::max(3, omp_get_num_procs()));
    StepRun all(dir.path());
    all.run_to(300);
    omp_set_num_threads(saved);
    // The wave has reached the child and moved water there.
    const RegionState& child = one.s.ts.region(2);
    float moved = 0.0f;
    for (int k = 1; k <= child.cnum; ++k) moved = std::max(moved, std::fabs(child.m[0][k]));
    EXPECT_GT(moved, 0.01f);
    EXPECT_TRUE(same_state(one.s, all.s));
}

TEST(NlCases, CalculationControlWakesTheChildWhenTheWaveArrives) {
    // Control on: the parent starts by its own initial height, the child
    // waits. The child must switch to "start next step" in the very step
    // whose new parent level first exceeds the threshold (strictly) on a sea
    // cell of the parent border around its footprint, and calculate from
    // the next step on.
    TempDir dir;
    fixture::CoastalCase c("150.0", true);
    c.text.outputs_off();
    c.write(dir.path());
    StepRun run(dir.path());
    const RegionState& parent = run.s.ts.region(1);
    const RegionState& child = run.s.ts.region(2);
    ASSERT_EQ(parent.calc, CalcState::calculate);
    ASSERT_EQ(child.calc, CalcState::not_yet);
    const std::vector<float> child_start = child.z[0];
    const float threshold = 0.01f;
    // The border of the footprint widened by one parent cell.
    const int i0 = c.fi0 - 1, j0 = c.fj0 - 1, i1 = c.fi1 + 1, j1 = c.fj1 + 1;
    auto edge_max = [&] {
        float zmax = 0.0f;
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                if (i != i0 && i != i1 && j != j0 && j != j1) continue;
                if (fixture::CoastalCase::ground((i - 1) * c.pcell, (j - 1) * c.pcell) >= 0.0) continue;  // land
                zmax = std::max(zmax, std::fabs(parent.z[0][cell_of(parent, i, j)]));
            }
        return zmax;
    };
    int predicted = 0;
    std::vector<CalcState> states;
    run.run_to(300, [&](int step) {
        if (predicted == 0 && edge_max() > threshold) predicted = step;
        states.push_back(child.calc);
        if (predicted == 0) {
            EXPECT_EQ(child.z[0], child_start) << step;  // not calculated: untouched
        }
    });
    ASSERT_GT(predicted, 0) << "the wave never reached the child";
    // Long-wave travel from the hump (x = 900 m) to the edge (x = 3195 m)
    // over depths of about 54 m to 25 m takes about 100 s; the threshold is
    // met by the wave's leading slope a little earlier.
    EXPECT_GT(predicted * 0.5, 40.0);
    EXPECT_LT(predicted * 0.5, 130.0);
    for (int step = 1; step <= 300; ++step) {
        const CalcState want = step < predicted    ? CalcState::not_yet
                               : step == predicted ? CalcState::start_next
                                                   : CalcState::calculate;
        ASSERT_EQ(states[size_t(step - 1)], want) << "step " << step << ", predicted " << predicted;
    }
    EXPECT_EQ(run.s.common.calctrl, 0);
}

TEST(NlCases, RunUpOnABeachKeepsTheWater) {
    // A closed basin of 80 x 12 cells of 10 m whose bed rises from 10 m
    // below the tide in the west to 5 m above it in the east; a 1 m hump
    // runs up the beach, wets land that started dry, and runs back. The
    // total water volume stays what it was: wetting and drying only move
    // water (a drying cell gives up at most gx of depth).
    const int nx = 80, ny = 12;
    NlCase c(nx, ny, 10.0f, "300.0", "0.2");
    auto bed = [](int i) { return -10.0f + 15.0f * float(i - 1) / 79.0f; };
    c.grid("tpg.bin", cell_grid(nx, ny, [&](int i, int) { return bed(i); }), &RegionBlock::tpg);
    c.grid("iwh.bin", cell_grid(nx, ny, [](int i, int) { return std::exp(-float((i - 15) * (i - 15)) / 18.0f); }),
           &RegionBlock::iwh);
    c.write();
    StepRun run(c.dir.path());
    const RegionState& rg = run.s.ts.region(1);
    auto volume = [&] {
        double v = 0.0;
        for (int k = 1; k <= rg.cnum; ++k) v += rg.dz[0][k];
        return v;
    };
    const double v0 = volume();
    int first_dry = 0;  // first column of land that starts dry
    for (int i = 1; i <= nx && first_dry == 0; ++i)
        if (rg.dz[0][cell_of(rg, i, 6)] == 0.0f) first_dry = i;
    ASSERT_GT(first_dry, 40);
    int reach = first_dry - 1;
    double worst = 0.0;
    run.run_to(1500, [&](int) {
        for (int i = first_dry; i <= nx; ++i)
            if (rg.dz[0][cell_of(rg, i, 6)] > 0.0f) reach = std::max(reach, i);
        worst = std::max(worst, std::fabs(volume() - v0));
    });
    EXPECT_GT(reach, first_dry + 1) << "the wave did not run up the beach";
    EXPECT_LT(worst, 1e-4 * v0) << "volume " << v0;
}

namespace {

// A basin of 22 x 16 cells of 10 m (land on every edge) with a beach, an
// island, a breakwater and a submerged wall, built as given or mirrored
// east-west (flip_x) or north-south (flip_y). A hump of water west of the
// middle runs up the beach, over and around the walls and back.
struct MirrorCase {
    static constexpr int nx = 22, ny = 16;
    bool flip_x, flip_y;
    NlCase c{nx, ny, 10.0f, "60.0", "0.2"};
    // The cell of the original case shown at cell (i, j) of this one.
    int src_i(int i) const { return flip_x ? nx + 1 - i : i; }
    int src_j(int j) const { return flip_y ? ny + 1 - j : j; }
    MirrorCase(bool fx, bool fy) : flip_x(fx), flip_y(fy) {
        auto ground = [](int i, int j) {
            if (i <= 2 || i >= nx - 1 || j <= 2 || j >= ny - 1) return 8.0f;  // land on every edge
            if (i >= 8 && i <= 9 && j >= 6 && j <= 7) return 1.5f;            // island
            return -6.0f + 0.55f * float(i) + 0.3f * std::cos(0.7f * float(j)) + 0.1f * float(j % 3);
        };
        auto hump = [](int i, int j) {
            const float di = float(i) - 7.3f, dj = float(j) - 9.6f;
            return 1.6f * std::exp(-(di * di + 0.7f * dj * dj) / 6.0f);
        };
        // Walls of the original on the east face of cell (i, j) (the face
        // toward i+1) and on the north face (toward j+1), with their crests.
        auto wall = [](int i, int j, bool east) -> std::pair<int32_t, float> {
            if (east && i == 12 && j >= 4 && j <= 8) return {100, 0.8f};    // breakwater, overflowed
            if (!east && j == 11 && i >= 10 && i <= 15) return {1, -0.5f};  // submerged, may fail
            return {0, 0.0f};
        };
        c.grid("tpg.bin", cell_grid(nx, ny, [&](int i, int j) { return ground(src_i(i), src_j(j)); }),
               &RegionBlock::tpg);
        c.grid("iwh.bin", cell_grid(nx, ny, [&](int i, int j) { return hump(src_i(i), src_j(j)); }), &RegionBlock::iwh);
        c.grid("fm.bin", std::vector<float>(size_t(nx) * ny, 0.025f), &RegionBlock::fm);
        // The face of (i, j) here is the face of the source cell on the
        // other side when that direction is flipped.
        auto mirrored = [&](int i, int j, bool east) -> std::pair<int32_t, float> {
            int si = src_i(i), sj = src_j(j);
            if (east && flip_x) si -= 1;
            if (!east && flip_y) sj -= 1;
            if (si < 1 || sj < 1) return {0, 0.0f};
            return wall(si, sj, east);
        };
        c.walls(face_grid<int32_t>(nx, ny, [&](int i, int j, bool east) { return mirrored(i, j, east).first; }),
                face_grid<float>(nx, ny, [&](int i, int j, bool east) { return mirrored(i, j, east).second; }));
        c.write();
    }
};

}  // namespace

TEST(NlCases, MirroredCaseGivesMirroredFields) {
    // The scheme must not prefer a direction: the same case mirrored
    // east-west or north-south gives the mirrored levels, depths and
    // fluxes (a flux across a mirrored direction changes sign). Each
    // kernel step is exactly mirror-symmetric (the momentum kernel is
    // checked bit for bit on its own) but for the time-centred face depth,
    // which adds the four depths of the face's two cells in a fixed order:
    // mirroring reverses that order and float addition is not associative,
    // so those depths may differ in their last bit. Over 300 steps this
    // rounding grows to about 2e-6 in these fields of order 1, while a
    // preferred direction shows as differences of several centimetres.
    MirrorCase base(false, false);
    StepRun run(base.c.dir.path());
    const int steps = 300;
    run.run_to(steps);
    const RegionState& a = run.s.ts.region(1);
    // The water has run up the beach, over land that started dry, and
    // made the walls work.
    int wetted = 0;
    for (int k = 1; k <= a.cnum; ++k)
        if (a.lm[k] != 0.0f && a.zmax[k] > -a.hz[k]) ++wetted;
    ASSERT_GT(wetted, 3);
    const int nx = MirrorCase::nx, ny = MirrorCase::ny;
    for (auto [fx, fy] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        MirrorCase mc(fx, fy);
        StepRun mirror(mc.c.dir.path());
        mirror.run_to(steps);
        const RegionState& b = mirror.s.ts.region(1);
        int differ = 0;
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i) {
                const int k = cell_of(b, i, j);
                const int ks = cell_of(a, mc.src_i(i), mc.src_j(j));
                const auto same = [&](float x, float y, const char* what) {
                    if (std::fabs(x - y) <= 1e-5f) return;
                    if (++differ <= 5) ADD_FAILURE() << what << " at " << i << "," << j << ": " << x << " vs " << y;
                };
                same(b.z[0][k], a.z[0][ks], "z");
                same(b.dz[0][k], a.dz[0][ks], "dz");
                same(b.zmax[k], a.zmax[ks], "zmax");
                // The east face of (i, j) is the east face of the source
                // cell's west neighbour when east and west are swapped.
                if (i < nx) {
                    const int km = fx ? cell_of(a, mc.src_i(i) - 1, mc.src_j(j)) : ks;
                    same(b.m[0][k], fx ? -a.m[0][km] : a.m[0][km], "m");
                }
                if (j < ny) {
                    const int kn = fy ? cell_of(a, mc.src_i(i), mc.src_j(j) - 1) : ks;
                    same(b.n[0][k], fy ? -a.n[0][kn] : a.n[0][kn], "n");
                }
            }
        EXPECT_EQ(differ, 0) << "mirrored x " << fx << ", y " << fy;
    }
}

namespace {

// Thacker's planar oscillation in a frictionless paraboloid basin: with the
// still-water depth H = h0 (1 - r^2 / a^2) around (x0, y0), the surface
// stays a plane, the level z = (eta h0 / a^2) (2 (x - x0) cos wt - eta cos^2 wt)
// with w = sqrt(2 g h0) / a, the velocity is uniform, u = -eta w sin wt,
// and the wet area is the disc of radius a around (x0 + eta cos wt, y0).
struct Thacker {
    static constexpr int nx = 91, ny = 61;
    static constexpr double dx = 10.0, a = 300.0, h0 = 5.0;
    static constexpr double x0 = 455.0, y0 = 305.0;  // the centre of cell (46, 31)
    double eta;
    double omega() const { return std::sqrt(2.0 * kG * h0) / a; }
    double level(double x, double t) const {
        const double c = std::cos(omega() * t);
        return eta * h0 / (a * a) * (2.0 * (x - x0) * c - eta * c * c);
    }
    static double ground(double x, double y) {
        const double r2 = (x - x0) * (x - x0) + (y - y0) * (y - y0);
        return -h0 * (1.0 - r2 / (a * a));
    }
};

}  // namespace

TEST(NlCases, ThackerPlanarOscillationKeepsItsShoreline) {
    // The wet disc slides to and fro along x; over one period both ends of
    // the wet part of the row through the basin's centre stay within 2
    // cells of the exact shoreline, for the oscillation and its mirror
    // image (the plane tilted the other way), so neither slope keeps a
    // film behind the receding water.
    for (double eta : {50.0, -50.0}) {
        const Thacker th{eta};
        const double period = 2.0 * std::numbers::pi / th.omega();
        const double dt = 0.25;
        const int steps = int(std::ceil(period / dt));
        NlCase c(Thacker::nx, Thacker::ny, float(Thacker::dx), std::to_string(steps * dt), "0.25");
        // A velocity limit of 4 m/s, above the exact speed |eta| w = 1.65
        // m/s, keeps the thin film at the moving shoreline from running away.
        c.text.flow = "4.0";
        c.text.froude = "0.0";
        auto centre = [](int i) { return (i - 0.5) * Thacker::dx; };
        c.grid("tpg.bin",
               cell_grid(Thacker::nx, Thacker::ny,
                         [&](int i, int j) { return float(Thacker::ground(centre(i), centre(j))); }),
               &RegionBlock::tpg);
        // Every cell may start wet: those above the initial plane start dry.
        c.grid("lm.bin", std::vector<float>(size_t(Thacker::nx) * Thacker::ny, 0.0f), &RegionBlock::lm);
        c.grid("iwh.bin",
               cell_grid(Thacker::nx, Thacker::ny, [&](int i, int) { return float(th.level(centre(i), 0.0)); }),
               &RegionBlock::iwh);
        c.grid("fm.bin", std::vector<float>(size_t(Thacker::nx) * Thacker::ny, 0.0f), &RegionBlock::fm);
        c.write();
        StepRun run(c.dir.path());
        const RegionState& rg = run.s.ts.region(1);
        const int row = 31;
        double worst_west = 0.0, worst_east = 0.0, worst_level = 0.0;
        auto check = [&](int step) {
            const double t = step * dt;
            const double mid = Thacker::x0 + eta * std::cos(th.omega() * t);
            int west = 0, east = 0;
            for (int i = 1; i <= Thacker::nx; ++i)
                if (rg.dz[0][cell_of(rg, i, row)] > 0.0f) {
                    if (west == 0) west = i;
                    east = i;
                }
            ASSERT_GT(west, 0) << "step " << step;
            for (int i : {31, 46, 61})
                worst_level = std::max(worst_level, std::fabs(rg.z[0][cell_of(rg, i, row)] - th.level(centre(i), t)));
            // The wet cells span from the west face of the first to the east
            // face of the last.
            worst_west = std::max(worst_west, std::fabs((west - 1) * Thacker::dx - (mid - Thacker::a)) / Thacker::dx);
            worst_east = std::max(worst_east, std::fabs(east * Thacker::dx - (mid + Thacker::a)) / Thacker::dx);
        };
        check(0);
        run.run_to(steps, check);
        EXPECT_LE(worst_west, 2.0) << "eta " << eta;
        EXPECT_LE(worst_east, 2.0) << "eta " << eta;
        // The surface stays the tilting plane: at the centre and 150 m
        // either side of it (where the plane swings by 0.83 m) the level
        // keeps within 0.25 m of it, the scheme's lag over a period.
        EXPECT_LT(worst_level, 0.25) << "eta " << eta;
    }
}
