// End-to-end runs of sourcegen (and of surgesim on what it writes) on small
// cases in a temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "sg_test_util.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The frame line written before and after the error code's message; the failure tests match the
// tail of standard error as frame, code line, frame.
const std::string kFrame = "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n";
// Standard output starts with this banner on every run, so the usage test can compare the whole
// output as banner followed by usage.
const std::string kBanner =
    "=============================================\n"
    "       sourcegen version 1.1.938\n"
    "=============================================\n";
// The whole remainder of standard output when the argument count is not one; the usage test
// compares it byte for byte.
const std::string kUsage =
    "\nSYNOPSIS\n    Usage: sourcegen <Config filename> \n\nDESCRIPTION\n"
    "    sourcegen makes a Tsunami Initail Wave Height. \n\nEXAMPLES\n    $./sourcegen ./IWHConf_EXAMPLE.txt\n\n";

// The size test comes first so the start position given to compare cannot wrap; with s "ab" and
// tail "xab" it returns false without calling compare.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A 30 x 20 sea of 1 km cells, 2000 m deep, and a thrust fault below it.
struct Case {
    // Working folder of the run: the relative paths in the IWHConf file (topo.bin, fault.txt,
    // P/out) resolve against it because run() starts sourcegen there.
    TempDir dir;
    sgtest::Conf conf;
    // Two sub-faults whose last two fields are echoed as valid time and rise time (0 and 60, then
    // 30 and 60), giving the two windows _0000s and _0030s; the broken-input cases name field 10
    // slip, field 8 length, field 4 depth and field 2 position.
    std::string fault =
        "20000 10000 0 3000 0 30 90 8000 6000 2.0 F1 0 60\n"
        "12000 10000 0 3000 0 30 90 8000 6000 1.0 F2 30 60\n";

    // 30 x 20 = 600 values, so the default region (topography "topo.bin") always has a readable
    // grid before any setup runs.
    Case() { testsupport::write_grid(dir / "topo.bin", 0.0, 0.0, 30, 20, 1000.0f, std::vector<float>(600, -2000.0f)); }
    // Both inputs are written at run time, so changes a test makes to conf or fault after
    // construction take effect.
    testsupport::RunResult run() {
        testsupport::write_file(dir / "IWHConf_P.txt", conf.text());
        testsupport::write_file(dir / "fault.txt", fault);
        return testsupport::run({SOURCEGEN, "IWHConf_P.txt"}, dir.path());
    }
};

using sgtest::Grid;
using sgtest::read_grid;

// Neither zero nor two arguments is accepted; both print only banner and usage and still exit with
// status 0.
TEST(SourcegenE2E, UsageWithoutExactlyOneArgument) {
    TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{SOURCEGEN}, std::vector<std::string>{SOURCEGEN, "a", "b"}}) {
        const auto r = testsupport::run(args, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, kBanner + kUsage);
        EXPECT_EQ(r.err, "");
    }
}

// Each path sets up a fresh case, runs it and expects status 1, the code's line last on standard
// error between frames, and no VRT list for R01.
TEST(SourcegenE2E, ExitPaths) {
    struct Path {
        const char* what;
        void (*setup)(Case&);
        // Only 0 selects the success branch; any other value just marks a failing path, whose
        // expected exit status is 1 whatever the value.
        int code;          // 0: success
        const char* line;  // the code's message, or a line the output must hold
    };
    // "missing IWHConf" and "region count 0" share one setup; the former is rerun below on a file
    // name that does not exist.
    const Path paths[] = {
        {"missing IWHConf", [](Case& c) { c.conf.regions.clear(); }, 1, "ERROR:Parameter File Parse"},
        {"bad fault line", [](Case& c) { c.fault = "1 2 3 4 5 6 7 8 9\n"; }, 2, "ERROR:Read Fault Parameter"},
        {"bad topography",
         [](Case& c) {
             // The header claims 30 x 20 cells but only two values follow, so reading the
             // topography fails.
             testsupport::write_grid(c.dir / "topo.bin", 0, 0, 30, 20, 1000.0f, {1, 2});
         },
         3, "ERROR:Read Topography"},
        {"unwritable destination",
         [](Case& c) {
             // "plain" is a regular file, so the folder "plain/out" cannot be made; the expected
             // text shows that write failure reported under the Read Topography code with its own
             // detail line.
             testsupport::write_file(c.dir / "plain", "");
             c.conf.destDir = "plain/out";
         },
         3, "ERROR:Read Topography\n  ERROR-DETAIL:Cause > the IWH grids of region R01 could not be written"},
        {"lat-long fault over Cartesian regions", [](Case& c) { c.conf.faultCoord = "1"; }, 4,
         "ERROR:Deform Topography"},
        {"linear source without width",
         [](Case& c) {
             // A linear source with a height but zero width fails at the deformation step, not at
             // parsing.
             c.conf.linearType = "0";
             c.conf.linearHeight = "1.000000";
             c.conf.linearWidth = "0.000000";
         },
         4, "ERROR:Deform Topography"},
        {"missing base region", [](Case& c) { c.conf.regions[0].base = 3; }, 1, "ERROR:Parameter File Parse"},
        {"region count 0", [](Case& c) { c.conf.regions.clear(); }, 1, "ERROR:Parameter File Parse"},
    };
    // A fresh Case per path, so files and settings of one path never reach the next.
    for (const Path& p : paths) {
        Case c;
        p.setup(c);
        auto r = c.run();
        // what is a const char*, so it is compared as a std::string rather than by pointer.
        if (std::string(p.what) == "missing IWHConf")
            r = testsupport::run({SOURCEGEN, "IWHConf_none.txt"}, c.dir.path());
        if (p.code == 0) {
            EXPECT_EQ(r.status, 0) << p.what << r.err;
            EXPECT_TRUE(ends_with(r.out, std::string(p.line) + "\n")) << p.what;
            EXPECT_FALSE(fs::exists(c.dir / "P")) << p.what;  // nothing written
            continue;
        }
        // Every failure code exits with status 1; the code is told apart only by its line on
        // standard error.
        EXPECT_EQ(r.status, 1) << p.what;
        // The method's own block, then the code's message between two frames.
        EXPECT_TRUE(ends_with(r.err, kFrame + p.line + "\n" + kFrame)) << p.what << "\n" << r.err;
        // Calling X the length of the closing frame block, err must be at least 2X long, so a
        // block at least as long as the code's own stands before it.
        EXPECT_GT(r.err.size(), (kFrame.size() * 2 + std::strlen(p.line) + 1) * 2 - 1) << p.what;
        EXPECT_FALSE(fs::exists(c.dir / "P/out/VRT_R01.txt")) << p.what;
    }
}

// The regular files under a folder, by their path from it.
std::vector<std::string> files_under(const fs::path& dir) {
    std::vector<std::string> names;
    // A folder that was never made gives an empty list, so "nothing written" also holds when P
    // does not exist.
    if (!fs::exists(dir)) return names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory()) names.push_back(fs::relative(e.path(), dir).string());
    return names;
}

// Inputs that would give grids of NaN or infinity, no region, a topography
// without a cell size, or a fault file that cannot be read: each is refused
// with status 1 and the code of its step, the detail line naming the file
// and the line or item at fault, and no grid or list is written.
TEST(SourcegenE2E, BrokenInputsAreRefusedAndNothingIsWritten) {
    struct Broken {
        const char* what;
        void (*setup)(Case&);
        std::string detail;              // a line of standard error
        std::string code;                // the code's line, with its detail line when it has one
        // Used only by the 32-bit case: Conf keeps region numbers as int and cannot hold
        // 4294967297, so that value is spliced into the text after Conf::text().
        std::string from = {}, to = {};  // a text of the IWHConf file and what replaces it
    };
    const std::string fault_format = "ERROR:Read Fault Parameter";
    const Broken cases[] = {
        {"slip of 1e300", [](Case& c) { c.fault = "20000 10000 0 3000 0 30 90 8000 6000 1e300 F1 0 60\n"; },
         "  ERROR-DETAIL:fault.txt, line 1, column 10: beyond the largest single-precision number > 1e300",
         fault_format},
        {"length of 1e300 on the second line",
         [](Case& c) {
             c.fault =
                 "20000 10000 0 3000 0 30 90 8000 6000 2.0 F1 0 60\n"
                 "12000 10000 0 3000 0 30 90 1e300 6000 1.0 F2 30 60\n";
         },
         "  ERROR-DETAIL:fault.txt, line 2, column 8: beyond the largest single-precision number > 1e300",
         fault_format},
        {"depth of -1e300", [](Case& c) { c.fault = "20000 10000 0 -1e300 0 30 90 8000 6000 2.0\n"; },
         "  ERROR-DETAIL:fault.txt, line 1, column 4: beyond the largest single-precision number > -1e300",
         fault_format},
        {"position of 1e300", [](Case& c) { c.fault = "20000 1e300 0 3000 0 30 90 8000 6000 2.0\n"; },
         "  ERROR-DETAIL:fault.txt, line 1, column 2: beyond the largest single-precision number > 1e300",
         fault_format},
        // Each of these sub-faults lifts its highest cell by 1.647e37 m (its
        // largest value as printed): the 21st takes the window's sum past the
        // largest single-precision number, 3.4028e38.
        {"sub-faults whose sum overflows the deformation",
         [](Case& c) {
             c.fault.clear();
             for (int k = 0; k < 30; ++k) c.fault += "20000 10000 2010 10 0 30 90 8000 6000 3.4e38 F1 0 60\n";
         },
         "  ERROR-DETAIL:Fault File > fault.txt, line 21", "ERROR:Deform Topography"},
        {"Linear Wave Height of 1e300",
         [](Case& c) {
             // 1e300 does not fit a float, so it is refused while parsing, before any deformation.
             c.conf.linearType = "0";
             c.conf.linearHeight = "1e300";
             c.conf.linearWidth = "5000";
         },
         "  ERROR-DETAIL:IWHConf_P.txt, item \"Linear Wave Height[m]\": does not fit single precision > 1e300",
         "ERROR:Parameter File Parse"},
        {"Linear Wave Height that overflows with the deformation",
         [](Case& c) {
             // 3.4e38 fits a float on its own; only added to the deformation of a slip of 1e38
             // does the height stop being finite.
             c.conf.linearType = "0";
             c.conf.linearHeight = "3.4e38";
             c.conf.linearWidth = "40000";
             c.fault = "20000 10000 0 3000 0 30 90 8000 6000 1e38 F1 0 60\n";
         },
         "  ERROR-DETAIL:Linear Wave Height[m] makes the initial height not a finite number: 3.4e+38",
         "ERROR:Deform Topography"},
        {"no region", [](Case& c) { c.conf.count = "0"; },
         "  ERROR-DETAIL:IWHConf_P.txt, item \"Total Region Number\": there must be at least one region > 0",
         "ERROR:Parameter File Parse"},
        {"a negative number of regions", [](Case& c) { c.conf.count = "-2"; },
         "  ERROR-DETAIL:IWHConf_P.txt, item \"Total Region Number\": there must be at least one region > -2",
         "ERROR:Parameter File Parse"},
        {"a region number beyond 32 bits", [](Case&) {},
         "  ERROR-DETAIL:IWHConf_P.txt, item \"Region No.\": does not fit a 32-bit integer > 4294967297",
         "ERROR:Parameter File Parse", "# Region No.\n1\n", "# Region No.\n4294967297\n"},
        {"topography of cell size 0",
         [](Case& c) {
             // A zero cell size in the binary header is refused when the topography is read.
             testsupport::write_grid(c.dir / "topo.bin", 0.0, 0.0, 30, 20, 0.0f, std::vector<float>(600, -2000.0f));
         },
         "  ERROR-DETAIL:Cause > the header's cell size 0 is not positive", "ERROR:Read Topography"},
        {"topography whose extent overflows single precision",
         [](Case& c) {
             // The extent runs half a cell beyond the outer centres: -0.5 × 1.2e37 = -6e36 and
             // 29.5 × 1.2e37 = 3.54e38, past 3.4028e38.
             testsupport::write_grid(c.dir / "topo.bin", 0.0, 0.0, 30, 20, 1.2e37f, std::vector<float>(600, -2000.0f));
         },
         "  ERROR-DETAIL:Cause > the header's extent along x, from -6e+36 to 3.54e+38, does not fit single precision",
         "ERROR:Read Topography"},
        {"text topography whose extent overflows single precision",
         [](Case& c) {
             // The detail's numbers match a cell of 1.5e38 from corners 0 and 3e38 across 3
             // columns: half a cell either side gives -7.5e37 and 3.75e38.
             testsupport::write_file(c.dir / "topo.txt", "3 2\n0 0 3e38 1.5e38\n-10 -10 -10 -10 -10 -10\n");
             c.conf.regions[0].topography = "topo.txt";
         },
         "  ERROR-DETAIL:Cause > the header's extent along x, from -7.5e+37 to 3.75e+38, does not fit single precision",
         "ERROR:Read Topography"},
        {"text topography whose corners coincide",
         [](Case& c) {
             // Equal corners give a cell size of 0, which the text reader refuses with its own
             // message.
             testsupport::write_file(c.dir / "topo.txt", "2 2\n0 0 0 0\n-10 -10 -10 -10\n");
             c.conf.regions[0].topography = "topo.txt";
         },
         "  ERROR-DETAIL:The cell size must be a positive finite number.", "ERROR:Read Topography"},
        {"fault file whose reading fails", [](Case& c) { c.conf.faultFile = "/proc/self/mem"; },
         "  ERROR-DETAIL:Fault File > /proc/self/mem: read error at line 1: Input/output error", fault_format},
        {"fault file that is a folder",
         [](Case& c) {
             // The name opens as a folder, which the fault reader refuses before reading any line.
             fs::create_directory(c.dir / "faults");
             c.conf.faultFile = "faults";
         },
         "  ERROR-DETAIL:Fault File > faults: not a regular file (a directory)", fault_format},
    };
    for (const Broken& b : cases) {
        // Labels each failure with the case's name, since all cases share one loop.
        SCOPED_TRACE(b.what);
        Case c;
        b.setup(c);
        // The inputs are written here instead of through Case::run so the IWHConf text can be
        // edited first.
        testsupport::write_file(c.dir / "fault.txt", c.fault);
        std::string conf = c.conf.text();
        // from must occur in the text: find returning npos would make replace throw
        // std::out_of_range.
        if (!b.from.empty()) conf.replace(conf.find(b.from), b.from.size(), b.to);
        testsupport::write_file(c.dir / "IWHConf_P.txt", conf);
        const auto r = testsupport::run({SOURCEGEN, "IWHConf_P.txt"}, c.dir.path());
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(ends_with(r.err, kFrame + b.code + "\n" + kFrame)) << r.err;
        if (!b.detail.empty()) {
            EXPECT_NE(r.err.find(b.detail + "\n"), std::string::npos) << r.err;
        }
        // files_under skips folders, so an empty P or P/out still passes; no regular file may
        // exist.
        EXPECT_EQ(files_under(c.dir / "P"), std::vector<std::string>{});
    }
}

// A region block whose number repeats an earlier one is dropped, as ever,
// but with a warning naming it: its region gets no grids, and list files of
// an earlier run under its name stay where they are. The other regions'
// grids are written.
TEST(SourcegenE2E, RepeatedRegionNumberIsDroppedWithAWarning) {
    Case c;
    // Region 2 spans x 8000 to 20000 and y 6000 to 18000 (24 steps of 500 m), inside region 1's 0
    // to 29000 by 0 to 19000.
    testsupport::write_grid(c.dir / "topo2.bin", 8000.0, 6000.0, 25, 25, 500.0f, std::vector<float>(625, -1500.0f));
    // The third block repeats number 1 and points at topo3.bin, which is never written in the
    // folder.
    c.conf.regions = {{1, "outer", 0, 0, "topo.bin"}, {2, "shelf", 1, 0, "topo2.bin"}, {1, "coast", 2, 0, "topo3.bin"}};
    fs::create_directories(c.dir / "P/out");
    // A list file from an earlier run under the dropped region's name; it must come out byte for
    // byte unchanged.
    testsupport::write_file(c.dir / "P/out/IWH_coast.txt", "an earlier run's list\n");
    const auto r = c.run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              " WARNING:IWHConf_P.txt, region block 3 (coast): Region No. 1 repeats an earlier block; this block is "
              "dropped.\n");
    EXPECT_TRUE(ends_with(r.out, "Successful Completion. ( sourcegen Done. )\n")) << r.out;
    // Read and echoed before it is dropped; its topography is never opened.
    EXPECT_NE(r.out.find("\ncoast\n2\n0\ntopo3.bin\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Region Input:topo3.bin"), std::string::npos);
    // Two regions × two kinds × (list + two window grids) = 12 files plus the kept list; no HRZ
    // files, as the horizontal term is off.
    std::vector<std::string> expected{"out/IWH_coast.txt"};
    for (const char* region : {"outer", "shelf"})
        for (const char* kind : {"IWH_", "VRT_"}) {
            const std::string stem = std::string("out/") + kind + region;
            for (const char* tail : {".txt", "_0000s.bin", "_0030s.bin"}) expected.push_back(stem + tail);
        }
    std::vector<std::string> files = files_under(c.dir / "P");
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    EXPECT_EQ(testsupport::read_file(c.dir / "P/out/IWH_coast.txt"), "an earlier run's list\n");
    const Grid shelf = read_grid(c.dir / "P/out/VRT_shelf_0030s.bin");
    EXPECT_EQ(shelf.nx, 25);
    // The inner region still receives uplift above 5 mm at the 30 s window.
    EXPECT_GT(*std::max_element(shelf.values.begin(), shelf.values.end()), 0.005f);
}

TEST(SourcegenE2E, FaultFileWithoutSubFaultsWritesNoWindow) {
    Case c;
    // A fault file holding only a comment line yields no sub-fault and so no rupture time window.
    c.fault = "# no sub-fault\n";
    c.conf.linearType = "0";
    c.conf.linearHeight = "1.000000";
    c.conf.linearWidth = "5000.000000";
    const auto r = c.run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" No rupture time window: the fault parameter file holds no sub-fault"), std::string::npos);
    // With no window, the linear source is never applied, though the IWHConf file sets one.
    EXPECT_EQ(r.out.find(">>>>> Linear Wave Height Calc"), std::string::npos);
    // Both lists are still created, but empty, and no grid file is written.
    EXPECT_EQ(testsupport::read_file(c.dir / "P/out/VRT_R01.txt"), "");
    EXPECT_EQ(testsupport::read_file(c.dir / "P/out/IWH_R01.txt"), "");
    EXPECT_FALSE(fs::exists(c.dir / "P/out/IWH_R01_0000s.bin"));
}

TEST(SourcegenE2E, NestedRegionsWithLinearSource) {
    Case c;
    testsupport::write_grid(c.dir / "topo2.bin", 8000.0, 6000.0, 25, 25, 500.0f, std::vector<float>(625, -1500.0f));
    // Region 2 nests in region 1 through its base region number.
    c.conf.regions.push_back({2, "R02", 1, 0, "topo2.bin"});
    c.conf.tolerance = "0.001000";
    c.conf.linearType = "0";
    c.conf.linearHeight = "0.500000";
    c.conf.linearWidth = "4000.000000";
    const auto r = c.run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, kBanner.size()), kBanner);
    // Steps in order.
    std::size_t at = 0;
    for (const char* step :
         {">>>>>>>>>>>>>>>>>> Parameter File Input:", "<<<<<<<<<<<<<<<<<< Completed.(Parameter File Input)",
          ">>>>>>>>>>>>>>>>>> Fault Input:fault.txt",
          "order       :0\n valid time :0\n rise  time :60\n"
          "order       :1\n valid time :30\n rise  time :60\n<<<<<<<<<<<<<<<<<< Completed.\n",
          ">>>>>>>>>>>>>>>>>> Region Input:topo.bin", ">>>>> Fault Deform : fault.txt",
          " DC3D  distance[m] : ", "1/2 Completed ", "2/2 Completed ", ">>>>> Initial Wave Height Calc",
          ">>>>> Linear Wave Height Calc", "<<<<<<<<<<<<<<<<<< Completed. (IWH)", "<<<<<<<<<<<<<<<<<< Completed. (VRT)",
          ">>>>>>>>>>>>>>>>>> Region Input:topo2.bin",
          "Free Fault Vec\nCompleted\n\nSuccessful Completion. ( sourcegen Done. )\n"}) {
        // Each search starts where the previous step was found, so the steps must appear in this
        // order.
        const auto found = r.out.find(step, at);
        ASSERT_NE(found, std::string::npos) << step;
        at = found;
    }
    // The horizontal term is off by default, so no HRZ list is made.
    EXPECT_FALSE(fs::exists(c.dir / "P/out/HRZ_R01.txt"));
    for (const char* region : {"R01", "R02"}) {
        const std::string dir = "P/out/";
        // Each list line holds valid time and rise time in fixed six-decimal form padded to 16
        // columns, then the grid's path from the working folder.
        EXPECT_EQ(testsupport::read_file(c.dir / (dir + "VRT_" + region + ".txt")),
                  "0.000000        60.000000       " + dir + "VRT_" + region + "_0000s.bin\n" +
                      "30.000000       60.000000       " + dir + "VRT_" + region + "_0030s.bin\n");
        for (const char* t : {"_0000s.bin", "_0030s.bin"}) {
            const Grid vrt = read_grid(c.dir / (dir + "VRT_" + region + t));
            const Grid iwh = read_grid(c.dir / (dir + "IWH_" + region + t));
            // Window grids must copy the header of their region's topography exactly.
            const Grid topo = read_grid(c.dir / (std::string(region) == "R01" ? "topo.bin" : "topo2.bin"));
            EXPECT_EQ(vrt.x0, topo.x0);
            EXPECT_EQ(vrt.y0, topo.y0);
            EXPECT_EQ(vrt.nx, topo.nx);
            EXPECT_EQ(vrt.ny, topo.ny);
            EXPECT_EQ(vrt.cell, topo.cell);
            ASSERT_EQ(vrt.values.size(), topo.values.size());
            ASSERT_EQ(iwh.values.size(), topo.values.size());
            float uplift = 0.0f;
            for (std::size_t k = 0; k < vrt.values.size(); ++k) {
                uplift = std::max(uplift, vrt.values[k]);
                // The linear band (line 4000 m west of the last column, 2000 m on each side) only in the first window.
                const int i = static_cast<int>(k % static_cast<std::size_t>(vrt.nx));
                const double x = vrt.x0 + i * static_cast<double>(vrt.cell);
                const double xline = vrt.x0 + (vrt.nx - 1) * static_cast<double>(vrt.cell) - 4000.0;
                const float wave = (std::strcmp(t, "_0000s.bin") == 0 && std::fabs(x - xline) <= 2000.0) ? 0.5f : 0.0f;
                // Exact equality holds because the filter is off: the IWH grid is the deformation
                // plus the band, and adding 0.0f leaves a value unchanged.
                ASSERT_EQ(iwh.values[k], vrt.values[k] + wave) << region << t << k;
            }
            EXPECT_GT(uplift, 0.005f) << region << t;
        }
    }
}

// v must not be empty: max_element returns end() on an empty vector.
float max_of(const std::vector<float>& v) { return *std::max_element(v.begin(), v.end()); }

TEST(SourcegenE2E, HorizontalTermAndFilterOnNestedRegions) {
    Case c;
    // Region 1 deepens eastward by 5 cm per metre; region 2 is flat.
    std::vector<float> sloping(600);
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 30; ++i) sloping[static_cast<std::size_t>(j * 30 + i)] = -(2000.0f + 0.05f * 1000.0f * i);
    testsupport::write_grid(c.dir / "topo.bin", 0.0, 0.0, 30, 20, 1000.0f, sloping);
    testsupport::write_grid(c.dir / "topo2.bin", 8000.0, 6000.0, 25, 25, 500.0f, std::vector<float>(625, -1500.0f));
    c.conf.regions.push_back({2, "R02", 1, 0, "topo2.bin"});
    c.conf.horizontal = "1";
    c.conf.filter = "1";
    const auto r = c.run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The search begins at the first region's wave height step, so region 1's output order is
    // checked up to region 2's input.
    std::size_t at = r.out.find(">>>>> Initial Wave Height Calc");
    for (const char* step : {"maxval = ", ">>>>> Kajiura Filter Calc\n<<<<< Calc Time : ",
                             "<<<<<<<<<<<<<<<<<< Completed. (IWH)", "<<<<<<<<<<<<<<<<<< Completed. (VRT)",
                             "<<<<<<<<<<<<<<<<<< Completed. (HRZ)", ">>>>>>>>>>>>>>>>>> Region Input:topo2.bin"}) {
        at = r.out.find(step, at);
        ASSERT_NE(at, std::string::npos) << step;
    }
    const std::string dir = "P/out/";
    EXPECT_EQ(testsupport::read_file(c.dir / (dir + "HRZ_R02.txt")),
              "0.000000        60.000000       " + dir + "HRZ_R02_0000s.bin\n" + "30.000000       60.000000       " +
                  dir + "HRZ_R02_0030s.bin\n");
    for (const char* t : {"_0000s.bin", "_0030s.bin"}) {
        // A flat floor has no horizontal term; a sloping one has.
        const Grid flat = read_grid(c.dir / (dir + "HRZ_R02" + t));
        // 625 = 25 × 25 and 600 = 30 × 20 cells, one value per topography cell.
        ASSERT_EQ(flat.values.size(), 625u);
        for (float v : flat.values) ASSERT_EQ(v, 0.0f) << t;
        const Grid slope = read_grid(c.dir / (dir + "HRZ_R01" + t));
        ASSERT_EQ(slope.values.size(), 600u);
        EXPECT_GT(max_of(slope.values) - *std::min_element(slope.values.begin(), slope.values.end()), 1e-4f) << t;
        // The filter lowers the peak of the deformation over 2 km of water;
        // the first window's sub-fault lies north of the region, beyond which
        // the filter takes 0, the second's inside.
        const Grid vrt = read_grid(c.dir / (dir + "VRT_R01" + t)), iwh = read_grid(c.dir / (dir + "IWH_R01" + t));
        std::vector<float> lifted(600);
        // The unfiltered height is vertical deformation plus horizontal term; the filtered IWH
        // grid is compared against its peak.
        for (std::size_t k = 0; k < 600; ++k) lifted[k] = vrt.values[k] + slope.values[k];
        EXPECT_LT(max_of(iwh.values), 0.95f * max_of(lifted)) << t;
        if (std::string(t) == "_0030s.bin") {
            EXPECT_GT(max_of(iwh.values), 0.3f * max_of(lifted)) << t;
        }
    }
}

TEST(SourcegenE2E, LatitudeLongitudeRegions) {
    Case c;
    // A 30 x 20 grid of 0.01-degree cells from longitude 141.0 and latitude 38.0, so the sub-fault
    // at 141.1, 38.1 lies inside it.
    testsupport::write_grid(c.dir / "topo.bin", 141.0, 38.0, 30, 20, 0.01f, std::vector<float>(600, -2000.0f));
    c.conf.regions[0].coordType = 1;
    c.conf.faultCoord = "1";
    c.conf.filter = "1";
    // In latitude-longitude mode the first two fields are printed as lat and lon; zone 54 follows
    // from floor((141.1 + 180) / 6) + 1 = 54.
    c.fault = "38.1 141.1 0 3000 0 30 90 8000 6000 2.0 F1 0 60\n";
    const auto r = c.run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.out.find("Deformation Calc. UTM Zone:54\n Fault base point Co-ordinates Translate    lon:141.1 lat:38.1"),
        std::string::npos)
        << r.out;
    const Grid vrt = read_grid(c.dir / "P/out/VRT_R01_0000s.bin");
    ASSERT_EQ(vrt.values.size(), 600u);
    EXPECT_GT(max_of(vrt.values), 0.1f);
    const Grid iwh = read_grid(c.dir / "P/out/IWH_R01_0000s.bin");
    // The filter lowers the peak but keeps it above 30% of the deformation's.
    EXPECT_LT(max_of(iwh.values), max_of(vrt.values));
    EXPECT_GT(max_of(iwh.values), 0.3f * max_of(vrt.values));
}

// The case text of the solver: global items and one block for region 1.
std::string calc_parameter(const std::string& vrtList, const std::string& iwhList) {
    // Label line then value line per item, as in Conf::lines; an empty value still gives an empty
    // line.
    const std::pair<const char*, std::string> items[] = {
        {"# Project Name", "P"},
        {"# Total Time[sec]", "10.000000"},
        {"# Min. Time Increment[sec]", "1.0000000000000"},
        {"# Tide Water Level[cm]", "0.000000"},
        {"# Rise Up Type (0:First Step 1:Each Time Step)", "1"},
        {"# Tsunami Loading Coefficient [-]", "0.0000"},
        {"# Offshore Sponge Boundary (0:Transparent boundary 1:Sponge Boundary)", "0"},
        {"# Flow Velocity Limit [m/s]", "20.0000"},
        {"# Froude Number Limit [-]", "2.0000"},
        {"# Calculating Control (1:Not calculate until max|Z| > Zth for the first time)", "0"},
        {"# Control Threshold of Water Level [m]", "0.010000"},
        {"# 1D Station File Name", ""},
        {"# 1D Output Setting (1:Monolithic)", "1"},
        {"# 1D Water Height Output Setting", "0 0.000 60.000"},
        {"# 1D Total Depth Output Setting", "0 0.000 60.000"},
        {"# 1D Water Discharge Output Setting", "0 0.000 60.000"},
        {"# 2D Water Height Output Setting", "0 0.000 600.000"},
        {"# 2D Water Discharge Output Setting", "0 0.000 600.000"},
        {"# Coastal Height Output Setting", "0 0.000 60.000"},
        {"# Coastal Height Arrival Time Output Setting", "0 "},
        {"# Coastal Relative Height Output Setting", "0 0.000 60.000"},
        {"# Coastal Relative Height Arrival Time Output Setting", "0 "},
        {"# Land Inundation Output Setting", "0 0.000 60.000"},
        {"# Land Inundation Arrival Time Output Setting", "0 "},
        {"# Total Region Number", "1"},
        {"# Region No.", "1"},
        {"# Region Name", "R01"},
        {"# Base Region No.", "0"},
        {"# Time Step Ratio", "1"},
        {"# EPSG", "2451"},
        {"# Non-Linear Term (1:Calculate Non-linear long wave term.)", "0"},
        {"# Coastal Extract Points File Name", ""},
        {"# Topography File Name", "topo.bin"},
        {"# Vertical Deformation File List", vrtList},
        {"# Initial Wave Height File List", iwhList},
        {"# Land Map File Name", ""},
        {"# Roughness Coefficient File Name", ""},
        {"# Wave Breaker Map File Name", ""},
        {"# Wave Breaker Height File Name", ""},
    };
    std::string text;
    // The two list paths are relative to the solver's working folder, the same one sourcegen ran
    // in.
    for (const auto& [label, value] : items) text += std::string(label) + "\n" + value + "\n";
    return text;
}

TEST(SourcegenE2E, SolverReadsTheListFiles) {
    // The IWHConf file as the case builder writes it, then sourcegen, then surgesim.
    Case c;
    c.conf.tolerance = "0.001000";
    // Two windows whose valid times share a whole second.
    c.fault += "16000 10000 0 3000 0 30 90 8000 6000 1.5 F3 30.5 60\n";
    // sourcegen must succeed first: the solver's case names the list files it writes.
    ASSERT_EQ(c.run().status, 0);
    // The output folder is made before the solver runs.
    fs::create_directories(c.dir / "P/OUTPUT");
    testsupport::write_file(c.dir / "CalcParameter_P.txt", calc_parameter("P/out/VRT_R01.txt", "P/out/IWH_R01.txt"));
    const auto r = testsupport::run({SURGESIM, "CalcParameter_P.txt"}, c.dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Error Code"), std::string::npos) << r.out;
    // Valid and rise times as the solver echoes them, one decimal each, with the grid suffix each
    // window gets.
    const char* windows[][2] = {{"0.0 60.0", "_0000s.bin"}, {"30.0 60.0", "_0030s.bin"}, {"30.5 60.0", "_0030s_2.bin"}};
    for (const char* kind : {"vrt deformation=", "Wave Height="})
        for (const auto& w : windows) {
            // The kind's first letter picks VRT or IWH grids.
            const std::string file = std::string("P/out/") + (kind[0] == 'v' ? "VRT" : "IWH") + "_R01" + w[1];
            EXPECT_NE(r.out.find(std::string(kind) + " " + w[0] + "[" + file + "]"), std::string::npos)
                << file << r.out;
            EXPECT_TRUE(fs::exists(c.dir / file)) << file;
        }
    EXPECT_NE(r.out.find("TOTAL TIME="), std::string::npos);
}

}  // namespace
