/*
 * Tests Region's reading of topography grids and its writing of window grids, each through files
 * in a temporary directory. Reading covers ASCII grids that are transposed into column order, the
 * choice between binary and ASCII by file name, and the error blocks for bad sizes, corners, cell
 * sizes and non-finite values. Writing covers one binary grid per window plus a list file of valid
 * time, rise time and path, the grid names derived from valid times, and refusals that leave no
 * list file. Each call runs under captured, so the returned flag, the printed report and the error
 * text can all be compared.
 */
#include "Region.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>

#include "sg_test_util.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using sourcegen::DynamicParam;
using sourcegen::Region;
using sourcegen::RType;
using testsupport::TempDir;

using sgtest::captured;
using sgtest::Outcome;

// Region number 1 and name R01 are fixed here because the expected names and messages below depend
// on them.
Region topography(const fs::path& file) {
    sourcegen::PARAM_REGION p;
    p.regionNo = 1;
    p.regionName = "R01";
    p.topographyFile = file.string();
    return Region(RType::TPG, p);
}

// Returns the flag from ReadFile together with its output and error text.
Outcome read(Region& r) {
    return captured([&] { return r.ReadFile(); });
}

// The six values 1..6 of a 3 x 2 grid land column by column.
const std::vector<float> kColumnOrder = {1, 4, 2, 5, 3, 6};

// The header "3 2" gives nx and ny, and the corners give dx = (120 - 100) / (3 - 1) = 10 and dy =
// (210 - 200) / (2 - 1) = 10. The lines starting with # are passed over, and rows 1 2 3 and 4 5 6
// are stored so that cell (i, j) sits at i*ny + j.
TEST(RegionRead, AsciiGridIsTransposed) {
    TempDir dir;
    testsupport::write_file(dir / "top.txt", "# a comment\n3 2\n100 200 120 210\n# another\n1 2\n3 4 5 6\n");
    Region r = topography(dir / "top.txt");
    const Outcome got = read(r);
    ASSERT_TRUE(got.ok) << got.err;
    EXPECT_EQ(r.nx, 3);
    EXPECT_EQ(r.ny, 2);
    EXPECT_DOUBLE_EQ(r.org_x, 100.0);
    EXPECT_DOUBLE_EQ(r.org_y, 200.0);
    EXPECT_FLOAT_EQ(r.dx, 10.0f);
    EXPECT_FLOAT_EQ(r.dy, 10.0f);
    EXPECT_EQ(r.dataNum, 6);
    EXPECT_EQ(r.data, kColumnOrder);
    // The report is compared byte for byte, including the six-decimal formatting and the value
    // range of the data.
    EXPECT_EQ(got.out, "\n>>>>>>>>>>>>>>>>>> Region Input:" + (dir / "top.txt").string() +
                           "\nnx     :3\nny     :2\norg_x  :100.000000\norg_y  :200.000000\ndx     :10.000000\n"
                           "dataNum:6\nvalMax :6.000000\nvalMin :1.000000\n<<<<<<<<<<<<<<<<<< Completed.\n");
}

TEST(RegionRead, FileKindFollowsTheName) {
    TempDir dir;
    const std::string ascii = "3 2\n100 200 120 210\n1 2 3 4 5 6\n";
    const std::vector<float> rows = {1, 2, 3, 4, 5, 6};
    struct Case {
        std::string name;
        bool binary;
    };
    // The rule looks at the name as given, so the files are named from their own directory.
    const fs::path here = fs::current_path();
    // Only "top.bin" and "top.bin.txt" count as binary here, while a bare ".bin" is read as ASCII.
    // Every check in the loop is an EXPECT, so the working directory is always restored below.
    fs::current_path(dir.path());
    for (const Case& c :
         {Case{"top.bin", true}, Case{"top.bin.txt", true}, Case{".bin", false}, Case{"top.txt", false}}) {
        if (c.binary)
            testsupport::write_grid(c.name, 100.0, 200.0, 3, 2, 10.0f, rows);
        else
            testsupport::write_file(c.name, ascii);
        Region r = topography(c.name);
        const Outcome got = read(r);
        EXPECT_TRUE(got.ok) << c.name << got.err;
        EXPECT_EQ(r.data, kColumnOrder) << c.name;
        EXPECT_EQ(got.out.find(">>>> Read Binary File") != std::string::npos, c.binary) << c.name;
    }
    fs::current_path(here);
}

TEST(RegionRead, AsciiFormatErrors) {
    TempDir dir;
    struct Case {
        const char* text;
        const char* detail;  // a line the error block must hold
    };
    // In the negative case the corners give (60 - 100) / (-4) = 10 and (170 - 200) / (-3) = 10,
    // both positive, so only the sign of the counts is left to reject it. In the 32-bit case,
    // 4294967299 wraps to 3, and the corner 42949673080 still gives a cell of about 10, so the
    // error has to come from the count itself, which is reported as written.
    const Case cases[] = {
        {"3 2 \n100 200 120 210\n1 2 3 4 5 6\n", "Region File > "},      // a blank before the line end
        {"3 2\n100 200\n1 2 3 4 5 6\n", "Region File > "},               // line 2 holds only the origin
        {"", "Region File > "},                                          // nothing at all
        {"3 2\n100 200 120 220\n1 2 3 4 5 6\n", "          DY > 20"},    // dx 10, dy 20
        {"3 2\n100 200 120 210\n1 2 3\n\n4 5 6\n", "ALL DATA NUM > 7"},  // an empty line adds a 0
        {"3 2\n100 200 120 210\n1 2 3 4 5\n", "ALL DATA NUM > 5"},
        {"-3 -2\n100 200 60 170\n1 2 3 4 5 6\n", "          NX > -3"},                // negative sizes, product 6
        {"4294967299 2\n100 200 42949673080 210\n1 2 3 4 5 6\n", "NX > 4294967299"},  // beyond 32 bits
        // Corners that give no cell size: one point, reversed, one cell.
        {"2 2\n100 200 100 200\n1 2 3 4\n", "The cell size must be a positive finite number."},
        {"2 2\n100 200 90 190\n1 2 3 4\n", "The cell size must be a positive finite number."},
        {"1 1\n100 200 110 210\n1\n", "The cell size must be a positive finite number."},
    };
    // Every case reuses bad.txt and overwrites it, so no earlier text remains.
    for (const Case& c : cases) {
        testsupport::write_file(dir / "bad.txt", c.text);
        Region r = topography(dir / "bad.txt");
        const Outcome got = read(r);
        EXPECT_FALSE(got.ok) << c.text;
        EXPECT_NE(got.err.find("ERROR:REGION OBJECT METHOD\n  ERROR-DETAIL:Abnormal action at Reading File Method.\n"),
                  std::string::npos)
            << c.text;
        EXPECT_NE(got.err.find(c.detail), std::string::npos) << c.text << got.err;
    }
}

// Each data row runs to tens of kilobytes, so a reader that cut lines at a fixed length would lose
// values. The corners 0 0 2999 1 give a 1 x 1 cell.
TEST(RegionRead, LongAsciiLinesAreReadWhole) {
    TempDir dir;
    const int nx = 3000;
    std::string text = std::to_string(nx) + " 2\n0 0 " + std::to_string(nx - 1) + " 1\n";
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < nx; ++i) text += std::to_string(1000 * j + i) + ".25 ";
        // Swapping the last blank for a newline matters, because a blank before the line end is a
        // format error, as the first AsciiFormatErrors case shows.
        text.back() = '\n';
    }
    testsupport::write_file(dir / "wide.txt", text);
    Region r = topography(dir / "wide.txt");
    ASSERT_TRUE(read(r).ok);
    ASSERT_EQ(r.data.size(), 6000u);
    for (int i = 0; i < nx; ++i) {
        // In column order, index 2i holds row 0 of column i and 2i + 1 holds row 1. The values i +
        // 0.25 are exact in float, so equality is tested.
        ASSERT_EQ(r.data[static_cast<size_t>(2 * i)], static_cast<float>(i) + 0.25f) << i;
        ASSERT_EQ(r.data[static_cast<size_t>(2 * i + 1)], static_cast<float>(1000 + i) + 0.25f) << i;
    }
}

TEST(RegionRead, BinaryErrors) {
    TempDir dir;
    {
        Region r = topography(dir / "missing.bin");
        const Outcome got = read(r);
        EXPECT_FALSE(got.ok);
        EXPECT_NE(got.err.find("  ERROR-DETAIL:Can not open file.\n"
                               "  ERROR-DETAIL:Particular attention should be given to \"Region File\".\n"
                               "  ERROR-DETAIL:Region File > "),
                  std::string::npos);
    }
    // A file shorter than its header announces, and counts of zero or less.
    testsupport::write_grid(dir / "short.bin", 0, 0, 3, 2, 10.0f, {1, 2, 3, 4, 5});
    // A zero count and a negative pair whose product is 6 are both rejected through the total data
    // count, just like the short file.
    testsupport::write_grid(dir / "zero.bin", 0, 0, 0, 2, 10.0f, {});
    testsupport::write_grid(dir / "negative.bin", 0, 0, -3, -2, 10.0f, {1, 2, 3, 4, 5, 6});
    for (const char* name : {"short.bin", "zero.bin", "negative.bin"}) {
        Region r = topography(dir / name);
        const Outcome got = read(r);
        EXPECT_FALSE(got.ok) << name;
        EXPECT_NE(got.err.find("ALL DATA NUM > "), std::string::npos) << name;
    }
    // A cell size of zero or less places no value: the reader says so.
    testsupport::write_grid(dir / "flat.bin", 0, 0, 3, 2, 0.0f, {1, 2, 3, 4, 5, 6});
    testsupport::write_grid(dir / "reversed.bin", 0, 0, 3, 2, -10.0f, {1, 2, 3, 4, 5, 6});
    for (const auto& [name, cause] : {std::pair{"flat.bin", "the header's cell size 0 is not positive"},
                                      std::pair{"reversed.bin", "the header's cell size -10 is not positive"}}) {
        Region r = topography(dir / name);
        const Outcome got = read(r);
        EXPECT_FALSE(got.ok) << name;
        EXPECT_NE(got.err.find(std::string("  ERROR-DETAIL:Cause > ") + cause + "\n"), std::string::npos)
            << name << got.err;
    }
    // An origin or cell size that is not a number misplaces every value.
    testsupport::write_grid(dir / "nan_origin.bin", std::numeric_limits<double>::quiet_NaN(), 0, 3, 2, 10.0f,
                            {1, 2, 3, 4, 5, 6});
    testsupport::write_grid(dir / "inf_cell.bin", 0, 0, 3, 2, std::numeric_limits<float>::infinity(),
                            {1, 2, 3, 4, 5, 6});
    for (const char* name : {"nan_origin.bin", "inf_cell.bin"}) {
        Region r = topography(dir / name);
        const Outcome got = read(r);
        EXPECT_FALSE(got.ok) << name;
        EXPECT_NE(got.err.find("  ERROR-DETAIL:A value is not a finite number (NaN or infinity).\n"
                               "  ERROR-DETAIL:Region File > "),
                  std::string::npos)
            << name << got.err;
    }
}

// Entries are numbered in the order given, and each pair is taken as valid time then rise time,
// with the last field false.
DynamicParam window_list(std::initializer_list<std::pair<double, double>> times) {
    DynamicParam d;
    for (const auto& [valid, rise] : times) d.params.push_back({static_cast<int>(d.params.size()), valid, rise, false});
    return d;
}

// Each value 10*w + k records both its window and its cell, so a misplaced or swapped value shows
// up in the read-back.
Region window_grid(RType kind, std::size_t count) {
    sourcegen::PARAM_REGION p;
    p.regionNo = 1;
    p.regionName = "R01";
    Region r(kind, p);
    r.Set2dStruct(3, 2, 1000.0, 2000.0, 50.0);
    r.InitWindows(count);
    for (std::size_t w = 0; w < count; ++w)
        for (std::size_t k = 0; k < 6; ++k) r.windows[w][k] = static_cast<float>(10 * w + k);
    return r;
}

using sgtest::Grid;
using sgtest::read_grid;

TEST(RegionWrite, WindowGridsAndListFile) {
    TempDir dir;
    const DynamicParam list = window_list({{0.0, 30.0}, {30.0, 30.0}, {60.0, 0.5}});
    const Region r = window_grid(RType::IWH, 3);
    const std::string d = dir.str();
    const Outcome got = captured([&] { return r.WriteBINDynamic(d, list); });
    ASSERT_TRUE(got.ok) << got.err;
    const std::string names[] = {d + "/IWH_R01_0000s.bin", d + "/IWH_R01_0030s.bin", d + "/IWH_R01_0060s.bin"};
    // Each time fills a 16-character column: "0.000000" is 8 characters followed by 8 blanks, and
    // the path comes last.
    EXPECT_EQ(testsupport::read_file(dir / "IWH_R01.txt"), "0.000000        30.000000       " + names[0] + "\n" +
                                                               "30.000000       30.000000       " + names[1] + "\n" +
                                                               "60.000000       0.500000        " + names[2] + "\n");
    for (std::size_t w = 0; w < 3; ++w) {
        const Grid g = read_grid(names[w]);
        EXPECT_EQ(g.x0, 1000.0);
        EXPECT_EQ(g.y0, 2000.0);
        EXPECT_EQ(g.nx, 3);
        EXPECT_EQ(g.ny, 2);
        EXPECT_EQ(g.cell, 50.0f);
        // Rows from the south, x fastest: cell (ix, iy) was stored at ix*2 + iy.
        const float b = static_cast<float>(10 * w);
        // Tracing the order with cell (ix, iy) stored at ix*2 + iy: row iy = 0 reads stored cells
        // 0, 2, 4, and row iy = 1 reads 1, 3, 5.
        EXPECT_EQ(g.values, (std::vector<float>{b + 0, b + 2, b + 4, b + 1, b + 3, b + 5})) << w;
    }
    EXPECT_EQ(got.out, "\n>>>>>>>>>>>>>>>>>> Write File : " + names[0] +
                           "\n>>>>>>>>>>>>>>>>>> Write File : " + names[1] +
                           "\n>>>>>>>>>>>>>>>>>> Write File : " + names[2] + "\n<<<<<<<<<<<<<<<<<< Completed. (IWH)\n");

    // A second run with one window rewrites the list whole.
    const Region one = window_grid(RType::IWH, 1);
    // The new list holds one line, so nothing from the three-window run is left behind.
    ASSERT_TRUE(captured([&] { return one.WriteBINDynamic(d, window_list({{0.0, 0.0}})); }).ok);
    EXPECT_EQ(testsupport::read_file(dir / "IWH_R01.txt"), "0.000000        0.000000        " + names[0] + "\n");
}

// Valid times are truncated to whole seconds and padded to four characters, with a minus sign
// taking one of them (-5 becomes -005). Wider values such as 12345 keep all their digits, and
// repeated seconds get the suffixes _1 and _2 in list order.
TEST(RegionWrite, GridNames) {
    const Region r = window_grid(RType::VRT, 0);
    struct Case {
        std::vector<std::pair<double, double>> times;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{{12.9, 0}}, {"D/VRT_R01_0012s.bin"}},
        {{{-5, 0}}, {"D/VRT_R01_-005s.bin"}},
        {{{12345, 0}}, {"D/VRT_R01_12345s.bin"}},
        // Valid times truncating to one second keep distinct names.
        {{{12.2, 0}, {12.7, 0}, {12.9, 5}}, {"D/VRT_R01_0012s.bin", "D/VRT_R01_0012s_1.bin", "D/VRT_R01_0012s_2.bin"}},
    };
    for (const Case& c : cases) {
        DynamicParam list;
        for (const auto& [valid, rise] : c.times)
            list.params.push_back({static_cast<int>(list.params.size()), valid, rise, false});
        // WindowPaths only builds names and writes nothing, which is why the directory "D" need
        // not exist.
        EXPECT_EQ(r.WindowPaths("D", list), c.names);
    }
}

TEST(RegionWrite, RefusesWhatTheSolverCannotReadBack) {
    TempDir dir;
    struct Case {
        std::string dir;
        double valid, rise;
        const char* detail;
    };
    // The directory is created so that the length rule, not a failed open, is what rejects this
    // case.
    const std::string longDir = dir.str() + "/" + std::string(250, 'd');
    fs::create_directories(longDir);
    // Formatting with six decimals, 1e9 gives "1000000000.000000" and -1e8 gives
    // "-100000000.000000", each 17 characters, one too many for a 16-character column.
    const Case cases[] = {
        {dir.str(), 1e9, 0, "does not fit the 16 columns"},
        {dir.str(), -1e8, 0, "does not fit the 16 columns"},
        {dir.str(), 0, 1e9, "does not fit the 16 columns"},
        {dir.str(), std::numeric_limits<double>::quiet_NaN(), 0, "does not fit the 16 columns"},
        {longDir, 0, 0, "longer than the 256 characters"},
        {dir.str() + "/no/such/dir", 0, 0, "  ERROR-DETAIL:Can not open file."},
    };
    for (const Case& c : cases) {
        const Region r = window_grid(RType::VRT, 1);
        DynamicParam list;
        list.params.push_back({0, c.valid, c.rise, false});
        const Outcome got = captured([&] { return r.WriteBINDynamic(c.dir, list); });
        EXPECT_FALSE(got.ok) << c.detail;
        EXPECT_NE(got.err.find(c.detail), std::string::npos) << got.err;
        EXPECT_NE(got.err.find("  ERROR-DETAIL:Abnormal action at Writing BIN File Method."), std::string::npos);
        // On every refusal no list file is written, so an earlier valid list is not replaced by a
        // partial one.
        EXPECT_FALSE(fs::exists(fs::path(c.dir) / "VRT_R01.txt")) << c.detail;
    }
    // The widest times that still fit.
    const Region r = window_grid(RType::VRT, 2);
    DynamicParam fits;
    // These are the limits that still fit: "999999999.000000" and "-99999999.000000" are exactly
    // 16 characters each.
    fits.params = {{0, 999999999.0, 0, false}, {1, -99999999.0, 1, false}};
    ASSERT_TRUE(captured([&] { return r.WriteBINDynamic(dir.str(), fits); }).ok);
}

}  // namespace
