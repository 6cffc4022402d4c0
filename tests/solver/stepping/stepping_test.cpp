// The step drivers on small whole cases: which regions step when, initial
// heights that arrive during the run, the refusal of regions too small for
// the open boundary, and the monitor lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "case_fixture.h"
#include "small_nest.h"
#include "step_run.h"
#include "two_top_level.h"

using fixture::CaseText;
using fixture::RegionBlock;
using fixture::SmallNest;
using fixture::StepRun;
using surge::Field;
using surge::Field2;
using surge::RegionState;
using testsupport::TempDir;
using testsupport::write_file;
using testsupport::write_grid;

namespace {

int centre(const RegionState& rg) { return (rg.jnum / 2) * rg.inum + rg.inum / 2 + 1; }

// A Gaussian hump of 1 m, 6 km wide, at the centre of the 15 x 15 parent.
void hump_grid(const std::filesystem::path& p) {
    std::vector<float> v;
    for (int j = 0; j < 15; ++j)
        for (int i = 0; i < 15; ++i) {
            const double x = (i - 7) * 3000.0, y = (j - 7) * 3000.0;
            v.push_back(static_cast<float>(std::exp(-(x * x + y * y) / (2 * 6000.0 * 6000.0))));
        }
    write_grid(p, 0.0, 0.0, 15, 15, 3000.0f, v);
}

}  // namespace

TEST(StepDrivers, ParentOfStepMultipleThreeStepsAtStepsTwoFiveEight) {
    SmallNest c(1000.0f, "grids/iwh.bin", "30.0");
    hump_grid(c.dir / "grids/iwh.bin");
    c.write();
    StepRun run(c.dir.path());
    const RegionState& parent = run.s.ts.region(1);
    const RegionState& child = run.s.ts.region(2);
    ASSERT_EQ(parent.rt, 3);
    ASSERT_EQ(child.rt, 1);
    // The old-level fluxes change exactly when a region has stepped: the
    // hump's slope drives them from the first step of each region on.
    std::vector<int> parent_steps, child_steps;
    std::vector<float> before_p = parent.m[0], before_c = child.m[0];
    run.run_to(9, [&](int step) {
        if (parent.m[0] != before_p) parent_steps.push_back(step);
        if (child.m[0] != before_c) child_steps.push_back(step);
        before_p = parent.m[0];
        before_c = child.m[0];
    });
    EXPECT_EQ(parent_steps, (std::vector<int>{2, 5, 8}));
    EXPECT_EQ(child_steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(StepDrivers, InitialHeightArrivingLaterReachesChildWithoutList) {
    // One window of a uniform 0.3 m, due at 18 s: the parent (9 s steps) takes
    // it at its second step, loop step 5 (end time 18 s). The child has no
    // list: it takes the parent's increment interpolated in the same step.
    SmallNest c(100.0f, "iwh.txt", "30.0");
    write_grid(c.dir / "grids/iwh18.bin", 0.0, 0.0, 15, 15, 3000.0f, std::vector<float>(225, 0.3f));
    write_file(c.dir / "iwh.txt", "18.000000       0.000000        grids/iwh18.bin\n");
    c.write();
    StepRun run(c.dir.path());
    const RegionState& parent = run.s.ts.region(1);
    const RegionState& child = run.s.ts.region(2);
    run.run_to(4);
    EXPECT_EQ(parent.z[0][centre(parent)], 0.0f);
    EXPECT_EQ(child.z[0][centre(child)], 0.0f);
    run.run_to(5);
    EXPECT_FLOAT_EQ(parent.z[0][centre(parent)], 0.3f);
    EXPECT_FLOAT_EQ(child.z[0][centre(child)], 0.3f);
    // Consumed: nothing more arrives, the basin stays at rest at 0.3 m.
    run.run_to(8);
    EXPECT_FLOAT_EQ(child.z[0][centre(child)], 0.3f);
    for (int k = 1; k <= child.cnum; ++k) EXPECT_EQ(child.upz[k], 0.0f);
}

TEST(StepDrivers, InitialHeightAloneHandsTheParentsPlaneWaveToTheChild) {
    // One window of a plane wave due at 18 s and no deformation: the parent
    // takes it at loop step 5, and the child, without a list of its own,
    // takes the parent's increment interpolated to its cells in the same
    // step, the one line of that step. The sea was at rest, so the child's
    // level after the step is the plane wave at its cell centres.
    SmallNest c(100.0f, "iwh.txt", "30.0");
    c.write_plane_wave("grids/wave.bin");
    write_file(c.dir / "iwh.txt", "18.000000       0.000000        grids/wave.bin\n");
    c.write();
    StepRun run(c.dir.path());
    run.run_to(4);
    const size_t before = run.console.str().size();
    run.run_to(5);
    EXPECT_EQ(run.console.str().substr(before), "  Start interpolate2d_C2C UPZ\n");
    const RegionState& child = run.s.ts.region(2);
    for (int j = 1; j <= child.jnum; ++j)
        for (int i = 1; i <= child.inum; ++i) {
            const double x = SmallNest::child_x0 + (i - 1) * 1000.0, y = SmallNest::child_y0 + (j - 1) * 1000.0;
            EXPECT_NEAR(child.z[0][static_cast<size_t>((j - 1) * child.inum + i)], SmallNest::plane_wave(x, y), 2e-6)
                << i << "," << j;
        }
}

TEST(StepDrivers, SecondTopLevelRegionKeepsItsOwnSpongeAndGetsNoIncrement) {
    // Region 1 (step multiple 3, no children) takes a hump at its first step
    // (loop step 2, end time 3 s); region 2 has no initial-height list.
    fixture::TwoTopLevel c;
    c.text.regions[0].iwh = "w_list.txt";
    TempDir dir;
    write_file(dir / "w_list.txt", "3.000000        0.000000        grids/w_hump.bin\n");
    c.write(dir.path());
    StepRun run(dir.path());
    const RegionState& west = run.s.ts.region(1);
    const RegionState& east = run.s.ts.region(2);
    // Only region 1 is enlarged by the band.
    ASSERT_EQ(west.inum, 112);
    ASSERT_EQ(east.inum, 110);
    ASSERT_EQ(west.rt, 3);
    ASSERT_EQ(east.rt, 1);
    run.run_to(2);
    const auto at = [](const RegionState& rg, int i, int j) { return static_cast<size_t>((j - 1) * rg.inum + i); };
    EXPECT_GT(west.z[0][at(west, 56, 56)], 0.9f);  // the hump arrived
    // A top-level region without a list of its own has no parent to take an
    // increment from: region 2 stays at rest.
    for (const Field2* f : {&east.z, &east.m, &east.n})
        for (const Field& level : *f)
            for (size_t k = 1; k < level.size(); ++k) ASSERT_EQ(level[k], 0.0f) << k;
    // Step 3: region 1 does not step, but its flux sponge divides the new
    // fluxes again in its band (row 55 lies outside the row bands): by the
    // outermost divisor in column 1, by the innermost in column 50, not at
    // all in column 54. The old level is left alone.
    const Field m2 = west.m[1], n2 = west.n[1], m1 = west.m[0];
    run.run_to(3);
    struct Cell {
        int i;
        double divisor;
    } cells[] = {{1, 4.999332}, {50, 1.000028}, {54, 1.0}};
    for (const Cell& q : cells) {
        const size_t k = at(west, q.i, 55);
        EXPECT_NE(m2[k], 0.0f) << q.i;
        EXPECT_EQ(west.m[1][k], static_cast<float>(m2[k] / q.divisor)) << q.i;
        EXPECT_EQ(west.n[1][k], static_cast<float>(n2[k] / q.divisor)) << q.i;
    }
    EXPECT_EQ(west.m[0], m1);
}

TEST(StepDrivers, TopLevelRegionNeedsThreeColumnsAndRows) {
    struct Case {
        int nx, ny;
        const char* sponge;
        bool refused;
    } cases[] = {
        {2, 5, "0", true}, {5, 2, "0", true}, {1, 1, "0", true}, {3, 3, "0", false}, {2, 2, "1", false},
    };
    for (const Case& k : cases) {
        TempDir dir;
        fixture::flat_grid(dir / "r.bin", k.nx, k.ny, 1000.0f, -1000.0f);
        CaseText t;
        t.total = "1.0";
        t.dtmin = "1.0";
        t.sponge = k.sponge;
        RegionBlock r;
        r.tpg = "r.bin";
        t.regions = {r};
        fixture::write_case(dir / "CalcParameter.txt", t);
        const auto out = fixture::run_solver(dir.path(), "CalcParameter.txt");
        const std::string where = std::to_string(k.nx) + "x" + std::to_string(k.ny) + " sponge " + k.sponge;
        if (k.refused) {
            ASSERT_GE(out.lines.size(), 3u) << where;
            EXPECT_EQ(out.status, 1) << where;
            EXPECT_EQ(out.lines[out.lines.size() - 3], "  *** Region Error ***") << where;
            EXPECT_EQ(out.lines[out.lines.size() - 2], "  Open boundary needs 3 x 3 cells at least: region 1 has " +
                                                           std::to_string(k.nx) + " x " + std::to_string(k.ny))
                << where;
            EXPECT_EQ(out.lines.back(), " Error Code: 100") << where;
        } else {
            EXPECT_EQ(out.status, 0) << where << "\n" << out.out;
        }
    }
}

TEST(StepDrivers, MonitorLinesMatchGolden) {
    // The solver program on the small nest with the hump, 100 steps: the
    // "step=" line, the region lines and the six extreme lines of each
    // region at steps 1 and 100, and nothing of the monitor in between.
    SmallNest c(1000.0f, "grids/iwh.bin", "300.0");
    hump_grid(c.dir / "grids/iwh.bin");
    c.write();
    const auto r = testsupport::run({SURGESIM_EXE, "CalcParameter.txt"}, c.dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    static const std::regex monitor_line("^(step=|region :|  m[ai][xn] [zmn]=).*");
    std::string got;
    bool loop = false;
    for (const auto& l : testsupport::split_lines(r.out)) {
        loop = loop || l == "MAIN CALCULATION";
        if (loop && std::regex_match(l, monitor_line)) got += l + "\n";
    }
    if (std::getenv("SURGE_UPDATE_GOLDEN")) write_file(SOLVER_TEST_DATA "/monitor.golden", got);
    EXPECT_EQ(got, testsupport::read_file(SOLVER_TEST_DATA "/monitor.golden"));
}
