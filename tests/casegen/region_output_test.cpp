// Writing region grids and time-window lists.
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "Region.h"
#include "capture.h"
#include "time_window_list.h"

namespace {

using casegen::Region;

// Builds a Region of the given kind from a minimal XML_REGION with region number 1 and grid size
// 10. The name and EPSG code default to r1 and 2451, so output files come out as, e.g.,
// RCF_r1.bin, and SetDynamic below is called with the matching 2451.
Region region(casegen::RType kind, const std::string& name = "r1", int epsg = 2451) {
    casegen::XML_REGION e;
    e.RegionNo = 1;
    e.RegionName = name;
    e.GridSize = 10.0;
    e.EPSG = epsg;
    return Region(kind, e);
}

// Copies sizeof(T) bytes at offset out of the file image with memcpy, so a field is read whatever
// its alignment, in host byte order; at<int32_t>(bytes, 16) reads bytes 16 to 19. The caller keeps
// offset + sizeof(T) within the string.
template <class T>
T at(const std::string& bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// The file is a 28-byte header (origin x and y as doubles at 0 and 8, column and row counts as
// int32 at 16 and 20, cell size as float at 24), then one float per cell, so a 3 x 2 grid takes 28
// + 6 * 4 = 52 bytes.
TEST(RegionWrite, OneValueGridAfterTheHeader) {
    testsupport::TempDir dir;
    Region r = region(casegen::RCF);
    r.Set2dStruct(3, 2, 100.0, 200.0, 10.0);
    // Set before Make2dStruct, which gives the cells this value: the first cell, at offset 28,
    // reads back as 0.025.
    r.files.UniformValue = 0.025;
    r.Make2dStruct();
    // values is indexed by column, then row from the south, and cells are written row by row from
    // the south, so (2, 1) is cell 1 * 3 + 2 = 5, at offset 28 + 5 * 4 = 48.
    r.grid.values[2][1] = 0.5;
    bool ok = false;
    // capture runs the call and returns what it printed to stdout and stderr. The result of
    // WriteBIN comes out through ok, and stderr is shown if it failed.
    const Printed p = capture([&] { ok = r.WriteBIN(dir.str()); });
    ASSERT_TRUE(ok) << p.err;
    const std::string path = dir.str() + "/RCF_r1.bin";
    EXPECT_EQ(r.files.outFile, path);
    EXPECT_EQ(p.out, ">>>>>>>>>>>>>>>>>> Write File:" + path +
                         "\n     FILE_NUM:1/1\n    BIN_X_NUM:3\n    BIN_Y_NUM:2\n<<<<<<<<<<<<<<<<<< Completed.\n");
    const std::string bytes = testsupport::read_file(path);
    ASSERT_EQ(bytes.size(), 28u + 6 * 4);
    EXPECT_EQ(at<double>(bytes, 0), 100.0);
    EXPECT_EQ(at<double>(bytes, 8), 200.0);
    EXPECT_EQ(at<int32_t>(bytes, 16), 3);
    EXPECT_EQ(at<int32_t>(bytes, 20), 2);
    EXPECT_EQ(at<float>(bytes, 24), 10.0f);
    EXPECT_EQ(at<float>(bytes, 28), 0.025f);
    EXPECT_EQ(at<float>(bytes, 28 + 5 * 4), 0.5f);  // last cell: column 2 of the northern row
}

// A face grid keeps two values per cell, north face then east face, so a 3 x 2 grid takes 28 + 6 *
// 2 * 4 = 76 bytes. WBM writes them as int32 and WBH as float.
TEST(RegionWrite, FaceGridsNorthBeforeEast) {
    testsupport::TempDir dir;
    Region m = region(casegen::WBM);
    m.Set2dStruct(3, 2, 0.0, 0.0, 5.0);
    m.Make2dStructInt2();
    // Column 1 of row 0 is cell 0 * 3 + 1 = 1, whose north and east values are value slots 2 and
    // 3.
    m.grid.faceInts[1][0] = {7, 8};
    Region h = region(casegen::WBH);
    h.Set2dStruct(3, 2, 0.0, 0.0, 5.0);
    h.Make2dStruct2();
    // Column 0 of row 1 is cell 1 * 3 + 0 = 3, whose values are slots 6 and 7.
    h.grid.faceValues[0][1] = {1.5, 2.5};
    // A failed ASSERT here ends only the lambda; gtest still records the failure for the test.
    capture([&] {
        ASSERT_TRUE(m.WriteBIN(dir.str()));
        ASSERT_TRUE(h.WriteBIN(dir.str()));
    });
    const std::string wbm = testsupport::read_file(dir / "WBM_r1.bin");
    ASSERT_EQ(wbm.size(), 76u);
    EXPECT_EQ(at<int32_t>(wbm, 28 + 2 * 4), 7);
    EXPECT_EQ(at<int32_t>(wbm, 28 + 3 * 4), 8);
    const std::string wbh = testsupport::read_file(dir / "WBH_r1.bin");
    ASSERT_EQ(wbh.size(), 76u);
    EXPECT_EQ(at<float>(wbh, 28 + 6 * 4), 1.5f);
    EXPECT_EQ(at<float>(wbh, 28 + 7 * 4), 2.5f);
}

TEST(RegionWrite, FailedWritesAreReported) {
    testsupport::TempDir dir;
    Region r = region(casegen::TPG);
    r.Set2dStruct(64, 64, 0.0, 0.0, 10.0);
    r.Make2dStruct();
    // Opening a file under a link to a directory that does not exist fails, which gives the open
    // error.
    std::filesystem::create_directory_symlink("/nonexistent", dir / "gone");
    // The output's own name links to /dev/full, where every write fails with ENOSPC, which gives
    // the write error.
    std::filesystem::create_symlink("/dev/full", dir / "TPG_r1.bin");
    struct Case {
        std::string dir, detail, cause;
    };
    for (const Case& c : {Case{dir.str() + "/gone", "Can not open file.",
                               "cannot create a file in " + dir.str() + "/gone: No such file or directory"},
                          Case{dir.str(), "Can not write file.", "write failed: No space left on device"}}) {
        // Starts true so that only a false return from WriteBIN passes the check.
        bool ok = true;
        const Printed p = capture([&] { ok = r.WriteBIN(c.dir); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(
            p.err,
            block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Writing BIN File Method.",
                   "  ERROR-DETAIL:" + c.detail,
                   "  ERROR-DETAIL:Particular attention should be given to \"Region BIN File\".",
                   "  ERROR-DETAIL:Region BIN File > " + c.dir + "/TPG_r1.bin", "  ERROR-DETAIL:Cause > " + c.cause}));
    }
}

// Runs f while the files this process writes may hold at most `bytes`; a
// write beyond fails (its signal ignored) instead of ending the process.
template <class F>
void with_file_size_limit(rlim_t bytes, F f) {
    // The old limits are kept and restored after f, so later writes in the process run without the
    // cap.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // setrlimit refuses a soft limit above the hard limit, so the cap must not exceed rlim_max.
    ASSERT_GE(old.rlim_max, bytes);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with it ignored
    // the write fails with EFBIG, reported as File too large.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    f();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

TEST(RegionWrite, FailedWriteKeepsTheEarlierGrid) {
    // A grid of 64 x 64 cells takes 28 + 16384 bytes; a write that fails part
    // way leaves the grid of the earlier run whole, and no other file.
    testsupport::TempDir dir;
    Region r = region(casegen::TPG);
    r.Set2dStruct(64, 64, 0.0, 0.0, 10.0);
    r.files.UniformValue = 1.0;
    r.Make2dStruct();
    // The first run writes the whole 16412-byte grid of ones that the failing run must leave in
    // place.
    capture([&] { ASSERT_TRUE(r.WriteBIN(dir.str())); });
    const std::string path = dir.str() + "/TPG_r1.bin";
    const std::string good = testsupport::read_file(path);
    ASSERT_EQ(good.size(), 28u + 64 * 64 * 4);
    // One changed cell, so a file partly overwritten by the failing run would differ from good.
    r.grid.values[0][0] = 2.0;
    bool ok = true;
    Printed p;
    // The cap of 4096 bytes holds only around WriteBIN and lies far below the 16412 bytes the grid
    // needs.
    with_file_size_limit(4096, [&] { p = capture([&] { ok = r.WriteBIN(dir.str()); }); });
    EXPECT_FALSE(ok);
    EXPECT_NE(p.err.find("  ERROR-DETAIL:Region BIN File > " + path +
                         "\n  ERROR-DETAIL:Cause > write failed: File too large\n"),
              std::string::npos)
        << p.err;
    EXPECT_EQ(testsupport::read_file(path), good);
    std::vector<std::string> left;
    // Lists every entry of the directory, so a partial file left under another name would show
    // here.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"TPG_r1.bin"});
    // Written whole, the new grid takes the old one's place.
    capture([&] { ASSERT_TRUE(r.WriteBIN(dir.str())); });
    // The first cell, at offset 28, now holds the 2.0 set above.
    EXPECT_EQ(at<float>(testsupport::read_file(path), 28), 2.0f);
}

// Builds a DynamicParam whose windows are numbered 1, 2, ... in the given order, each with its
// valid time, its rise time and a last field of false.
casegen::DynamicParam windows(std::vector<std::pair<double, double>> times) {
    casegen::DynamicParam d(casegen::XML_DYNAMIC{});
    int order = 0;
    for (auto [valid, rise] : times) d.params.push_back({++order, valid, rise, false});
    return d;
}

TEST(RegionWrite, TimeWindowList) {
    testsupport::TempDir dir;
    Region r = region(casegen::IWH);
    bool ok = false;
    // The EPSG code passed equals the region's 2451, so the list is written.
    const Printed p = capture([&] { ok = r.SetDynamic(dir.str(), windows({{12.5, 30.0}, {59.9, 0.0}}), 2451); });
    ASSERT_TRUE(ok) << p.err;
    const std::string d = dir.str();
    EXPECT_EQ(r.files.outFile, d + "/IWH_r1.txt");
    EXPECT_EQ(p.out, "\n>>>>>>>>>>>>>>>>>> Set File Name:" + d + "/IWH_r1_0012s.bin\n" +
                         ">>>>>>>>>>>>>>>>>> Set File Name:" + d + "/IWH_r1_0059s.bin\n" + d +
                         "/IWH_r1.txt\n<<<<<<<<<<<<<<<<<< Completed.\n");
    EXPECT_EQ(testsupport::read_file(dir / "IWH_r1.txt"),
              "12.500000       30.000000       " + d + "/IWH_r1_0012s.bin\n" + "59.900000       0.000000        " + d +
                  "/IWH_r1_0059s.bin\n");
}

// The region's EPSG 2452 differs from the 2451 passed, so SetDynamic still returns true, empties
// outFile and writes no list.
TEST(RegionWrite, RegionOfAnotherSystemGetsNoList) {
    testsupport::TempDir dir;
    Region r = region(casegen::VRT, "r1", 2452);
    r.files.outFile = "stale";
    EXPECT_TRUE(r.SetDynamic(dir.str(), windows({{0.0, 0.0}}), 2451));
    EXPECT_EQ(r.files.outFile, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "VRT_r1.txt"));
}

// A time printed with six decimals must leave a blank in its 16 columns: 1e9 gives
// 1000000000.000000, 17 characters, and -1e8 gives -100000000.000000, also 17. A grid path must
// stay within 256 characters, which the 240-character region name pushes it past.
TEST(RegionWrite, RefusedWindows) {
    testsupport::TempDir dir;
    struct Case {
        std::vector<std::pair<double, double>> times;
        std::string name;
        std::string detail;
    };
    const std::vector<Case> cases{
        {{{0.0, 0.0}, {1e9, 0.0}},
         "r1",
         "Window 2: valid time 1e+09 s, rise time 0 s; each must fit the 16 columns of the time-window list."},
        {{{0.0, -1e8}},
         "r1",
         "Window 1: valid time 0 s, rise time -1e+08 s; each must fit the 16 columns of the time-window list."},
        {{{0.0, 0.0}},
         std::string(240, 'n'),
         "Path longer than the 256 characters the solver reads: " + dir.str() + "/IWH_" + std::string(240, 'n') +
             "_0000s.bin"},
    };
    for (const Case& c : cases) {
        Region r = region(casegen::IWH, c.name);
        bool ok = true;
        const Printed p = capture([&] { ok = r.SetDynamic(dir.str(), windows(c.times), 2451); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(p.err, block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Set Dynamic Method.",
                                "  ERROR-DETAIL:" + c.detail}));
    }
    // The widest times that still fit.
    Region r = region(casegen::IWH);
    // 99999999.500000 and -9999999.500000 take 15 characters each, one short of 16. The valid time
    // cut to seconds, 99999999, is wider than four digits and kept whole in the grid name.
    capture([&] { EXPECT_TRUE(r.SetDynamic(dir.str(), windows({{99999999.5, -9999999.5}}), 2451)); });
    EXPECT_EQ(testsupport::read_file(dir / "IWH_r1.txt"),
              "99999999.500000 -9999999.500000 " + dir.str() + "/IWH_r1_99999999s.bin\n");
}

// Each valid time is cut toward zero and printed in at least four characters, a sign counted:
// 120.7 gives 0120, -5.0 gives -005, -0.5 gives 0000, and 12345.6 keeps all five digits. A name
// already taken gets _ and the second member of its key (10.8 gives 0010s_6); one still taken gets
// a further _2.
TEST(WindowGrid, NamesTruncateAndStayDistinct) {
    const std::vector<formats::WindowKey> keys{{120.7, 1}, {-5.0, 2}, {-0.5, 3}, {12345.6, 4},
                                               {10.2, 5},  {10.8, 6}, {10.9, 6}};
    const std::vector<std::string> want{"D/VRT_R_0120s.bin",    "D/VRT_R_-005s.bin", "D/VRT_R_0000s.bin",
                                        "D/VRT_R_12345s.bin",   "D/VRT_R_0010s.bin", "D/VRT_R_0010s_6.bin",
                                        "D/VRT_R_0010s_6_2.bin"};
    EXPECT_EQ(formats::window_grid_paths("D", "VRT", "R", keys), want);
}

}  // namespace
