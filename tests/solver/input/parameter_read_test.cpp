// Reading the CalcParameter file: the echo, the derived step count and time
// steps, and every way a case is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>

#include "case_fixture.h"

using fixture::CaseText;
using fixture::RegionBlock;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// The two-region case of the golden echo: a 10 x 8 parent at 90 m and a
// 9 x 6 child at 30 m with step ratio 3; stations, thresholds, coastal
// points, a window list and a single window grid.
struct TwoRegionCase {
    // Each case gets its own temporary directory. Every grid and list below is written into it,
    // and run() starts the solver with it as the working directory, so the relative names in the
    // case text resolve against it.
    TempDir dir;
    // Holds the parameter file's fields as text. A test may edit them after construction, because
    // nothing is written until run() calls write_case.
    CaseText text;

    // Writes every input file first and fills the case text afterwards, so a Broken edit can
    // overwrite either a file or a field before the run.
    TwoRegionCase() {
        // The grids subdirectory must exist before flat_grid writes files into it.
        std::filesystem::create_directory(dir / "grids");
        fixture::flat_grid(dir / "grids/r1.bin", 10, 8, 90.0f, -50.0f);
        // At 30 m, the child's 9 x 6 cells span 270 m x 180 m. That is exactly 3 x 2 of the
        // parent's 90 m cells, and it matches the step ratio of 3 given to region 2 below.
        fixture::flat_grid(dir / "grids/r2.bin", 9, 6, 30.0f, -20.0f, 1300.0, 2300.0);
        // The grids the set-up reads at time 0: land map, windows due at 0.
        fixture::flat_grid(dir / "grids/r1_lm.bin", 10, 8, 90.0f, 0.0f);
        // vrt1.txt lists this grid at valid time 0, so set-up reads it. The second entry,
        // grids/vrt_30.bin, is never written; with a total time of 0.7 s the 30 s window is never
        // due.
        fixture::flat_grid(dir / "grids/vrt_0.bin", 10, 8, 90.0f, 0.0f);
        // The default case names no file called v.bin. The bad-window, infinite-window-time and
        // limit tests substitute it into vrt1.txt.
        fixture::flat_grid(dir / "grids/v.bin", 10, 8, 90.0f, 0.0f);
        // Must share the child's size, spacing and origin (9 x 6, 30 m, 1300, 2300), because it is
        // named as region 2's iwh grid.
        fixture::flat_grid(dir / "grids/iwh_r2.bin", 9, 6, 30.0f, 0.0f, 1300.0, 2300.0);
        // Each line holds a column, a row, a name and a region number. The third station uses
        // region -1 and is accepted, while (4, 5) lies inside region 2's 9 x 6 cells.
        write_file(dir / "Dump1d_BEST.txt", "2, 3, ST01, 1\n4, 5, ST02, 2\n0, 0, OUTSIDE, -1\n");
        // Three thresholds, the last one negative. ArrivalLinesAndWindowValues expects the echo to
        // show -30.0 and a count of 3 when this file is read as the third arrival list.
        write_file(dir / "thr.txt", "50\n100\n-30\n");
        // Region 1 has two coastal points. Region 2's list stays empty, which shows that an empty
        // list is accepted.
        write_file(dir / "cep1.txt", "3, 4, P1\n5, 6, P2\n");
        write_file(dir / "cep2.txt", "");
        // Columns are valid time, rise time and grid file, as the window-line error message names
        // them.
        write_file(dir / "vrt1.txt",
                   "0.000000        0.000000        grids/vrt_0.bin\n"
                   "30.000000       10.000000       grids/vrt_30.bin\n");
        // Total 0.7 with the default minimum step gives the four-step case traced in
        // StepCountAndTimeIncrements (0.7 / 0.2 = 3.5, rounded to 4).
        text.total = "0.700000";
        text.station_file = "Dump1d_BEST.txt";
        // Holds a flag followed by a file name. ArrivalLinesAndWindowValues shows that a blank
        // flag reads as 0 with no file.
        text.arrival1 = "1 thr.txt";
        RegionBlock r1;
        r1.cep = "cep1.txt";
        r1.tpg = "grids/r1.bin";
        r1.vrt = "vrt1.txt";
        r1.lm = "grids/r1_lm.bin";
        RegionBlock r2;
        // Region numbers must run 1, 2, … in file order; putting 2 first is refused as "Region No
        // is incorrect."
        r2.number = 2;
        r2.name = "inner harbour";
        // Base 1 nests region 2 inside region 1. A base must be 0 or a lower region number.
        r2.base = 1;
        r2.tsr = 3;
        // The non-linear switch must be 0 or 1. The switch tests refuse 2 and -1 with error code
        // 100.
        r2.nl = 1;
        r2.cep = "cep2.txt";
        r2.tpg = "grids/r2.bin";
        r2.iwh = "grids/iwh_r2.bin";
        // The order of this vector is the order of the region blocks in the file.
        text.regions = {r1, r2};
    }

    // Rewrites CalcParameter.txt from the current text on every call, so edits made after
    // construction reach the solver.
    fixture::Outcome run() {
        fixture::write_case(dir / "CalcParameter.txt", text);
        return fixture::run_solver(dir.path(), "CalcParameter.txt");
    }
};

// Timing lines carry measured seconds; compare them by their labels only.
std::string mask_timing(const std::string& line) {
    // The pattern is anchored at both ends and captures only the label. For example, "TOTAL TIME=
    // 12.34SEC" becomes "TOTAL TIME=<seconds>SEC", and the spaces before the number are dropped
    // along with it.
    static const std::regex t("^(TSUNAMI_INIT TIME=|100 STEPS CALC\\. TIME=|CALC\\. TIME=|TOTAL TIME=) *[0-9.]+SEC$");
    return std::regex_replace(line, t, "$1<seconds>SEC");
}

// The last lines of a stopped run.
std::vector<std::string> tail(const std::vector<std::string>& lines, size_t n) {
    // std::min keeps the start from moving before begin(). A run that printed 3 lines, asked for
    // its last 5, yields all 3, and the comparison then fails on size rather than reading out of
    // range.
    return std::vector<std::string>(lines.end() - static_cast<long>(std::min(n, lines.size())), lines.end());
}

}  // namespace

TEST(CalcParameter, EchoMatchesGolden) {
    // The default two-region case runs unchanged, so the golden file records its full echo.
    TwoRegionCase c;
    auto r = c.run();
    ASSERT_EQ(r.status, 0) << r.out;
    // With the variable set, the masked output overwrites the golden file before the comparison,
    // so that run compares the output with itself.
    if (std::getenv("SURGE_UPDATE_GOLDEN")) {  // regenerate after a deliberate change, then review the diff
        std::string masked;
        for (const auto& l : r.lines) masked += mask_timing(l) + "\n";
        write_file(SOLVER_TEST_DATA "/two_region.golden", masked);
    }
    // Golden lines are already masked, so only the run's lines pass through mask_timing below.
    const auto golden = testsupport::split_lines(testsupport::read_file(SOLVER_TEST_DATA "/two_region.golden"));
    // ASSERT stops the test on a count mismatch, so the loop never indexes past the end of
    // r.lines.
    ASSERT_EQ(r.lines.size(), golden.size()) << r.out;
    for (size_t i = 0; i < golden.size(); ++i) EXPECT_EQ(mask_timing(r.lines[i]), golden[i]) << "line " << i + 1;
}

// Traced from the expectations, P is the product of the step ratios down a region's chain, M is
// the largest P, and dtmin is the step of the finest region. In case 4, with dtmin 0.5 and ratios
// 1, 3 and 3, P is 1, 3 and 9 and M is 9. That gives 4.5, 1.5 and 0.5, and 3600 / 0.5 = 7200
// steps.
TEST(CalcParameter, StepCountAndTimeIncrements) {
    // Hand-computed: ke = nint(total / dtmin) in single precision; dt = M dtmin / P.
    struct Case {
        const char* total;
        const char* dtmin;
        // One (base, step ratio) pair per region, in region-number order. Base 0 marks a top-level
        // region.
        std::vector<std::pair<int, int>> base_tsr;
        const char* steps;
        // Expected echo text after " Time Increment= ", one entry per region in order. A total of
        // 0 still prints an increment (1.0).
        std::vector<std::string> increments;
    } cases[] = {
        {"0.700000", "0.20000000000000", {{0, 1}, {1, 3}}, "4", {"0.6", "0.2"}},  // 3.5 in float: 4 steps
        {"5.000000", "2.00000000000000", {{0, 1}}, "3", {"2.0"}},                 // 2.5 rounds away from zero
        {"0.000000", "1.00000000000000", {{0, 1}}, "0", {"1.0"}},
        {"3600.000000", "0.50000000000000", {{0, 1}, {1, 3}, {2, 3}}, "7200", {"4.5", "1.5", "0.5"}},
        {"100.000000", "1.00000000000000", {{0, 2}, {1, 1}, {0, 1}}, "100", {"1.0", "1.0", "2.0"}},
    };
    // Every case builds a fresh directory, so the grids of an earlier case never leak into the
    // next.
    for (const Case& k : cases) {
        TempDir dir;
        CaseText t;
        t.total = k.total;
        t.dtmin = k.dtmin;
        // 9 x 9 regions; a child at a third of its parent's spacing covers
        // the parent's cells (4..6, 4..6).
        struct Grid {
            double x0, y0;
            float cell;
        };
        // Indexed by region number minus one. A child's base must therefore name a region already
        // pushed, which holds for every case because each base is below its own number.
        std::vector<Grid> grids;
        int no = 1;
        for (auto [base, tsr] : k.base_tsr) {
            RegionBlock b;
            b.number = no;
            b.base = base;
            b.tsr = tsr;
            b.tpg = "g" + std::to_string(no) + ".bin";
            // Top-level regions all sit at (1000, 2000) with 90 m cells. Region 3 in the last case
            // is a second top-level region on the same grid.
            Grid g{1000.0, 2000.0, 90.0f};
            if (base != 0) {
                const Grid& p = grids[static_cast<size_t>(base - 1)];
                // The spacing is always a third of the parent's, whatever the step ratio. In the
                // last case region 2 has ratio 1 but still has 30 m cells.
                g.cell = p.cell / 3.0f;
                // Under the 90 m parent at 1000, x0 = 1000 + 270 - 30 = 1240. A 10 m grandchild
                // under that child gets 1240 + 90 - 10 = 1320.
                g.x0 = p.x0 + 3.0 * p.cell - g.cell;
                g.y0 = p.y0 + 3.0 * p.cell - g.cell;
            }
            grids.push_back(g);
            // Every region is 9 x 9 with a uniform fill. Only the origin and spacing vary between
            // regions.
            fixture::flat_grid(dir / b.tpg, 9, 9, g.cell, -10.0f, g.x0, g.y0);
            t.regions.push_back(b);
            ++no;
        }
        fixture::write_case(dir / "c.txt", t);
        auto r = fixture::run_solver(dir.path(), "c.txt");
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<std::string> inc;
        std::string steps;
        for (const auto& l : r.lines) {
            // rfind(prefix, 0) == 0 is a starts-with test. 17 and 13 are the lengths of the
            // prefixes " Time Increment= " and " Total Step= ", so only the values remain.
            if (l.rfind(" Time Increment= ", 0) == 0) inc.push_back(l.substr(17));
            if (l.rfind(" Total Step= ", 0) == 0) steps = l.substr(13);
        }
        EXPECT_EQ(steps, k.steps) << k.total;
        EXPECT_EQ(inc, k.increments) << k.total;
        int step_lines = 0;
        for (const auto& l : r.lines) step_lines += l.rfind("STEP=", 0) == 0;
        // Expects one "STEP=" line per ten steps, using integer division: 4 and 3 steps print
        // none, 7200 print 720, and 100 print 10.
        EXPECT_EQ(step_lines, std::stoi(k.steps) / 10);
    }
}

namespace {

// One way to break the two-region case, and the last lines it must print.
struct Broken {
    // Labels the case in failure messages; expect_refused appends " (device build)" for the second
    // program.
    const char* what;
    // Applied to a freshly built TwoRegionCase; it may change the case text or overwrite files
    // already written in the directory.
    std::function<void(TwoRegionCase&)> edit;
    // The expected final lines, compared as a block. "{DIR}" stands for the case directory and is
    // filled in at run time.
    std::vector<std::string> last;
};

// Returns a name of exactly n characters ending in ".bin". n must be at least 4, or n - 4 wraps
// around in size_t.
std::string long_name(size_t n) { return std::string(n - 4, 'a') + ".bin"; }

// Breaks the case, runs it (through surgesim in this process, or through
// the device build's program) and checks the exit status 1 of an error
// stop, the last lines, and that nothing like a result is left behind.
void expect_refused(const Broken& b, bool device = false) {
    TwoRegionCase c;
    b.edit(c);
    fixture::Outcome r;
    // The device build gets the same case file, is started directly with CalcParameter.txt as its
    // argument, and its output is split the way run() splits it.
    if (device) {
        fixture::write_case(c.dir / "CalcParameter.txt", c.text);
        const auto run = testsupport::run({SURGESIM_CUDA_HOST_EXE, "CalcParameter.txt"}, c.dir.path());
        r = {run.status, run.out, testsupport::split_lines(run.out)};
    } else {
        r = c.run();
    }
    const std::string who = std::string(b.what) + (device ? " (device build)" : "");
    // Exit status 1 is what an error stop returns. Every expectation in both lists checks for it.
    EXPECT_EQ(r.status, 1) << who;
    // Works on a copy because b is const and is reused: the switch test passes the same Broken to
    // both programs.
    std::vector<std::string> want = b.last;
    for (auto& w : want) {
        auto at = w.find("{DIR}");
        // Replaces only the first "{DIR}" in each line; 5 is the length of that token.
        if (at != std::string::npos) w.replace(at, 5, c.dir.str());
    }
    EXPECT_EQ(tail(r.lines, want.size()), want) << who << "\n" << r.out;
    // Fails for any entry whose parent directory is named OUTPUT. An empty OUTPUT directory
    // passes, because its own parent is the case directory.
    for (const auto& e : std::filesystem::recursive_directory_iterator(c.dir.path()))
        EXPECT_NE(e.path().parent_path().filename(), "OUTPUT") << who << ": " << e.path();
}

}  // namespace

TEST(CalcParameter, RefusedCasesStopWithTheirMessages) {
    // File offsets are in the messages. The 257-character threshold name is reported as 258 after
    // the "1 " flag. 50000 x 50000 four-byte cells plus the 28-byte header make 10000000028 bytes,
    // while a header-only file holds 28. Parse errors carry code 101, and rule violations carry
    // code 100.
    const std::vector<Broken> cases = {
        {"file name over 256",
         [](TwoRegionCase& c) { c.text.regions[0].lm = long_name(257); },
         {" Land Map File Name is Over! (257 / 256)", " Error Code: 100"}},
        {"threshold path over 256",
         [](TwoRegionCase& c) { c.text.arrival2 = "1 " + long_name(257); },
         {" CoastalRelativeHeight File Name is Over! (258 / 256)", " Error Code: 100"}},
        {"region number out of sequence",
         [](TwoRegionCase& c) { c.text.regions[0].number = 2; },
         {" Region No.= 2", " Region No is incorrect."}},
        {"geographic EPSG",
         [](TwoRegionCase& c) { c.text.regions[1].epsg = 4326; },
         {" EPSG= 4326", " ONDRA Ver.1.1 does not support spherical coordinate calculation."}},
        {"regions cannot be allocated",
         [](TwoRegionCase& c) { c.text.na = "2000000000"; },
         {" Total Region Number= 2000000000", " Memory Allocation Error!", "  (regions)", " Error Code: 102"}},
        {"no regions",
         [](TwoRegionCase& c) { c.text.na = "0"; },
         {" Total Region Number must be 1 or more: 0", " Error Code: 100"}},
        {"parent not below the region",
         [](TwoRegionCase& c) { c.text.regions[1].base = 2; },
         {" Base Region No. of region 2 must be 0 or a region number below 2: 2", " Error Code: 100"}},
        {"region 1 with a parent",
         [](TwoRegionCase& c) { c.text.regions[0].base = 1; },
         {" Base Region No. of region 1 must be 0 or a region number below 1: 1", " Error Code: 100"}},
        {"even step ratio of a child",
         [](TwoRegionCase& c) { c.text.regions[1].tsr = 2; },
         {" Time Step Ratio of nested region 2 must be 1 or 3: 2", " Error Code: 100"}},
        {"zero step ratio of a top-level region",
         [](TwoRegionCase& c) { c.text.regions[0].tsr = 0; },
         {" Time Step Ratio of top-level region 1 must be positive: 0", " Error Code: 100"}},
        {"zero time step",
         [](TwoRegionCase& c) { c.text.dtmin = "0.0"; },
         {" Min. Time Increment must be positive: 0.0", " Error Code: 100"}},
        {"negative total time",
         [](TwoRegionCase& c) { c.text.total = "-10.0"; },
         {" Total Time must not be negative: -10.0", " Error Code: 100"}},
        {"station of an unknown region",
         [](TwoRegionCase& c) { write_file(c.dir / "Dump1d_BEST.txt", "2, 3, ST01, 3\n"); },
         {" Dump 1D Station 1 (ST01): region 3 is not a region of this case", " Error Code: 100"}},
        {"station outside its region",
         [](TwoRegionCase& c) { write_file(c.dir / "Dump1d_BEST.txt", "1, 1, A, 1\n10, 7, ST01, 2\n"); },
         {" Dump 1D Station 2 (ST01): cell (10, 7) lies outside region 2 (9 x 6)", " Error Code: 100"}},
        {"coastal point outside its region",
         [](TwoRegionCase& c) { write_file(c.dir / "cep2.txt", "1, 7, Q\n"); },
         {" Coastal Extract Point 1 (Q) of region 2: cell (1, 7) lies outside the region (9 x 6)", " Error Code: 100"}},
        {"topography with a zero size",
         [](TwoRegionCase& c) { testsupport::write_grid(c.dir / "grids/r2.bin", 0, 0, 0, 6, 30.0f, {}); },
         {"Fiald to read: grids/r2.bin", "  (the header announces 0 columns and 6 rows)", " Error Code: 101"}},
        {"topography beyond what can be indexed",
         [](TwoRegionCase& c) { testsupport::write_grid(c.dir / "grids/r2.bin", 0, 0, 50000, 50000, 30.0f, {}); },
         {"Fiald to read: grids/r2.bin",
          "  (truncated: the file holds 28 bytes, its header announces 50000 x 50000 cells in 10000000028 bytes)",
          " Error Code: 101"}},
        {"topography shorter than its header says",
         [](TwoRegionCase& c) {
             // 53 floats for 9 x 6 = 54 cells: 28 + 53 x 4 = 240 bytes held against 28 + 54 x 4 =
             // 244 announced.
             testsupport::write_grid(c.dir / "grids/r2.bin", 0, 0, 9, 6, 30.0f, std::vector<float>(53, 1.0f));
         },
         {"Fiald to read: grids/r2.bin",
          "  (truncated: the file holds 240 bytes, its header announces 9 x 6 cells in 244 bytes)",
          " Error Code: 101"}},
        {"topography shorter than a header",
         [](TwoRegionCase& c) { write_file(c.dir / "grids/r2.bin", "0123456789"); },
         {"Fiald to read: grids/r2.bin", "  (shorter than the 28-byte header)", " Error Code: 101"}},
        {"missing topography",
         [](TwoRegionCase& c) { c.text.regions[1].tpg = "grids/none.bin"; },
         {"Fiald to open: grids/none.bin", "  (No such file or directory)", " Error Code: 101"}},
        {"bad station line",
         [](TwoRegionCase& c) { write_file(c.dir / "Dump1d_BEST.txt", "2, 3, ST01, 1\n2, x, B, 1\n"); },
         {" Abnormal action : \"Dump1d_BEST.txt\" at line 2.",
          "   Error Detail  : Please check a 1D station line (column, row, name, region number).", " Error Code: 101"}},
        {"station line without its region",
         [](TwoRegionCase& c) { write_file(c.dir / "Dump1d_BEST.txt", "2, 3, ST01\n"); },
         {" Abnormal action : \"Dump1d_BEST.txt\" at line 1.",
          "   Error Detail  : Please check a 1D station line (column, row, name, region number).", " Error Code: 101"}},
        {"bad threshold line",
         [](TwoRegionCase& c) { write_file(c.dir / "thr.txt", "50\nhigh\n"); },
         {" Abnormal action : \"thr.txt\" at line 2.", "   Error Detail  : Please check a threshold line [cm].",
          " Error Code: 101"}},
        {"bad coastal point line",
         [](TwoRegionCase& c) { write_file(c.dir / "cep1.txt", "3 4\n"); },
         {" Abnormal action : \"cep1.txt\" at line 1.",
          "   Error Detail  : Please check a coastal extract point line (column, row, name).", " Error Code: 101"}},
        {"bad window line",
         [](TwoRegionCase& c) { write_file(c.dir / "vrt1.txt", "0.000000        abc             grids/v.bin\n"); },
         {" Abnormal action : \"vrt1.txt\" at line 1.",
          "   Error Detail  : Please check a time-window line (valid time, rise time, grid file).",
          " Error Code: 101"}},
        {"blank line inside a window list",
         [](TwoRegionCase& c) {
             write_file(c.dir / "vrt1.txt",
                        "0.000000        0.000000        grids/a.bin\n\n"
                        "60.000000       0.000000        grids/b.bin\n");
         },
         {" Abnormal action : \"vrt1.txt\" at line 2.",
          "   Error Detail  : Please check a time-window line (valid time, rise time, grid file).",
          " Error Code: 101"}},
        {"missing threshold file",
         [](TwoRegionCase& c) { c.text.arrival1 = "1 none.txt"; },
         {"   Error Detail  : Failed to open.", "   - Please confirm the existence of the \"none.txt\".",
          "   - Work directory is \"{DIR}\".", "   - No such file or directory.", " Error Code: 101"}},
        {"missing window list",
         [](TwoRegionCase& c) { c.text.regions[0].vrt = "nolist.txt"; },
         {"   - Please confirm the existence of the \"nolist.txt\".", "   - Work directory is \"{DIR}\".",
          "   - No such file or directory.", " Error Code: 101"}},
        {"value that is not a number",
         [](TwoRegionCase& c) { c.text.tide = "high"; },
         {" Abnormal action : \"CalcParameter.txt\" at line 8.",
          "   Error Detail  : Please check a Tide Water Level[cm].", " Error Code: 101"}},
        // Reals that are no numbers, or beyond single precision, are refused
        // where they are read, naming the item or the file and line.
        {"NaN tide level",
         [](TwoRegionCase& c) { c.text.tide = "nan"; },
         {" Abnormal action : \"CalcParameter.txt\" at line 8.",
          "   Error Detail  : Please check a Tide Water Level[cm].", " Error Code: 101"}},
        {"NaN total time",
         [](TwoRegionCase& c) { c.text.total = "NaN"; },
         {" Abnormal action : \"CalcParameter.txt\" at line 4.", "   Error Detail  : Please check a Total Time[sec].",
          " Error Code: 101"}},
        {"infinite time step",
         [](TwoRegionCase& c) { c.text.dtmin = "inf"; },
         {" Abnormal action : \"CalcParameter.txt\" at line 6.",
          "   Error Detail  : Please check a Min. Time Increment[sec].", " Error Code: 101"}},
        {"time step beyond single precision",
         [](TwoRegionCase& c) { c.text.dtmin = "1e39"; },
         {" Abnormal action : \"CalcParameter.txt\" at line 6.",
          "   Error Detail  : Please check a Min. Time Increment[sec].", " Error Code: 101"}},
        {"infinite flow limit",
         [](TwoRegionCase& c) { c.text.flow = "-Infinity"; },
         {" Abnormal action : \"CalcParameter.txt\" at line 16.",
          "   Error Detail  : Please check a Flow Velocity Limit.", " Error Code: 101"}},
        {"NaN output start time",
         [](TwoRegionCase& c) { c.text.settings[3] = "1 nan 60.0"; },
         {" Abnormal action : \"CalcParameter.txt\" at line 34.",
          "   Error Detail  : Please check a Dump2d_Z output setting (flag, start, interval).", " Error Code: 101"}},
        {"NaN threshold",
         [](TwoRegionCase& c) { write_file(c.dir / "thr.txt", "50\nnan\n"); },
         {" Abnormal action : \"thr.txt\" at line 2.", "   Error Detail  : Please check a threshold line [cm].",
          " Error Code: 101"}},
        {"infinite window time",
         [](TwoRegionCase& c) { write_file(c.dir / "vrt1.txt", "inf             0.000000        grids/v.bin\n"); },
         {" Abnormal action : \"vrt1.txt\" at line 1.",
          "   Error Detail  : Please check a time-window line (valid time, rise time, grid file).",
          " Error Code: 101"}},
        // A finite time step whose multiple overflows: the region would step
        // every infinite or zero number of loop steps.
        {"time step whose multiple overflows",
         [](TwoRegionCase& c) { c.text.dtmin = "3e38"; },
         {" Time Increment= Infinity", " Time Increment of region 1 is out of range: Infinity", " Error Code: 100"}},
        // Control characters in the project name would cut or garble every
        // result file name.
        {"tab in the project name",
         [](TwoRegionCase& c) { c.text.project = "pr\toj"; },
         {" Project Name : pr\toj", " Failed.", " Abnormal action at parameter_read Method.",
          " Abnormal action : \"CalcParameter.txt\" at line 2.",
          "   Error Detail  : Please check a Project Name (no control characters).", " Error Code: 101"}},
        {"carriage return in the project name",
         [](TwoRegionCase& c) { c.text.project = "pr\roj"; },
         {" Abnormal action : \"CalcParameter.txt\" at line 2.",
          "   Error Detail  : Please check a Project Name (no control characters).", " Error Code: 101"}},
        {"NUL in the project name",
         [](TwoRegionCase& c) { c.text.project = std::string("pr\0oj", 5); },
         {" Abnormal action : \"CalcParameter.txt\" at line 2.",
          "   Error Detail  : Please check a Project Name (no control characters).", " Error Code: 101"}},
        {"file that ends early",
         [](TwoRegionCase& c) { c.text.na = "3"; },
         {" Abnormal action at parameter_read Method.",
          "   Error Detail   : Illegal end of \"CalcParameter.txt\" at line 107.", " Error Code: 101"}},
    };
    for (const Broken& b : cases) {
        // The allocation-failure case runs only when testsupport::kAddressSanitizer is false;
        // every other case always runs.
        if (testsupport::kAddressSanitizer && std::string(b.what) == "regions cannot be allocated") continue;
        expect_refused(b);
    }
}

// Every case here expects the same tail from both programs, so the in-process reader and the
// device build must word their refusals identically.
TEST(CalcParameter, SwitchesOutOfRangeAndUnusablePointNamesAreRefused) {
    // Every switch is 0 or 1; an output that is on needs a positive
    // interval; a point name holds no comma (it would add a column to a CSV
    // row). Both
    // programs read the case alike and refuse it alike. A non-linear switch
    // of 2 used to reach the set-up, which took it as non-linear while the
    // allocation did not, and crash both programs.
    const std::string name32(32, 'S');
    // Each refusal echoes the offending setting first, then the rule, then code 100. The arrival
    // case echoes the third setting line before refusing the switch.
    const std::vector<Broken> cases = {
        {"non-linear switch of 2",
         [](TwoRegionCase& c) { c.text.regions[1].nl = 2; },
         {" Non-Linear Term= 2", " Non-Linear Term of region 2 must be 0 or 1: 2", " Error Code: 100"}},
        {"negative non-linear switch",
         [](TwoRegionCase& c) { c.text.regions[0].nl = -1; },
         {" Non-Linear Term= -1", " Non-Linear Term of region 1 must be 0 or 1: -1", " Error Code: 100"}},
        {"sponge switch of 2",
         [](TwoRegionCase& c) { c.text.sponge = "2"; },
         {" Offshore Sponge Boundary= 2", " Offshore Sponge Boundary must be 0 or 1: 2", " Error Code: 100"}},
        {"rise type of 5",
         [](TwoRegionCase& c) { c.text.upztype = "5"; },
         {" Rise Up Type= 5", " Rise Up Type must be 0 or 1: 5", " Error Code: 100"}},
        {"calculation control of -1",
         [](TwoRegionCase& c) { c.text.calctrl = "-1"; },
         {" Calculating Control= -1", " Calculating Control must be 0 or 1: -1", " Error Code: 100"}},
        {"monolithic switch of 2",
         [](TwoRegionCase& c) { c.text.monolithic = "2"; },
         {" Dump 1D Monolithic= 2", " 1D Output Setting must be 0 or 1: 2", " Error Code: 100"}},
        {"output switch of 2",
         [](TwoRegionCase& c) { c.text.settings[3] = "2 0.000 600.000"; },
         {" Dump2d_Z  Setting= 2 0.0 600.0", " Dump2d_Z output switch must be 0 or 1: 2", " Error Code: 100"}},
        {"output on with an interval of 0",
         [](TwoRegionCase& c) { c.text.li_setting = "1 0.000 0.000"; },
         {" LandInundation Setting= 1 0.0 0.0",
          " LandInundation output interval must be positive while the output is on: 0.0", " Error Code: 100"}},
        {"output on with a negative interval",
         [](TwoRegionCase& c) { c.text.settings[0] = "1 0.000 -60.000"; },
         {" Dump1d_Z  Setting= 1 0.0 -60.0", " Dump1d_Z output interval must be positive while the output is on: -60.0",
          " Error Code: 100"}},
        // The switch is refused before its threshold file is read.
        {"arrival switch of 2",
         [](TwoRegionCase& c) { c.text.arrival2 = "2 thr.txt"; },
         {" CoastalRelativeHeight Setting= 0 0.0 60.0", " CoastalRelativeHeight arrival switch must be 0 or 1: 2",
          " Error Code: 100"}},
        {"quoted station name with a comma",
         [](TwoRegionCase& c) { write_file(c.dir / "Dump1d_BEST.txt", "2, 3, 'Bay,Head', 1\n"); },
         {" Dump 1D Station name at line 1 of \"Dump1d_BEST.txt\" holds a comma: Bay,Head", " Error Code: 100"}},
        {"quoted coastal point name with a comma",
         [](TwoRegionCase& c) { write_file(c.dir / "cep1.txt", "3, 4, P1\n5, 6, \"Bay,Head\"\n"); },
         {" Coastal Extract Point name at line 2 of \"cep1.txt\" holds a comma: Bay,Head", " Error Code: 100"}},
    };
    for (const Broken& b : cases) {
        // Runs the case through the in-process solver and then through the device build, with the
        // same expected lines.
        expect_refused(b);
        expect_refused(b, true);
    }

    // At the edges: every switch 0, an output that is off with an interval
    // of 0, and a station name of exactly 32 characters run.
    TwoRegionCase c;
    c.text.upztype = "0";
    c.text.monolithic = "0";
    // The third output setting is off with an interval of 0. A zero interval is refused only while
    // the output is on.
    c.text.settings[2] = "0 0.000 0.000";
    c.text.regions[1].nl = 0;
    // Exactly 32 characters, the longest name kept whole.
    write_file(c.dir / "Dump1d_BEST.txt", "2, 3, " + name32 + ", 1\n");
    const auto r = c.run();
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(CalcParameter, StationNamesKeepTheirFirst32Characters) {
    // Only the first 32 characters of a station's name count: a longer name
    // is cut, not refused, and a comma beyond them goes with the rest; a
    // quote inside a name is a character like any other.
    const std::string long40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    // Exactly 32 characters. In the file it is followed by ",old" inside quotes, so the comma lies
    // at character 33 and is cut with the rest instead of being refused.
    const std::string name32 = "P" + std::string(31, 'q');
    TwoRegionCase c;
    // Three stations: a 40-character name, a name with a double quote inside, and a single-quoted
    // name with a late comma.
    write_file(c.dir / "Dump1d_BEST.txt", "2, 3, " + long40 + ", 1\n4, 5, Ga\"uge, 2\n6, 2, '" + name32 + ",old', 1\n");
    fixture::write_case(c.dir / "CalcParameter.txt", c.text);
    // Reads the case in process without running it, so the parsed station names can be inspected
    // directly.
    const auto l = fixture::load_case(c.dir.path(), "CalcParameter.txt");
    ASSERT_EQ(l->status, 0) << l->out.str();
    // Names are in file order. The 40-character name keeps its first 32 characters (26 letters and
    // 6 digits), the inner quote stays, and the enclosing single quotes are gone.
    EXPECT_EQ(l->s.common.uogid, (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "Ga\"uge", name32}));
    // The same files must also pass a full run, not just the read.
    const auto r = c.run();
    EXPECT_EQ(r.status, 0) << r.out;
}

// Files the case names that are no regular files or whose reading fails:
// none of them may pass for an empty or finished file. The solver program
// itself runs each case; it stops with the open or read failure of that file
// and its cause, exit status 1, and no result.
TEST(CalcParameter, FilesThatCannotBeReadStopTheProgram) {
    // A list whose second line has no end within 16777216 characters (a
    // sparse file: the line is NUL characters).
    const auto endless_line = [](TwoRegionCase& c) {
        // This first line is 48 bytes including its newline.
        write_file(c.dir / "vrt1.txt", "0.000000        0.000000        grids/vrt_0.bin\n");
        std::filesystem::resize_file(c.dir / "vrt1.txt", 48 + (1u << 24) + 1);
    };
    const std::string eio = "/proc/self/mem";  // a regular file whose every read fails with EIO
    struct Case {
        const char* what;
        std::function<void(TwoRegionCase&)> edit;
        std::vector<std::string> last;
        // Two cases replace this with /dev/zero or /proc/self/mem and leave the case text
        // unchanged, so the parameter file itself is the unreadable one.
        std::string calc = "CalcParameter.txt";  // the program's argument
    } cases[] = {
        {"window list naming a directory",
         [](TwoRegionCase& c) { c.text.regions[0].vrt = "grids"; },
         {"   - Please confirm the existence of the \"grids\".", "   - Work directory is \"{DIR}\".",
          "   - not a regular file (a directory).", " Error Code: 101"}},
        {"window list naming an endless device",
         [](TwoRegionCase& c) { c.text.regions[0].vrt = "/dev/zero"; },
         {"   - Please confirm the existence of the \"/dev/zero\".", "   - Work directory is \"{DIR}\".",
          "   - not a regular file (a character device).", " Error Code: 101"}},
        {"window list naming a pipe without a writer",
         [](TwoRegionCase& c) {
             // If mkfifo fails, ASSERT_EQ records a fatal failure and returns only from this
             // lambda, so the loop still runs the case.
             ASSERT_EQ(mkfifo((c.dir / "fifo.txt").c_str(), 0600), 0);
             // Nothing opens the pipe for writing, so a reader that opened it would block; the
             // expected message shows it is refused as a pipe instead.
             c.text.regions[1].iwh = "fifo.txt";
         },
         {"   - Please confirm the existence of the \"fifo.txt\".", "   - Work directory is \"{DIR}\".",
          "   - not a regular file (a pipe).", " Error Code: 101"}},
        {"window list whose read fails",
         [&](TwoRegionCase& c) { c.text.regions[0].vrt = eio; },
         {" Abnormal action at parameter_read Method.", "   Error Detail   : Failed to read \"/proc/self/mem\".",
          "   - read error at line 1: Input/output error.", " Error Code: 101"}},
        {"window list with a line without end",
         endless_line,
         {"   Error Detail   : Failed to read \"vrt1.txt\".", "   - line 2 is longer than 16777216 characters.",
          " Error Code: 101"}},
        {"station file on an endless device",
         [](TwoRegionCase& c) { c.text.station_file = "/dev/zero"; },
         {"   - not a regular file (a character device).", " Error Code: 101"}},
        {"threshold file whose read fails",
         [&](TwoRegionCase& c) { c.text.arrival1 = "1 " + eio; },
         {"   Error Detail   : Failed to read \"/proc/self/mem\".", "   - read error at line 1: Input/output error.",
          " Error Code: 101"}},
        {"coastal points in a directory",
         [](TwoRegionCase& c) { c.text.regions[1].cep = "grids"; },
         {"   - not a regular file (a directory).", " Error Code: 101"}},
        {"CalcParameter file on an endless device",
         [](TwoRegionCase&) {},
         {"   - Please confirm the existence of the \"/dev/zero\".", "   - Work directory is \"{DIR}\".",
          "   - not a regular file (a character device).", " Error Code: 101"},
         "/dev/zero"},
        {"CalcParameter file whose read fails",
         [](TwoRegionCase&) {},
         {"   Error Detail   : Failed to read \"/proc/self/mem\".", "   - read error at line 1: Input/output error.",
          " Error Code: 101"},
         eio},
        {"topography on an endless device",
         [](TwoRegionCase& c) { c.text.regions[1].tpg = "/dev/zero"; },
         {"Fiald to open: /dev/zero", "  (not a regular file (a character device))", " Error Code: 101"}},
        {"topography whose read fails",
         [&](TwoRegionCase& c) { c.text.regions[1].tpg = eio; },
         {"Fiald to read: /proc/self/mem", "  (read error: Input/output error)", " Error Code: 101"}},
        {"land map whose read fails",
         [&](TwoRegionCase& c) { c.text.regions[0].lm = eio; },
         {"Fiald to read: /proc/self/mem", "  (read error: Input/output error)", " Error Code: 101"}},
        {"window grid in a directory",
         [](TwoRegionCase& c) {
             // A directory named like a grid file. The expected "Fiald to open" form is the one
             // the grid reader prints, not the list reader's "Please confirm" form.
             std::filesystem::create_directory(c.dir / "grids/vrt_0.bin.d");
             c.text.regions[0].vrt = "grids/vrt_0.bin.d";
         },
         {"Fiald to open: grids/vrt_0.bin.d", "  (not a regular file (a directory))", " Error Code: 101"}},
    };
    for (const Case& b : cases) {
        // Tags every failure in this iteration with the case label, since the expectations below
        // carry no label of their own.
        SCOPED_TRACE(b.what);
        TwoRegionCase c;
        b.edit(c);
        fixture::write_case(c.dir / "CalcParameter.txt", c.text);
        // Runs the solver program directly with the case's own argument, so the CalcParameter
        // cases can point it at a device or an unreadable file.
        const auto r = testsupport::run({SURGESIM_EXE, b.calc}, c.dir.path());
        EXPECT_EQ(r.status, 1) << r.out;
        std::vector<std::string> want = b.last;
        for (auto& w : want)
            if (const auto at = w.find("{DIR}"); at != std::string::npos) w.replace(at, 5, c.dir.str());
        EXPECT_EQ(tail(testsupport::split_lines(r.out), want.size()), want) << r.out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(c.dir.path()))
            EXPECT_NE(e.path().parent_path().filename(), "OUTPUT") << e.path();
    }
}

TEST(CalcParameter, LimitsAreInclusive) {
    // 9999 stations and 9999 windows are accepted; one more of each is refused.
    for (int extra = 0; extra <= 1; ++extra) {
        TwoRegionCase c;
        std::string st, win;
        // Both lists are built in the same loop. Stations at (0, 0) in region -1 pass the position
        // checks, and each window names grids/v.bin, which exists.
        for (int i = 0; i < 9999 + extra; ++i) {
            st += "0, 0, S" + std::to_string(i) + ", -1\n";
            win += "0.000000        0.000000        grids/v.bin\n";
        }
        // Only the station list is replaced here; vrt1.txt still holds its two default lines.
        write_file(c.dir / "Dump1d_BEST.txt", st);
        auto r = c.run();
        if (extra == 0) {
            EXPECT_EQ(r.status, 0);
            // The echo confirms that all 9999 stations were counted, not just that the run ended
            // well.
            EXPECT_NE(r.out.find(" Dump 1D Total Station Number= 9999\n"), std::string::npos);
        } else {
            EXPECT_EQ(tail(r.lines, 2),
                      (std::vector<std::string>{" Dump 1D Best Station Grid Number is Over! (10000 / 9999)",
                                                " Error Code: 100"}));
        }
        // Empties the station list before the window run, so that run cannot be stopped by the
        // station limit.
        write_file(c.dir / "Dump1d_BEST.txt", "");
        write_file(c.dir / "vrt1.txt", win);
        r = c.run();
        if (extra == 0)
            EXPECT_EQ(r.status, 0);
        else
            EXPECT_EQ(tail(r.lines, 2), (std::vector<std::string>{" vrt deformation Number is Over! (10000 / 9999)",
                                                                  " Error Code: 100"}));
    }
    // Only the over-limit case is run for thresholds: 10000 lines of "1" in the first arrival
    // list.
    TwoRegionCase c;
    std::string thr;
    for (int i = 0; i < 10000; ++i) thr += "1\n";
    write_file(c.dir / "thr.txt", thr);
    auto r = c.run();
    EXPECT_EQ(tail(r.lines, 2),
              (std::vector<std::string>{" CoastalHeight Number is Over! (10000 / 9999)", " Error Code: 100"}));
}

TEST(CalcParameter, ArrivalLinesAndWindowValues) {
    TwoRegionCase c;
    // The blank flag means thr.txt is not read for the first arrival list, so no
    // CoastalHeightThreshold line is echoed.
    c.text.arrival1 = " thr.txt";  // a blank first column reads flag 0 and no file
    // The third arrival list reads the default three thresholds. The echo shows the last value,
    // -30.0, directly before the count.
    c.text.arrival3 = "1 thr.txt";
    // With an empty name, region 1 has no window list, so no "vrt deformation=" line appears.
    c.text.regions[0].vrt = "";  // blank: no windows, no echo line
    auto r = c.run();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" CoastalHeight Threshold Number= 0\n"), std::string::npos);
    EXPECT_EQ(r.out.find("CoastalHeightThreshold[cm]="), std::string::npos);
    EXPECT_NE(r.out.find(" LandInundationThreshold[cm]= -30.0\n LandInundation Threshold Number= 3\n"),
              std::string::npos);
    EXPECT_EQ(r.out.find("vrt deformation="), std::string::npos);
    // Region 2's iwh grid is echoed with two zero values and its file name in brackets.
    EXPECT_NE(r.out.find(" Wave Height= 0.0 0.0[grids/iwh_r2.bin]\n"), std::string::npos);
}

TEST(CalcParameter, CommandLineNames) {
    // One case file serves every argument form below; the solver runs in its directory each time.
    TwoRegionCase c;
    fixture::write_case(c.dir / "CalcParameter.txt", c.text);
    struct Case {
        std::string arg;
        int status;
    } cases[] = {
        {"  CalcParameter.txt  ", 0},
        {"'CalcParameter.txt'", 0},
        {(c.dir / "CalcParameter.txt").string(), 0},  // an absolute path is read as it stands
        {"   ", 0},                                   // blanks only: ./CalcParameter.txt
        {"CalcParameter.txt extra", 1},               // the whole argument names the file
    };
    for (const Case& k : cases) {
        auto r = testsupport::run({SURGESIM_EXE, k.arg}, c.dir.path());
        EXPECT_EQ(r.status, k.status) << k.arg << "\n" << r.out;
    }
    // With no argument, the program prints its usage text and exits with status 0 without reading
    // any case.
    auto r = testsupport::run({SURGESIM_EXE}, c.dir.path());
    EXPECT_EQ(r.status, 0);
    // The version banner sits between two rules of 56 '=' characters; the expected text must match
    // the output byte for byte.
    EXPECT_EQ(r.out, std::string(56, '=') + "\n      surgesim   version 1.1.938\n" + std::string(56, '=') +
                         "\n\nSYNOPSIS\n    Usage: surgesim <CalcParameter filename>\n\nDESCRIPTION\n"
                         "    surgesim calculates TSUNAMI propargation and run-up.\n\nEXAMPLE\n"
                         "    $./surgesim CalcParameter_EXAMPLE.txt\n\n");
    // A missing file stops with status 1, and the message quotes the name as it was given.
    auto bad = testsupport::run({SURGESIM_EXE, "missing.txt"}, c.dir.path());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("\"missing.txt\""), std::string::npos);
}
