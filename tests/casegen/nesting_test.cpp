// Nesting check, CFL time steps, step ratios and the solver's steps of nested regions.
#include <cmath>

#include "Driver.h"
#include "Region.h"
#include "capture.h"

namespace {

using casegen::Region;

Region grid(int epsg, double x0, double y0, double d, int nx, int ny) {
    Region r;
    r.type = casegen::TPG;
    r.id.RegionName = "child";
    r.id.EPSG = epsg;
    r.id.isLatLon = (epsg == 4326 || epsg == 4612) ? 1 : 0;
    r.grid.GridSize = d;
    r.grid.org_x = x0;
    r.grid.org_y = y0;
    r.grid.nx = nx;
    r.grid.ny = ny;
    return r;
}

std::string comprisable(std::initializer_list<std::string> details) {
    std::string s =
        kFrame + "\nERROR:REGION OBJECT METHOD\n  ERROR-DETAIL:Abnormal action at Check Comprisable Method.\n";
    for (const auto& d : details) s += d + "\n";
    return s + kFrame + "\n";
}

// Base: 10 x 10 cells of 30 m with its south-west cell centred on (1000, 2000),
// so its outer edges are x 985..1285 and y 1985..2285.
TEST(Comprisable, SameSystemEdges) {
    struct Case {
        double x0, y0;
        int nx, ny;
        std::string err;  // empty: inside
    };
    const std::vector<Case> cases{
        {990.0, 1990.0, 30, 30, ""},  // every edge coincides with the base's
        {985.0, 1990.0, 10, 10,
         comprisable(
             {"  ERROR-DETAIL:Comprisable dimX:NG", "  ERROR-DETAIL:Base Min.X:985", "  ERROR-DETAIL:     Min.X:980"})},
        {990.0, 1985.0, 10, 10,
         comprisable({"  ERROR-DETAIL:Comprisable dimY:NG", "  ERROR-DETAIL:Base Min.Y:1985",
                      "  ERROR-DETAIL:     Min.Y:1980"})},
        {990.0, 1990.0, 31, 10,
         comprisable({"  ERROR-DETAIL:Comprisable dimX:NG", "  ERROR-DETAIL:Base Max.X:1285",
                      "  ERROR-DETAIL:     Max.X:1295"})},
        {990.0, 1990.0, 10, 31,
         comprisable({"  ERROR-DETAIL:Comprisable dimY:NG", "  ERROR-DETAIL:Base Max.Y:2285",
                      "  ERROR-DETAIL:     Max.Y:2295"})},
        // Overhanging west and north: only the first failing test is reported.
        {980.0, 2000.0, 5, 40,
         comprisable(
             {"  ERROR-DETAIL:Comprisable dimX:NG", "  ERROR-DETAIL:Base Min.X:985", "  ERROR-DETAIL:     Min.X:975"})},
    };
    for (const Case& c : cases) {
        Region child = grid(2451, c.x0, c.y0, 10.0, c.nx, c.ny);
        bool ok = false;
        const Printed p = capture([&] {
            tools::MapProjection projection(std::cout);
            ok = child.CheckComprisable(projection, 2451, 1000.0, 2000.0, 30.0, 10, 10);
        });
        EXPECT_EQ(ok, c.err.empty()) << c.x0 << " " << c.y0;
        EXPECT_EQ(p.err, c.err);
        EXPECT_EQ(p.out, c.err.empty() ? "Comprisable:OK\n" : "");
    }
    // A base that was never read shrinks to a point.
    Region child = grid(2451, 10.0, 10.0, 10.0, 2, 2);
    capture([&] {
        tools::MapProjection projection(std::cout);
        EXPECT_FALSE(child.CheckComprisable(projection, 2451, 0.0, 0.0, 0.0, 0, 0));
    });
}

// A grid nests in one of the same kind of coordinates at a ratio of 3 only,
// over whole parent cells: its column and row counts are multiples of 3.
TEST(Comprisable, NestingRatioOfThree) {
    struct Case {
        double d;
        int nx, ny;
        std::string err;  // empty: nested
    };
    const auto ratio = [](const std::string& sizes) {
        return comprisable({"  ERROR-DETAIL:Nesting ratio:NG > " + sizes,
                            "  ERROR-DETAIL:A nested region's GridSize must be one third of its base region's."});
    };
    const auto cells = [](const std::string& counts) {
        return comprisable({"  ERROR-DETAIL:Nesting cells:NG > " + counts,
                            "  ERROR-DETAIL:A nested region's column and row counts must be multiples of 3."});
    };
    // Base: 90 m cells, 10 x 10, edges 955..1855 and 1955..2855.
    const std::vector<Case> cases{
        {30.0, 9, 6, ""},
        {10.0, 9, 9, ratio("90 / 10")},  // 9: a multiple of 3, still not one third
        {45.0, 6, 6, ratio("90 / 45")},
        {29.0, 9, 9, ratio("90 / 29")},
        {30.0, 10, 6, cells("10 x 6")},
        {30.0, 9, 7, cells("9 x 7")},
    };
    for (const Case& c : cases) {
        Region child = grid(2451, 1000.0, 2000.0, c.d, c.nx, c.ny);
        bool ok = false;
        const Printed p = capture([&] {
            tools::MapProjection projection(std::cout);
            ok = child.CheckComprisable(projection, 2451, 1000.0, 2000.0, 90.0, 10, 10);
        });
        EXPECT_EQ(ok, c.err.empty()) << c.d << " " << c.nx << " " << c.ny;
        EXPECT_EQ(p.err, c.err);
        EXPECT_EQ(p.out, c.err.empty() ? "Comprisable:OK\n" : "");
    }
    // The quotient of the single-precision sizes decides, as in the solver:
    // 0.3 / 0.1 is 3 in single precision.
    Region child = grid(4612, 140.0, 36.0, 0.1, 3, 3);
    const Printed p = capture([&] {
        tools::MapProjection projection(std::cout);
        EXPECT_TRUE(child.CheckComprisable(projection, 4612, 139.9, 35.9, 0.3, 3, 3));
    });
    EXPECT_EQ(p.err, "");
}

// A latitude-longitude base over the origin of plane zone IX (139.8333 E,
// 36 N): 0.01 degree cells, 30 x 30, so about +-0.13 degrees around it.
TEST(Comprisable, BaseInLatitudeLongitude) {
    const double lon0 = 139.8333333333333 - 0.145, lat0 = 36.0 - 0.145;
    struct Case {
        double x0, y0;
        int baseNx;
        bool inside;
    };
    // Zone IX metres: (0, 0) is the zone's origin; 20 km east is outside the base.
    for (const Case& c :
         {Case{-500.0, -500.0, 30, true}, Case{20000.0, 0.0, 30, false}, Case{-500.0, -500.0, 5, false}}) {
        Region child = grid(2451, c.x0, c.y0, 50.0, 20, 20);
        bool ok = !c.inside;
        const Printed p = capture([&] {
            tools::MapProjection projection(std::cout);
            ok = child.CheckComprisable(projection, 4612, lon0, lat0, 0.01, c.baseNx, 30);
        });
        EXPECT_EQ(ok, c.inside) << c.x0 << " " << c.baseNx;
        EXPECT_EQ(
            p.err,
            c.inside ? "" : comprisable({"  ERROR-DETAIL:Comprisable :NG", "  ERROR-DETAIL:Setting Region EPSG:2451"}));
    }
}

TEST(Comprisable, BaseMustComeFirst) {
    Region r = grid(2451, 0, 0, 10, 2, 2);
    r.id.RegionNo = 2;
    for (int base : {2, 3}) {
        r.id.BaseRegionNo = base;
        bool ok = true;
        const Printed p = capture([&] { ok = r.CheckBaseOrder(); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(p.err, comprisable({"  ERROR-DETAIL:Base Region No.:" + std::to_string(base) + " of Region No.:2",
                                      "  ERROR-DETAIL:A base region must have a smaller number than the regions "
                                      "inside it."}));
    }
    r.id.BaseRegionNo = 1;
    EXPECT_TRUE(r.CheckBaseOrder());
}

// Deepest water 10 m: sqrt(10 x 19.6) = 14 exactly, so with 14 m cells the
// CFL number q equals the time step.
TEST(CalcDT, StepFactorTable) {
    struct Case {
        double dt, limit;
        int factor;
        double cfl;
    };
    const std::vector<Case> cases{
        {0.25, 0.8, 3, 0.75},                        // 0.8 > 3 q
        {0.3, 0.8, 1, 0.3},                          // 0.8 < 3 q = 0.9
        {0.25, 0.75, 1, 0.25},                       // at the limit: 3 q is not below it
        {0.25, std::nextafter(0.75, 1.0), 3, 0.75},  // just above the limit
        {0.25, 0.0, 1, 0.25},                        // the finest region, or another system
    };
    for (const Case& c : cases) {
        Region r = grid(2451, 0, 0, 14.0, 5, 5);
        r.grid.valMin = -10.0;
        ASSERT_TRUE(r.CalcDT(c.dt, c.limit));
        EXPECT_EQ(r.step.minDX, 14.0f);
        EXPECT_EQ(r.step.stepFactor, c.factor) << c.dt << " " << c.limit;
        EXPECT_EQ(r.step.dt, c.factor * c.dt);
        EXPECT_DOUBLE_EQ(r.step.cfl, c.cfl);
    }
}

TEST(CalcDT, LatitudeLongitudeSpacingAtTheRowFarthestFromTheEquator) {
    for (double y0 : {30.0, -40.0}) {
        Region r = grid(4612, 140.0, y0, 0.01, 11, 1001);
        r.grid.valMin = -100.0;
        ASSERT_TRUE(r.CalcDT(1.0, 0.0));
        EXPECT_NEAR(r.step.minDX, 851.80f, 0.005f) << y0;  // 0.01 deg of arc at 40 degrees
    }
}

TEST(CalcDT, RefusedArguments) {
    auto cfl_block = [](const std::string& detail) {
        return block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Calculate CFL Method.",
                      "  ERROR-DETAIL:" + detail});
    };
    struct Case {
        double gridSize, dt, limit;
        std::string err, out;
    };
    const std::vector<Case> cases{
        {10.0, 1.0, 1.5, cfl_block("Can not calculate CFL."), ""},
        {10.0, 1.0, -0.1, cfl_block("Can not calculate CFL."), ""},
        {10.0, 0.0, 0.5, cfl_block("Particular attention should be given to \"TimeIncrement\"."), ""},
        {0.0, 1.0, 0.5, cfl_block("Particular attention should be given to \"GridSize\"."),
         "************** here:child DX:0\n"},
    };
    for (const Case& c : cases) {
        Region r = grid(2451, 0, 0, c.gridSize, 5, 5);
        r.grid.valMin = -10.0;
        bool ok = true;
        const Printed p = capture([&] { ok = r.CalcDT(c.dt, c.limit); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(p.err, c.err);
        EXPECT_EQ(p.out, c.out);
    }
}

// Regions built from topography extremes; the driver's chain, ratios and the
// check of the solver's steps.
struct Nest {
    int no, base;
    double gridSize, depth;
};

casegen::RegionMaps maps_of(const std::vector<Nest>& nests, casegen::OndraXmlParameter& xml) {
    for (const Nest& n : nests) {
        casegen::XML_REGION e;
        e.RegionNo = n.no;
        e.RegionName = "r" + std::to_string(n.no);
        e.BaseRegionNo = n.base;
        e.GridSize = n.gridSize;
        e.EPSG = 2451;
        xml.regionMap[n.no] = e;
    }
    casegen::RegionMaps maps(xml);
    for (const Nest& n : nests) maps.tpg().at(n.no).grid.valMin = -n.depth;
    return maps;
}

// The driver's chain of time steps and its step ratios, their lines captured.
void chain(casegen::RegionMaps& maps, const casegen::OndraXmlParameter& xml) {
    capture([&] {
        casegen::ChainTimeSteps(maps, xml);
        casegen::SetStepRatios(maps);
    });
}

// The code a driver step throws (0: none) and what it prints.
template <class F>
int thrown(F step, Printed& printed) {
    int code = 0;
    printed = capture([&] {
        try {
            step();
        } catch (int c) {
            code = c;
        }
    });
    return code;
}

// With 10 m of water, sqrt(10 x 19.6) = 14: q = 14 dt / dx.
TEST(TimeSteps, ChainRatiosAndSolverSteps) {
    casegen::OndraXmlParameter xml("");
    xml.TimeIncrement = 1.0;
    xml.TimeNestingCFLLimit = 0.8;
    // 1 holds 2 and 3, 3 holds 4; the chain of steps follows the numbers.
    auto maps = maps_of({{1, 0, 1400.0, 10}, {2, 1, 280.0, 10}, {3, 1, 56.0, 10}, {4, 3, 28.0, 10}}, xml);
    chain(maps, xml);
    // Region 4: dt 1, q = 0.5. Region 3: q = 0.25 at 1 -> 3. Region 2: q = 0.15 at 3 -> 9.
    // Region 1: q = 0.09 at 9 -> 27.
    const std::vector<std::tuple<int, double, int, int>> want{
        {1, 27.0, 3, 1}, {2, 9.0, 3, 3}, {3, 3.0, 3, 3}, {4, 1.0, 1, 3}};
    for (auto [no, dt, factor, ratio] : want) {
        const Region& r = maps.tpg().at(no);
        EXPECT_DOUBLE_EQ(r.step.dt, dt) << no;
        EXPECT_EQ(r.step.stepFactor, factor) << no;
        EXPECT_EQ(r.step.timeStepRatio, ratio) << no;
    }
    // The solver's ratio products are 1, 3, 3, 9: region 4 steps 1 s as chosen,
    // region 2 steps 3 s instead of 9 (shorter is safe).
    const Printed p = capture([&] { casegen::CheckSolverSteps(maps, xml); });
    EXPECT_EQ(p.err, "");
}

TEST(TimeSteps, BranchedNestingThatLengthensAStepIsRefused) {
    casegen::OndraXmlParameter xml("");
    xml.TimeIncrement = 1.0;
    xml.TimeNestingCFLLimit = 0.8;
    // 1 holds 2 and 4, 2 holds 3. Chain: 4 at 1 s, 3 at 3 s, 2 at 9 s, 1 at 27 s.
    // The solver's products are 1, 3, 9, 3: region 4 steps 3 s, CFL 3 x 0.5 = 1.5.
    auto maps = maps_of({{1, 0, 1400.0, 10}, {2, 1, 560.0, 10}, {3, 2, 140.0, 10}, {4, 1, 28.0, 10}}, xml);
    chain(maps, xml);
    ASSERT_EQ(maps.tpg().at(4).step.dt, 1.0);
    Printed p;
    EXPECT_EQ(thrown([&] { casegen::CheckSolverSteps(maps, xml); }, p), 10);
    EXPECT_EQ(p.err, block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Calculate CFL Method.",
                            "  ERROR-DETAIL:Region r4 steps 3 s in the nested run, longer than the 1 s chosen for it.",
                            "  ERROR-DETAIL:CFL number:1.5 > TimeNestingCFLLimit:0.8",
                            "  ERROR-DETAIL:Particular attention should be given to \"TimeNestingCFLLimit\"."}));
}

TEST(TimeSteps, SingleChainAboveTheLimitIsWrittenAsBefore) {
    casegen::OndraXmlParameter xml("");
    xml.TimeIncrement = 2.0;
    xml.TimeNestingCFLLimit = 0.8;
    // The finest region's CFL number is 1.0, above the limit, as the user chose.
    auto maps = maps_of({{1, 0, 84.0, 10}, {2, 1, 28.0, 10}}, xml);
    const Printed p = capture([&] {
        casegen::ChainTimeSteps(maps, xml);
        casegen::SetStepRatios(maps);
        casegen::CheckSolverSteps(maps, xml);
    });
    EXPECT_EQ(p.err, "");
    EXPECT_DOUBLE_EQ(maps.tpg().at(2).step.cfl, 1.0);
    EXPECT_EQ(maps.tpg().at(1).step.stepFactor, 1);
}

// Courant number with the tide: with 40 m of water c = sqrt(9.8 x 40) =
// 14 sqrt(2), so on 28 m square cells c dt sqrt(2) / 28 = dt.
TEST(Stability, CourantNumberWithTheTide) {
    struct Case {
        double valMin, tide, dt, courant;
    };
    const std::vector<Case> cases{
        {-40.0, 0.0, 1.0, 1.0},
        {-30.0, 10.0, 1.0, 1.0},             // the tide deepens the sea
        {-30.0, 0.0, 1.0, std::sqrt(0.75)},  // sqrt(30 / 40)
        {-50.0, -10.0, 0.5, 0.5},            // a low tide makes it shallower
        {5.0, 0.0, 1.0, 0.0},                // no water at all
        {-1.0, -2.0, 1.0, 0.0},              // the tide below the deepest ground
    };
    for (const Case& c : cases) {
        Region r = grid(2451, 0, 0, 28.0, 6, 6);
        r.grid.valMin = c.valMin;
        ASSERT_TRUE(r.CalcDT(c.dt, 0.0));
        EXPECT_NEAR(r.StableCourant(c.dt, c.tide), c.courant, 1e-12) << c.valMin << " " << c.tide;
    }
    // Latitude-longitude cells at 60 degrees are half as wide as they are
    // tall: sqrt(1/dx^2 + 1/dy^2) = sqrt(5) / dy, dy = 0.01 degrees of arc.
    Region ll = grid(4612, 140.0, 60.0, 0.01, 6, 1);
    ll.grid.valMin = -40.0;
    ASSERT_TRUE(ll.CalcDT(1.0, 0.0));
    const double dy = 0.01 / 180.0 * 3.141592653589793 * 6371000.0;
    EXPECT_NEAR(ll.StableCourant(1.0, 0.0), 14.0 * std::sqrt(2.0) * std::sqrt(5.0) / dy, 1e-12);
}

TEST(Stability, RegionAboveOneIsRefusedWithItsLargestStableStep) {
    Region r = grid(2451, 0, 0, 28.0, 6, 6);
    r.grid.valMin = -40.0;
    ASSERT_TRUE(r.CalcDT(1.0, 0.0));
    bool ok = false;
    Printed p = capture([&] { ok = r.CheckStability(1.0, 0.0); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.err, "");
    p = capture([&] { ok = r.CheckStability(1.25, 0.0); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.err, block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Calculate CFL Method.",
                            "  ERROR-DETAIL:Region child: Courant number 1.25 > 1 at DT 1.25 s; the largest stable "
                            "step is 1 s."}));
}

// The driver checks each region at the step the solver gives it, the tide
// (cm) added to every depth; the printed CFL number stays the tide-free one.
TEST(Stability, DriverChecksEveryRegionWithTheTide) {
    casegen::OndraXmlParameter xml("");
    xml.TimeIncrement = 1.0;
    xml.TimeNestingCFLLimit = 0.8;
    // Region 2 (28 m, 30 m deep): Courant sqrt(0.75) = 0.87 at 1 s. Region 1
    // (84 m) keeps 1 s: its q = sqrt(19.6 x 30) / 84 = 0.289 and 3 q > 0.8.
    auto maps = maps_of({{1, 0, 84.0, 30}, {2, 1, 28.0, 30}}, xml);
    chain(maps, xml);
    ASSERT_EQ(maps.tpg().at(2).step.dt, 1.0);
    Printed p;
    EXPECT_EQ(thrown([&] { casegen::CheckStability(maps, xml); }, p), 0);
    EXPECT_EQ(p.err, "");
    // 9.5 m of tide: region 2 reaches 39.5 m, Courant 0.994; 12.1 m: above.
    xml.TideWaterLevel = 950.0;
    EXPECT_EQ(thrown([&] { casegen::CheckStability(maps, xml); }, p), 0);
    EXPECT_EQ(p.err, "");
    xml.TideWaterLevel = 1210.0;
    EXPECT_EQ(thrown([&] { casegen::CheckStability(maps, xml); }, p), 10);
    // sqrt(42.1 / 40) = 1.02591; the largest stable step 1 / 1.02591 = 0.97474 s.
    EXPECT_NE(p.err.find("  ERROR-DETAIL:Region r2: Courant number 1.02591 > 1 at DT 1 s; the largest stable step "
                         "is 0.97474 s.\n"),
              std::string::npos)
        << p.err;
    EXPECT_NEAR(maps.tpg().at(2).step.cfl, std::sqrt(0.75), 1e-12);
}

}  // namespace
