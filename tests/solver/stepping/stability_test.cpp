// Stability of a run: the Courant number of a region against hand values
// (Cartesian and latitude-longitude, north and south of the equator), time
// steps beyond it refused at set-up, and runs whose values go non-finite
// stopped by the monitor's scan with nothing written after it.
#include "stepping/stability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "case_fixture.h"
#include "region_fixture.h"
#include "stability_cases.h"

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
        // A stopped run writes no end-of-run grid; a diverged one no
        // snapshot from its last step on.
        EXPECT_EQ(std::filesystem::exists(dir / "proj/OUTPUT/ZMAX01.bin"), c.status == 0);
        if (c.deform != 0.0f && c.status != 0) {
            char last[48];  // the snapshot due at the last step, every 10 s of 1 s steps
            std::snprintf(last, sizeof last, "proj/OUTPUT/Z01_t%06d.bin", std::stoi(c.total) / 10 * 10);
            EXPECT_FALSE(std::filesystem::exists(dir / last));
            EXPECT_TRUE(std::filesystem::exists(dir / "proj/OUTPUT/Z01_t000050.bin"));
        }
    }
}
