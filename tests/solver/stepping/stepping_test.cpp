// The step drivers on small whole cases: which regions step when, initial
// heights that arrive during the run, the refusal of regions too small for
// the open boundary, and the monitor lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "case_fixture.h"
#include "step_run.h"

using fixture::CaseText;
using fixture::RegionBlock;
using fixture::StepRun;
using surge::RegionState;
using testsupport::TempDir;
using testsupport::write_file;
using testsupport::write_grid;

namespace {

// A parent of 15 x 15 cells of 3000 m (step multiple 3) and a child of 9 x 9
// cells of 1000 m (step multiple 1) over parent cells 7..9 in both
// directions, both at `depth`. The parent's initial-height list is `iwh`.
struct SmallNest {
    TempDir dir;
    CaseText text;
    SmallNest(float depth, const std::string& iwh, const std::string& total) {
        std::filesystem::create_directories(dir / "grids");
        fixture::flat_grid(dir / "grids/p.bin", 15, 15, 3000.0f, -depth, 0.0, 0.0);
        fixture::flat_grid(dir / "grids/c.bin", 9, 9, 1000.0f, -depth, 17000.0, 17000.0);
        text.total = total;
        text.dtmin = "3.0";
        text.outputs_off();
        RegionBlock p;
        p.tpg = "grids/p.bin";
        p.iwh = iwh;
        RegionBlock c;
        c.number = 2;
        c.name = "child";
        c.base = 1;
        c.tsr = 3;
        c.tpg = "grids/c.bin";
        text.regions = {p, c};
    }
    void write() { fixture::write_case(dir / "CalcParameter.txt", text); }
};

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
