// The set-up of a whole case: console lines of a three-level nesting,
// refused nesting shapes and an allocation failure.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "case_fixture.h"

using fixture::CaseText;
using fixture::RegionBlock;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// The lines from "TSUNAMI INIT" up to the set-up's timing line.
std::vector<std::string> init_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    bool in = false;
    for (const auto& l : lines) {
        if (l == "TSUNAMI INIT") in = true;
        if (l.rfind("TSUNAMI_INIT TIME=", 0) == 0) break;
        if (in) out.push_back(l);
    }
    return out;
}

// A grid of nx x ny cells whose value is f(i, j), 1-based.
template <class F>
void grid(const std::filesystem::path& p, int nx, int ny, float cell, double x0, double y0, F f) {
    std::vector<float> v;
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) v.push_back(f(i, j));
    testsupport::write_grid(p, x0, y0, nx, ny, cell, v);
}

// Region 1: 12 x 12 cells of 270 m, 100 m deep, column 12 land, initial
// height 0.01 i + 0.001 j. Region 2: 12 x 9 cells of 90 m over parent cells
// (4..7, 4..6), 50 m deep. Region 3: 9 x 9 cells of 30 m over region 2's
// cells (4..6, 4..6), non-linear, 10 m deep, its north-east cell land.
// Regions 2 and 3 have no windows: they take their parents' increments.
struct ThreeLevelCase {
    TempDir dir;
    CaseText text;

    ThreeLevelCase() {
        grid(dir / "r1.bin", 12, 12, 270.0f, 1000.0, 2000.0, [](int i, int) { return i == 12 ? 5.0f : -100.0f; });
        grid(dir / "iwh1.bin", 12, 12, 270.0f, 1000.0, 2000.0,
             [](int i, int j) { return 0.01f * static_cast<float>(i) + 0.001f * static_cast<float>(j); });
        grid(dir / "r2.bin", 12, 9, 90.0f, 1720.0, 2720.0, [](int, int) { return -50.0f; });
        grid(dir / "r3.bin", 9, 9, 30.0f, 1960.0, 2960.0,
             [](int i, int j) { return i == 9 && j == 9 ? 2.0f : -10.0f; });
        text.total = "0.000000";
        RegionBlock r1;
        r1.tpg = "r1.bin";
        r1.iwh = "iwh1.bin";
        RegionBlock r2;
        r2.number = 2;
        r2.name = "middle";
        r2.base = 1;
        r2.tsr = 3;
        r2.tpg = "r2.bin";
        RegionBlock r3;
        r3.number = 3;
        r3.name = "inner";
        r3.base = 2;
        r3.tsr = 3;
        r3.nl = 1;
        r3.tpg = "r3.bin";
        text.regions = {r1, r2, r3};
    }

    fixture::Outcome run() {
        fixture::write_case(dir / "c.txt", text);
        return fixture::run_solver(dir.path(), "c.txt");
    }
};

}  // namespace

TEST(Setup, ThreeLevelNestingConsole) {
    ThreeLevelCase c;
    auto r = c.run();
    ASSERT_EQ(r.status, 0) << r.out;
    // Hand-computed: step multiples 9, 3, 1; footprints in descending region
    // order; the extremes of the linear initial height over the sea cells at
    // the cell centres (region 2 spans parent positions 3.667..7.333 by
    // 3.667..6.333, region 3 spans 4.556..5.444 in region 1's cells, its
    // north-east land cell left out).
    const std::vector<std::string> expected = {
        "TSUNAMI INIT",
        "REGION ALLOCATE",
        "a=  1   rt=  9",
        "a=  2   rt=  3",
        "a=  3   rt=  1",
        "Connect (i,j):      4      4      6      6",
        "Connect (i,j):      4      4      7      6",
        "REGION FILE READ",
        "  Start interpolate2d_C2C VRT",
        "  Start interpolate2d_C2C VRT",
        "  Start interpolate2d_C2C UPZ",
        "  Start interpolate2d_C2C UPZ",
        "region :         1",
        "   max  z=      0.1220   min  z=      0.0110",
        "region :         2",
        "   max  z=      0.0797   min  z=      0.0403",
        "region :         3",
        "   max  z=      0.0598   min  z=      0.0501",
    };
    EXPECT_EQ(init_lines(r.lines), expected);
}

TEST(Setup, OutputIntervalBelowHalfAStepIsWarnedAndMadeOneStep) {
    ThreeLevelCase c;
    c.text.dtmin = "0.5";
    c.text.settings[3] = "1 10.000 0.200";  // Dump2d_Z on, interval 0.2 s
    c.text.settings[4] = "0 0.000 0.200";   // Dump2d_MN off: no warning
    fixture::write_case(c.dir / "c.txt", c.text);
    auto l = fixture::load_case(c.dir.path(), "c.txt");
    ASSERT_EQ(l->status, 0) << l->out.str();
    const std::string warning =
        "OUTPUT INTERVAL TIME SETTING WARNING:" + std::string("Dump2d_Z") + std::string(248, ' ');
    int warnings = 0;
    for (const auto& line : l->lines()) warnings += line.rfind("OUTPUT INTERVAL", 0) == 0;
    EXPECT_EQ(warnings, 1);
    EXPECT_NE(l->out.str().find("\n" + warning + "\n"), std::string::npos);
    const auto& d2z = l->s.common.dump(4);
    EXPECT_EQ(d2z.startstep, 20);
    EXPECT_EQ(d2z.intervalstep, 1);
    EXPECT_EQ(l->s.common.dump(5).intervalstep, 0);
    EXPECT_EQ(l->s.ts.o1dintervalstep, 120);  // Dump1d_Z every 60 s
}

TEST(Setup, NestingShapesTheExchangeCannotServeAreRefused) {
    struct Case {
        const char* what;
        std::function<void(ThreeLevelCase&)> edit;
        std::vector<std::string> last;
    };
    const std::vector<Case> cases = {
        {"spacing ratio 2",
         [](ThreeLevelCase& c) {
             grid(c.dir / "r3.bin", 9, 9, 45.0f, 1960.0, 2960.0, [](int, int) { return -10.0f; });
         },
         {" Grid spacing of nested region 3 must be one third of that of its parent region 2: 45.0 / 90.0",
          " Error Code: 100"}},
        {"column count not a multiple of 3",
         [](ThreeLevelCase& c) {
             grid(c.dir / "r3.bin", 8, 9, 30.0f, 1960.0, 2960.0, [](int, int) { return -10.0f; });
         },
         {" Column and row counts of nested region 3 must be multiples of 3: 8 9", " Error Code: 100"}},
        {"footprint on the parent's first row",
         [](ThreeLevelCase& c) {
             grid(c.dir / "r3.bin", 9, 9, 30.0f, 1960.0, 2690.0, [](int, int) { return -10.0f; });
         },
         {"Connect (i,j):      4      1      6      3",
          " Nested region 3 must keep off the outermost cells of its parent region 2: footprint 4 1 6 3 in 12 9",
          " Error Code: 100"}},
        {"footprint on the parent's last column",
         [](ThreeLevelCase& c) {
             grid(c.dir / "r3.bin", 9, 9, 30.0f, 2500.0, 2960.0, [](int, int) { return -10.0f; });
         },
         {"Connect (i,j):     10      4     12      6",
          " Nested region 3 must keep off the outermost cells of its parent region 2: footprint 10 4 12 6 in 12 9",
          " Error Code: 100"}},
        {"footprint not found",
         [](ThreeLevelCase& c) {
             grid(c.dir / "r3.bin", 9, 9, 30.0f, 5000.0, 2960.0, [](int, int) { return -10.0f; });
         },
         {"Connect (i,j):     -1      4     -1      6", "  *** Region Error ***",
          "  *** Inconsistency Region Input *** -1 4 -1 6", " Error Code: 100"}},
    };
    for (const Case& k : cases) {
        ThreeLevelCase c;
        k.edit(c);
        auto r = c.run();
        EXPECT_EQ(r.status, 1) << k.what;
        ASSERT_GE(r.lines.size(), k.last.size());
        EXPECT_EQ(std::vector<std::string>(r.lines.end() - static_cast<long>(k.last.size()), r.lines.end()), k.last)
            << k.what << "\n"
            << r.out;
    }
}

TEST(Setup, AllocationFailureNamesTheFieldAndStopsWithCode102) {
    if (testsupport::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer ends the process on a huge allocation";
    // A topography of 20000 x 20000 cells whose values are a hole in a sparse
    // file: the header is read, the first per-cell field (1.6 GB) cannot be
    // had under a 1 GB address-space limit.
    TempDir dir;
    const int32_t n = 20000;
    testsupport::write_grid(dir / "big.bin", 0.0, 0.0, n, 1, 10.0f, std::vector<float>(static_cast<size_t>(n), 0.0f));
    {
        std::fstream f(dir / "big.bin", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(20);
        f.write(reinterpret_cast<const char*>(&n), 4);  // ny
    }
    std::filesystem::resize_file(dir / "big.bin", 28 + 4ULL * n * n);
    CaseText t;
    RegionBlock r1;
    r1.tpg = "big.bin";
    t.regions = {r1};
    fixture::write_case(dir / "c.txt", t);
    auto r = testsupport::run({"/bin/sh", "-c", std::string("ulimit -v 1000000; exec ") + SURGESIM_EXE + " c.txt"},
                              dir.path());
    const auto lines = testsupport::split_lines(r.out);
    ASSERT_GE(lines.size(), 4u) << r.out << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"REGION ALLOCATE", " Memory Allocation Error!",
                                        "  (tsunami::alloc_tsunami_array::z)", " Error Code: 102"}))
        << r.out;
}

TEST(Setup, SpongeBandEnlargesRegionOneAndShiftsItsPoints) {
    // Region 1 from a 4 x 3 topography of 1350 m at (x0, y0): 104 x 103 cells
    // with the origin 50 spacings to the south-west; its coastal point and
    // station move by 50 cells, the station of region 2 keeps its cell.
    TempDir dir;
    fixture::flat_grid(dir / "r1.bin", 4, 3, 1350.0f, -100.0f, 100000.0, 200000.0);
    // Region 2: 9 x 9 cells of 450 m over the file's cells (2..4, 1..3).
    fixture::flat_grid(dir / "r2.bin", 9, 9, 450.0f, -100.0f, 100000.0 + 1350.0 - 450.0, 200000.0 - 450.0);
    write_file(dir / "cep1.txt", "1, 2, P1\n");
    write_file(dir / "Dump1d_BEST.txt", "2, 3, ST01, 1\n4, 5, ST02, 2\n");
    CaseText t;
    t.total = "0.000000";
    t.sponge = "1";
    t.station_file = "Dump1d_BEST.txt";
    RegionBlock r1;
    r1.tpg = "r1.bin";
    r1.cep = "cep1.txt";
    RegionBlock r2;
    r2.number = 2;
    r2.base = 1;
    r2.tsr = 3;
    r2.tpg = "r2.bin";
    t.regions = {r1, r2};
    fixture::write_case(dir / "c.txt", t);
    auto l = fixture::load_case(dir.path(), "c.txt");
    ASSERT_EQ(l->status, 0) << l->out.str();
    const auto& a = l->s.ts.region(1);
    EXPECT_EQ(a.inum, 104);
    EXPECT_EQ(a.jnum, 103);
    EXPECT_EQ(a.nxye, (std::array<int, 2>{104, 103}));
    EXPECT_EQ(a.origin, (std::array<double, 2>{100000.0 - 67500.0, 200000.0 - 67500.0}));
    EXPECT_EQ(a.ep[0], (std::array<int, 2>{51, 52}));
    EXPECT_EQ(l->s.common.uogi, (std::vector<int>{52, 4}));
    EXPECT_EQ(l->s.common.uogj, (std::vector<int>{53, 5}));
    EXPECT_EQ(l->s.ts.region(2).inum, 9);
    EXPECT_EQ(l->s.ts.region(2).jt, (std::array<int, 4>{52, 51, 54, 53}));
    EXPECT_EQ(l->s.ts.cmax, 104 * 103);
    EXPECT_EQ(l->s.ts.ijmax, 104);
}
