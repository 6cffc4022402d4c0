// End-of-run outputs: extreme-value grids, the coastal CSV files and the
// land inundation grids, with their names and switches.
#include <gtest/gtest.h>

#include "output/recording.h"
#include "recording_fixture.h"

using namespace surge;
using recfix::Outputs;
using V = std::vector<float>;

namespace {

// Keeps nthr equal to the length of the list it moves in. The fixture's presets() sizes the
// arrival records from nthr, so thresholds must be set before presets() runs.
void thresholds(arrival_setting& a, std::vector<float> thr) {
    a.nthr = static_cast<int>(thr.size());
    a.thr = std::move(thr);
}

// Two regions of two coastal points each; the second point of region 2 lies
// on land. Only the coastal CSV outputs are on.
struct Coast {
    Outputs out;
    RegionState *r1, *r2;
    // Starts with every dump off and switches on only the two coastal CSV dumps. The second
    // arrival list is left empty and land arrivals are off, so only four CSV files can appear.
    explicit Coast(std::vector<float> thr, bool points = true) {
        for (dump_setting& d : out.s.common.dumps) d.flag = 0;
        out.s.common.dump(id_dumpch).flag = 1;
        out.s.common.dump(id_dumpcrh).flag = 1;
        thresholds(out.s.common.arrival(id_arrtch), thr);
        thresholds(out.s.common.arrival(id_arrtcrh), {});
        out.s.common.arrival(id_arrtli).flag = 0;
        r1 = &out.add_region(2, 1);
        r2 = &out.add_region(2, 1);
        if (points) {
            // Both regions get points at cells (1,1) and (2,1). The blanks around "  Q01  " are
            // expected to be gone in the CSV, and lm[2] set to 1 marks cell 2 of region 2 as land.
            r1->nep = r2->nep = 2;
            r1->ep = r2->ep = {{1, 1}, {2, 1}};
            r1->epid = {"P01", "P02"};
            r2->epid = {"  Q01  ", "Q02"};
            r2->lm[2] = 1.0f;
        }
        // Must run after the points and thresholds are set, since it sizes maxwlt, maxrht and
        // wlarrt from nep and nthr.
        out.presets();
    }
    std::string csv(const std::string& name) const { return testsupport::read_file(out.output(name)); }
};

}  // namespace

TEST(CoastalCsv, Golden) {
    Coast c({50, 100, -30, 0.5f, 0});
    // maxwlt holds two slots per point after the unused slot 0: slot 2k-1 is the height and slot
    // 2k its arrival time. So P01 gets 1.234 and 120.0, while P02 keeps the preset -9999.
    c.r1->maxwlt = {0, 1.234f, 120.0f, -9999.0f, -9999.0f};
    c.r2->maxwlt[1] = 12.5f;
    c.r2->maxwlt[2] = 3600.5f;
    c.r1->maxrht[1] = -0.25f;
    c.r1->maxrht[2] = 60.0f;
    // wlarrt holds five slots per point, slot (k-1)*5+q for threshold q. Slots 1, 4 and 5 are
    // P01's columns for 50, 0.5 and 0 cm, and slots 1 and 2 of region 2 are Q01's columns for 50
    // and 100 cm.
    c.r1->wlarrt[1] = 120.0f;
    c.r1->wlarrt[4] = 60.0f;
    c.r1->wlarrt[5] = 60.0f;
    c.r2->wlarrt[1] = 30.5f;
    c.r2->wlarrt[2] = 45.0f;
    tsunami_out_end(c.out.s);
    // Heights are expected as nine characters with three decimals and times as eight characters
    // with one decimal; slots never set keep -9999.
    EXPECT_EQ(c.csv("Coastal-MaxAbsHeight.csv"),
              "SiteID,MaxAbsHeight,MaxArrivalTime\n"
              "P01,    1.234,   120.0\n"
              "P02,-9999.000, -9999.0\n"
              "Q01,   12.500,  3600.5\n"
              "Q02,-9999.000, -9999.0\n");
    EXPECT_EQ(c.csv("Coastal-MaxRelativeHeight.csv"),
              "SiteID,MaxRelativeHeight,MaxArrivalTime\n"
              "P01,   -0.250,    60.0\n"
              "P02,-9999.000, -9999.0\n"
              "Q01,-9999.000, -9999.0\n"
              "Q02,-9999.000, -9999.0\n");
    // A positive threshold gets a plus sign and any other gets a blank, and the value is cut to
    // whole centimetres: 0.5 prints as "+ 0cm" and 0 as " 0cm".
    EXPECT_EQ(c.csv("Coastal-ArrivalTimeHeight.csv"),
              "SiteID,+ 50cm,+ 100cm, -30cm,+ 0cm, 0cm\n"
              "P01,   120.0, -9999.0, -9999.0,    60.0,    60.0\n"
              "P02, -9999.0, -9999.0, -9999.0, -9999.0, -9999.0\n"
              "Q01,    30.5,    45.0, -9999.0, -9999.0, -9999.0\n"
              "Q02, -9999.0, -9999.0, -9999.0, -9999.0, -9999.0\n");
    // A list without thresholds: the names alone.
    EXPECT_EQ(c.csv("Coastal-ArrivalTimeTsunami.csv"), "SiteID\nP01\nP02\nQ01\nQ02\n");
    // Only the switched-on outputs.
    EXPECT_EQ(c.out.files().size(), 4u);
}

TEST(CoastalCsv, NoPointsGiveTheFirstLineOnly) {
    // With no points nep stays 0, so presets() sizes every coastal record to its one unused slot
    // and each CSV holds its heading alone.
    Coast c({50}, false);
    tsunami_out_end(c.out.s);
    EXPECT_EQ(c.csv("Coastal-MaxAbsHeight.csv"), "SiteID,MaxAbsHeight,MaxArrivalTime\n");
    EXPECT_EQ(c.csv("Coastal-ArrivalTimeHeight.csv"), "SiteID,+ 50cm\n");
}

TEST(ExtremeGrids, WetTestsTideAndFluxes) {
    Outputs out;
    // The tide level of 0.5 m is added to every level grid value that is written.
    out.s.common.tidewl = 0.5f;
    for (dump_setting& d : out.s.common.dumps) d.flag = 0;
    out.s.common.dump(id_dump2d_z).flag = 1;
    out.s.common.dump(id_dump2d_mn).flag = 1;
    for (arrival_setting& a : out.s.common.arrivals) a.flag = 0;
    // Linear region: 2.5 m or shallower is dry whatever its levels.
    RegionState& lin = out.add_region(2, 1);
    // Cell 1, at 2.5 m, is dry and gives -9999. Cell 2, at 3 m, gives 1.0 + 0.5 = 1.5 and -0.25 +
    // 0.5 = 0.25.
    lin.hz = {0, 2.5f, 3.0f};
    lin.zmax = {0, 1.0f, 1.0f};
    lin.zmin = {0, -1.0f, -0.25f};
    // Flux grids get no wet test: cell 1 keeps its 4.0 in MMAX01 although its levels are not
    // written.
    lin.mmax = {0, 4.0f, 5.0f};
    // Non-linear region: a cell wetted once and dried again (its highest
    // level decides for both grids), and dry land never wetted (level equal
    // to its ground at 2 m).
    RegionState& nl = out.add_region(2, 1, 10.0f, 1.0f, 1, LongWave::nonlinear);
    // Cell 1 has 0.25 + 1.0 above 0, so it gives 0.75 and -1.0 + 0.5 = -0.5. Cell 2 has 2.0 - 2.0
    // = 0, so it gives -9999 in both grids.
    nl.hz = {0, 1.0f, -2.0f};
    nl.zmax = {0, 0.25f, 2.0f};
    nl.zmin = {0, -1.0f, 2.0f};
    // A region that never advanced keeps its flux presets.
    out.presets();
    tsunami_out_end(out.s);
    EXPECT_EQ(recfix::read_result(out.output("ZMAX01.bin")).v, (V{-9999.0f, 1.5f}));
    EXPECT_EQ(recfix::read_result(out.output("ZMIN01.bin")).v, (V{-9999.0f, 0.25f}));
    EXPECT_EQ(recfix::read_result(out.output("ZMAX02.bin")).v, (V{0.75f, -9999.0f}));
    EXPECT_EQ(recfix::read_result(out.output("ZMIN02.bin")).v, (V{-0.5f, -9999.0f}));
    EXPECT_EQ(recfix::read_result(out.output("MMAX01.bin")).v, (V{4.0f, 5.0f}));
    // The -1e38 and 1e38 presets from add_region pass through unchanged.
    EXPECT_EQ(recfix::read_result(out.output("MMAX02.bin")).v, (V{-1e38f, -1e38f}));
    EXPECT_EQ(recfix::read_result(out.output("MMIN02.bin")).v, (V{1e38f, 1e38f}));
    EXPECT_EQ(recfix::read_result(out.output("NMAX02.bin")).v, (V{-1e38f, -1e38f}));
    EXPECT_EQ(recfix::read_result(out.output("NMIN02.bin")).v, (V{1e38f, 1e38f}));
    // Six grids for each of the two regions: ZMAX, ZMIN and the four flux extremes.
    EXPECT_EQ(out.files().size(), 12u);
}

TEST(LandGrids, Names) {
    RegionState rs;
    rs.dxy = {10.9f, 10.9f};
    // The cell size 10.9 is cut to 10 and printed with four digits, as is the region number.
    EXPECT_EQ(land_depth_name(rs, 3), "Land-InundationDepth-M0010-R0003.bin");
    EXPECT_EQ(land_arrival_stem(rs, 3), "Land-ArrivalTime-M0010-R0003");
    struct Case {
        float thr;
        const char* suffix;
    } cases[] = {{50, "_H0050.bin"},    {50.9f, "_H0050.bin"}, {0.5f, "_H0000.bin"},
                 {-0.5f, "_H0000.bin"}, {-30, "_H-030.bin"},   {12345, "_H12345.bin"}};
    for (const Case& c : cases) EXPECT_EQ(land_threshold_suffix(c.thr), c.suffix) << c.thr;
}

namespace {

// Land outputs on; last region `na` of 2 x 1 cells (sea, land) with three
// land thresholds.
struct Land {
    Outputs out;
    // Every region but the last is non-linear, and the last takes last_nl. In each region cell 1
    // is sea and cell 2 is land, and only the land inundation dump is on.
    Land(int na, LongWave last_nl) {
        for (dump_setting& d : out.s.common.dumps) d.flag = 0;
        out.s.common.dump(id_dumpli).flag = 1;
        out.s.common.arrival(id_arrtch).flag = out.s.common.arrival(id_arrtcrh).flag = 0;
        thresholds(out.s.common.arrival(id_arrtli), {10, 50, 100});
        for (int r = 1; r <= na; ++r) {
            RegionState& rs = out.add_region(2, 1, 10.0f, 1.0f, 1, r == na ? last_nl : LongWave::nonlinear);
            rs.lm[2] = 1.0f;
        }
        out.presets();
    }
};

}  // namespace

TEST(LandGrids, OnlyTheLastRegionWhenNonLinear) {
    // A linear last region gives no land file at all, even with the dump on and land cells
    // present.
    Land lin(2, LongWave::linear);
    tsunami_out_end(lin.out.s);
    EXPECT_TRUE(lin.out.files().empty());

    Land nl(2, LongWave::nonlinear);
    RegionState& rs = nl.out.s.ts.region(2);
    // Region 1 is also non-linear with a land cell, yet the expected list holds region 2's files
    // only.
    rs.maxsd[2] = 1.5f;
    rs.maxsdarrt[2] = 90.0f;
    // sdarrt holds three slots per cell, slot (k-1)*3+q. Slots 1 to 3 are the sea cell's -999, and
    // slots 4 to 6 give cell 2 its times for 10, 50 and 100 cm, with the preset -99 left where
    // nothing was set.
    rs.sdarrt = {0, -999, -999, -999, 30.0f, 60.0f, -99.0f};
    tsunami_out_end(nl.out.s);
    EXPECT_EQ(nl.out.files(), (std::vector<std::string>{
                                  "Land-ArrivalTime-M0010-R0002_H0010.bin", "Land-ArrivalTime-M0010-R0002_H0050.bin",
                                  "Land-ArrivalTime-M0010-R0002_H0100.bin", "Land-ArrivalTime-M0010-R0002_HMAX.bin",
                                  "Land-InundationDepth-M0010-R0002.bin"}));
    auto grid = [&](const char* name) { return recfix::read_result(nl.out.output(name)).v; };
    // The sea cell carries -999 in every land grid, as set by presets().
    EXPECT_EQ(grid("Land-InundationDepth-M0010-R0002.bin"), (V{-999.0f, 1.5f}));
    EXPECT_EQ(grid("Land-ArrivalTime-M0010-R0002_H0010.bin"), (V{-999.0f, 30.0f}));
    EXPECT_EQ(grid("Land-ArrivalTime-M0010-R0002_H0050.bin"), (V{-999.0f, 60.0f}));
    EXPECT_EQ(grid("Land-ArrivalTime-M0010-R0002_H0100.bin"), (V{-999.0f, -99.0f}));
    EXPECT_EQ(grid("Land-ArrivalTime-M0010-R0002_HMAX.bin"), (V{-999.0f, 90.0f}));
}

TEST(LandGrids, ThresholdsSharingAFileNameAreRefused) {
    Land clash(1, LongWave::nonlinear);
    thresholds(clash.out.s.common.arrival(id_arrtli), {10, 50.2f, 50.9f});
    // 50.2 and 50.9 both cut to H0050, so tsunami_out_alloc is expected to end the run with status
    // 1 and name both thresholds and the shared file.
    EXPECT_EQ(recfix::expect_stop([&] { tsunami_out_alloc(clash.out.s); }).status, 1);
    EXPECT_EQ(clash.out.console.str(),
              " Land Inundation Thresholds share a file name! (50.2 and 50.9 cm: "
              "Land-ArrivalTime-M0010-R0001_H0050.bin)\n"
              " Error Code: 100\n");

    // No clash when those grids are not written, or when the names differ.
    Land off(1, LongWave::nonlinear);
    thresholds(off.out.s.common.arrival(id_arrtli), {50.2f, 50.9f});
    off.out.s.common.arrival(id_arrtli).flag = 0;
    tsunami_out_alloc(off.out.s);
    Land linear(1, LongWave::linear);
    thresholds(linear.out.s.common.arrival(id_arrtli), {50.2f, 50.9f});
    tsunami_out_alloc(linear.out.s);
    Land signs(1, LongWave::nonlinear);
    // 50, -50 and 0 give H0050, H-050 and H0000, three distinct names.
    thresholds(signs.out.s.common.arrival(id_arrtli), {50, -50, 0});
    tsunami_out_alloc(signs.out.s);
    EXPECT_EQ(off.out.console.str() + linear.out.console.str() + signs.out.console.str(), "");
}
