// Stability of a run: the Courant number of a region against hand values
// (Cartesian and latitude-longitude, north and south of the equator), time
// steps beyond it refused at set-up and after a deformation, and runs whose
// values go non-finite or whose levels pass what any sea holds stopped by
// the monitor's scan with nothing written after it.
#include "stepping/stability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <regex>
#include <sstream>

#include "case_fixture.h"
#include "console/error.h"
#include "region_fixture.h"
#include "stability_cases.h"
#include "state/solver.h"
#include "stepping/stepping.h"

using surge::RegionState;

TEST(Stability, CourantNumberOfARegionAgainstHandValues) {
    // c = sqrt(9.8 h); C = c dt sqrt(1/dx^2 + 1/dy^2). Latitude-longitude
    // cells of 0.01 degree over rows at latitudes 40.0 to 40.1 (or -40.1 to
    // -40.0) are 850.5538 m east-west at 40.1 degrees, where they are
    // narrowest, and 1111.9493 m north-south.
    struct Case {
        const char* what;
        float depth, dt, d;  // still water (m), step (s), spacing (m or degrees)
        surge::Coordinates coordinate;
        double lat0;  // latitude of the southern row's centres
        double number, stable_dt;
    } cases[] = {
        {"deep Cartesian", 1240.0f, 1.0f, 100.0f, surge::Coordinates::cartesian, 0.0, 1.5589740, 0.64144750},
        {"shallow Cartesian", 50.0f, 1.0f, 100.0f, surge::Coordinates::cartesian, 0.0, 0.31304952, 3.19438279},
        {"north", 4000.0f, 2.0f, 0.01f, surge::Coordinates::latlon, 40.0, 0.58613848, 3.41216295},
        {"south", 4000.0f, 2.0f, 0.01f, surge::Coordinates::latlon, -40.1, 0.58613848, 3.41216295},
    };
    for (const Case& c : cases) {
        RegionState rg = fixture::flat_region(12, 11, c.depth, c.dt, c.d, c.d);
        rg.coordinate = c.coordinate;
        rg.origin = {140.0, c.lat0};
        rg.hz[5] = c.depth / 2;  // the deepest cell counts
        const surge::Courant k = surge::courant_number(rg);
        EXPECT_NEAR(k.number, c.number, 2e-6 * c.number) << c.what;
        EXPECT_NEAR(k.stable_dt, c.stable_dt, 2e-6 * c.stable_dt) << c.what;
        EXPECT_EQ(k.depth, c.depth) << c.what;
    }
    // Dry land only: no wave, any step is stable.
    RegionState land = fixture::flat_region(4, 4, -3.0f, 100.0f, 10.0f, 10.0f);
    EXPECT_EQ(surge::courant_number(land).number, 0.0);
    EXPECT_TRUE(std::isinf(surge::courant_number(land).stable_dt));
}

TEST(Stability, UnstableStepsAndDivergedRunsEndTheRun) {
    for (const fixture::StabilityRun& c : fixture::stability_runs()) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        fixture::write_stability_case(dir.path(), c);
        const fixture::Outcome r = fixture::run_solver(dir.path(), "CalcParameter.txt");
        EXPECT_EQ(r.status, c.status) << r.out;
        ASSERT_GE(r.lines.size(), c.last.size());
        for (size_t q = 0; q < c.last.size(); ++q) {
            const std::string& line = r.lines[r.lines.size() - c.last.size() + q];
            EXPECT_TRUE(std::regex_match(line, std::regex(c.last[q]))) << line;
        }
        // A stopped run writes no end-of-run grid; one stopped while it
        // steps no snapshot from its stop on, and keeps the one before.
        EXPECT_EQ(std::filesystem::exists(dir / "proj/OUTPUT/ZMAX01.bin"), c.status == 0);
        EXPECT_EQ(fixture::output_faults(dir.path(), c), std::vector<std::string>{});
    }
}

TEST(Stability, TheScanStopsLevelsThatNoSeaHolds) {
    // Levels of real seas and land pass the scan: the floor of the deepest
    // sea laid dry (-10994 m), a dry cell on the highest land with the
    // highest run-up over it (8849 + 524 m), a level of the bound itself on
    // land. A level just beyond 100 km stops the run at sea as on land,
    // naming the cell of the largest magnitude; a non-finite value of any
    // field is named before it. The region is scanned in bands.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Cell {
        int i, j;
        float z;
    };
    struct Case {
        const char* what;
        std::vector<Cell> cells;
        bool n_nan;        // the flux n of cell (3, 3) is NaN
        std::string last;  // empty: the scan passes
    } cases[] = {
        {"real seas and land",
         {{20, 30, -10994.0f}, {70, 40, 9373.0f}, {71, 40, 100000.0f}, {50, 50, 30.0f}},
         false,
         ""},
        {"beyond the bound on land",
         {{20, 30, -10994.0f}, {70, 40, 100010.0f}, {71, 40, 9373.0f}},
         false,
         "  Calculation diverged at step 7: region 1, z = 100010.0 in cell (70, 40), beyond the level bound of 100000 "
         "m"},
        {"beyond the bound at sea, the largest magnitude named",
         {{20, 30, -2.5e5f}, {21, 30, 2.0e5f}, {70, 40, 9373.0f}},
         false,
         "  Calculation diverged at step 7: region 1, z = -250000.0 in cell (20, 30), beyond the level bound of 100000 "
         "m"},
        {"a non-finite flux first",
         {{70, 40, 100010.0f}},
         true,
         "  Calculation diverged at step 7: region 1, n = NaN in cell (3, 3)"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        surge::Solver s(out);
        s.ts.regions.push_back(fixture::flat_region(100, 90, 50.0f, 1.0f, 100.0f, 100.0f));
        s.ts.na = 1;
        RegionState& rg = s.ts.region(1);
        for (int j = 35; j <= 45; ++j)  // land around (70, 40)
            for (int i = 65; i <= 75; ++i) rg.lm[static_cast<size_t>(fixture::cell(rg, i, j))] = 1.0f;
        for (const Cell& x : c.cells) rg.z[1][static_cast<size_t>(fixture::cell(rg, x.i, x.j))] = x.z;
        if (c.n_nan) rg.n[1][static_cast<size_t>(fixture::cell(rg, 3, 3))] = nan;
        int status = 0;
        try {
            surge::check_finite(s, 7);
        } catch (const surge::SolverExit& e) {
            status = e.status;
        }
        EXPECT_EQ(status, c.last.empty() ? 0 : 1) << c.what;
        EXPECT_EQ(out.str(), c.last.empty() ? "" : c.last + "\n") << c.what;
    }
}
