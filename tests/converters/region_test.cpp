/*
 * Checks converters::Region end to end against grids written to a temporary folder: binary grids
 * read with a band of cells trimmed from every side, plain text grids, the running minimum and
 * maximum, and the copy of the cells into doubles. Each test captures standard output and standard
 * error with gtest's capture helpers and compares the reports byte for byte. A file must be read
 * into the Region before CalcMinMax or MakeDouble has cells to work on. Failures are checked as
 * exact error blocks opened and closed by a frame line.
 */
#include "Region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// The frame line that opens and closes each error block on standard error.
const std::string kFrame = "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n";

// The grid as columns from the west, each from the south.
template <class T>
std::vector<std::vector<T>> columns(const converters::CellGrid<T>& g) {
    // One inner vector per column, each filled by push_back, so ragged or empty columns keep their
    // own length; a 3 by 2 grid gives three vectors of two.
    std::vector<std::vector<T>> out(g.size());
    for (std::size_t i = 0; i < g.size(); ++i)
        for (std::size_t j = 0; j < g[i].size(); ++j) out[i].push_back(g[i][j]);
    return out;
}

// A grid whose cell (i, j) holds j * 1000 + i.
std::vector<float> indexed(int nx, int ny) {
    // Rows come outer and columns inner, so file value j * nx + i lands at cell (i, j); cell (2,
    // 1) holds 1002, and values stay distinct while nx is under 1000.
    std::vector<float> v;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) v.push_back(static_cast<float>(j * 1000 + i));
    return v;
}

// Trimming n cells from every side leaves nx - 2n by ny - 2n cells and moves the origin by n * dx;
// for n = 50 that is 200 by 100 cells at (1000 + 500, 2000 + 500).
TEST(ConvertersRegion, SpongeBandTrim) {
    testsupport::TempDir dir;
    const auto path = (dir / "g.bin").string();
    testsupport::write_grid(path, 1000.0, 2000.0, 300, 200, 10.0f, indexed(300, 200));
    struct Case {
        int n, nx, ny;
        double ox, oy;
    } cases[] = {
        {0, 300, 200, 1000.0, 2000.0},
        {50, 200, 100, 1500.0, 2500.0},
        {1, 298, 198, 1010.0, 2010.0},
        {100, 100, 0, 2000.0, 3000.0},  // exactly half the height: no rows left
    };
    for (const Case& c : cases) {
        converters::Region r;
        // Capture starts before the read because the read prints its geometry report.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(r.Read2dBINFile(c.n, path)) << c.n;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.nx, c.nx);
        EXPECT_EQ(r.ny, c.ny);
        EXPECT_EQ(r.org_x, c.ox);
        EXPECT_EQ(r.org_y, c.oy);
        EXPECT_EQ(r.dx, 10.0f);
        // The data is indexed by column first, so its outer size is nx even when no rows are left.
        ASSERT_EQ(r.data.size(), static_cast<std::size_t>(c.nx));
        if (c.ny > 0) {
            // Kept cell (i, j) is the file's cell (i + n, j + n).
            EXPECT_EQ(r.data[0][0], (c.n) * 1000 + c.n);
            EXPECT_EQ(r.data[c.nx - 1][c.ny - 1], (c.ny - 1 + c.n) * 1000 + (c.nx - 1 + c.n));
        }
        char expect[256];
        // The origins are printed with %f, so 1500 appears as 1500.000000.
        std::snprintf(expect, sizeof expect,
                      ">>>> Read Binary File : %s\nNx     :%d\nNy     :%d\nOrg_x  :%f\nOrg_y  :%f\n"
                      "<<<<<<<<<<<<<<<<<< Completed.\n",
                      path.c_str(), c.nx, c.ny, c.ox, c.oy);
        EXPECT_EQ(out, expect);
    }
}

TEST(ConvertersRegion, QuietFormPrintsOnlyTheGeometry) {
    testsupport::TempDir dir;
    const auto path = (dir / "g.bin").string();
    testsupport::write_grid(path, 0.5, 0.25, 2, 1, 1.0f, {1, 2});
    converters::Region r;
    testing::internal::CaptureStdout();
    // With the third argument true, only the four geometry lines are printed, without the opening
    // and closing banners.
    ASSERT_TRUE(r.Read2dBINFile(0, path, true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nx     :2\nNy     :1\nOrg_x  :0.500000\nOrg_y  :0.250000\n");
}

TEST(ConvertersRegion, UnusableGridsFailWithTheFormatBlock) {
    testsupport::TempDir dir;
    const auto path = (dir / "g.bin").string();
    // Every format failure shares this head; each case adds its own detail lines and then the
    // closing frame.
    const std::string head = kFrame +
                             "ERROR:REGION OBJECT METHOD\n"
                             "  ERROR-DETAIL:Abnormal action at Reading File Method.\n"
                             "  ERROR-DETAIL:You should check the Format of Region File.\n"
                             "  ERROR-DETAIL:Region File > " +
                             path + "\n";
    // NaN and infinite header values must be refused rather than carried into later output.
    const double nan = std::nan("");
    struct Case {
        const char* what;
        int32_t nx, ny;
        std::size_t values;
        int64_t trim;
        std::string detail;
        double x0 = 0.0, y0 = 0.0;
        float cell = 1.0f;
    } cases[] = {
        {"negative trim", 4, 4, 16, -1, "  ERROR-DETAIL:Sponge Boundary Mesh Number > -1\n"},
        {"trim over half the width", 4, 6, 24, 3, "  ERROR-DETAIL:Sponge Boundary Mesh Number > 3\n"},
        {"trim over half the height", 6, 4, 24, 3, "  ERROR-DETAIL:Sponge Boundary Mesh Number > 3\n"},
        {"trim beyond 32 bits", 4, 4, 16, 4294967297, "  ERROR-DETAIL:Sponge Boundary Mesh Number > 4294967297\n"},
        {"trim of the largest count", 4, 4, 16, INT64_MAX,
         "  ERROR-DETAIL:Sponge Boundary Mesh Number > 9223372036854775807\n"},
        {"zero columns", 0, 4, 0, 0,
         "  ERROR-DETAIL:          NX > 0\n  ERROR-DETAIL:          NY > 4\n"
         "  ERROR-DETAIL:Cause > the header announces 0 columns and 4 rows\n"},
        {"negative rows", 3, -2, 6, 0,
         "  ERROR-DETAIL:          NX > 3\n  ERROR-DETAIL:          NY > -2\n"
         "  ERROR-DETAIL:Cause > the header announces 3 columns and -2 rows\n"},
        {"truncated", 3, 2, 5, 0,
         "  ERROR-DETAIL:          NX > 3\n  ERROR-DETAIL:          NY > 2\n"
         "  ERROR-DETAIL:Cause > truncated: the file holds 48 bytes, its header announces 3 x 2 cells in 52 bytes\n"},
        // Grids whose header cannot place their values: refused, never
        // written with "nan" in a text header or a GeoTIFF's origin.
        {"NaN origin", 2, 2, 4, 0,
         "  ERROR-DETAIL:          NX > 2\n  ERROR-DETAIL:          NY > 2\n"
         "  ERROR-DETAIL:Cause > the header's origin (nan, 5) or cell size 1 is not a finite number\n",
         nan, 5.0},
        {"infinite origin", 2, 2, 4, 0,
         "  ERROR-DETAIL:          NX > 2\n  ERROR-DETAIL:          NY > 2\n"
         "  ERROR-DETAIL:Cause > the header's origin (0, -inf) or cell size 1 is not a finite number\n",
         0.0, -HUGE_VAL},
        {"NaN cell size", 2, 2, 4, 0,
         "  ERROR-DETAIL:          NX > 2\n  ERROR-DETAIL:          NY > 2\n"
         "  ERROR-DETAIL:Cause > the header's origin (0, 0) or cell size nan is not a finite number\n",
         0.0, 0.0, std::nanf("")},
        {"zero cell size", 2, 2, 4, 0,
         "  ERROR-DETAIL:          NX > 2\n  ERROR-DETAIL:          NY > 2\n"
         "  ERROR-DETAIL:Cause > the header's cell size 0 is not positive\n",
         0.0, 0.0, 0.0f},
        {"negative cell size", 2, 2, 4, 0,
         "  ERROR-DETAIL:          NX > 2\n  ERROR-DETAIL:          NY > 2\n"
         "  ERROR-DETAIL:Cause > the header's cell size -10 is not positive\n",
         0.0, 0.0, -10.0f},
    };
    // Each case rewrites the same path, and a fresh Region is used so that no earlier grid stays
    // in it.
    for (const Case& c : cases) {
        testsupport::write_grid(path, c.x0, c.y0, c.nx, c.ny, c.cell, std::vector<float>(c.values, 1.0f));
        converters::Region r;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(r.Read2dBINFile(c.trim, path)) << c.what;
        // Standard output is discarded; only the error block on standard error is compared.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), head + c.detail + kFrame) << c.what;
    }
}

TEST(ConvertersRegion, MissingFileFailsWithTheOpenBlock) {
    converters::Region r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A missing folder makes the open fail, and the cause line carries the system's text for that
    // error.
    EXPECT_FALSE(r.Read2dBINFile(0, "/nonexistent/g.bin"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              kFrame +
                  "ERROR:REGION OBJECT METHOD\n"
                  "  ERROR-DETAIL:Abnormal action at Reading File Method.\n"
                  "  ERROR-DETAIL:Can not open file.\n"
                  "  ERROR-DETAIL:Particular attention should be given to \"Region File\".\n"
                  "  ERROR-DETAIL:Region File > /nonexistent/g.bin\n"
                  "  ERROR-DETAIL:Cause > No such file or directory\n" +
                  kFrame);
}

TEST(ConvertersRegion, MinMaxAndDoubleCopy) {
    converters::Region empty;
    testing::internal::CaptureStdout();
    // With no cells the extremes keep their starting values, the largest float for the minimum and
    // its negative for the maximum, printed in full by %f.
    empty.CalcMinMax();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "min val:340282346638528859811704183484516925440.000000\n"
              "max val:-340282346638528859811704183484516925440.000000\n");

    testsupport::TempDir dir;
    testsupport::write_grid(dir / "a.bin", 0, 0, 2, 2, 1.0f, {3.5f, -1.25f, 7.0f, 0.1f});
    testsupport::write_grid(dir / "b.bin", 0, 0, 1, 1, 1.0f, {100.0f});
    converters::Region r;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(r.Read2dBINFile(0, (dir / "a.bin").string()));
    r.CalcMinMax();
    r.MakeDouble();
    ASSERT_TRUE(r.Read2dBINFile(0, (dir / "b.bin").string()));
    // The second read's report is followed by extremes that include the first grid's values, so
    // the minimum stays -1.25 while the maximum rises to 100.
    r.CalcMinMax();  // the extremes run on over every call
    const auto lines = testsupport::split_lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(lines[6], "min val:-1.250000");
    EXPECT_EQ(lines[7], "max val:7.000000");
    EXPECT_EQ(lines.back(), "max val:100.000000");
    EXPECT_EQ(lines[lines.size() - 2], "min val:-1.250000");
}

TEST(ConvertersRegion, DoubleCopyWidensEveryCell) {
    testsupport::TempDir dir;
    testsupport::write_grid(dir / "a.bin", 0, 0, 2, 2, 1.0f, {3.5f, -1.25f, 7.0f, 0.1f});
    converters::Region r;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(r.Read2dBINFile(0, (dir / "a.bin").string()));
    testing::internal::GetCapturedStdout();
    r.MakeDouble();
    // Column 0 holds file values 0 and 2, that is 3.5 and 7.0; 0.1f is widened exactly, so it is
    // compared with the float's value, not with 0.1.
    const std::vector<std::vector<double>> expected{{3.5, 7.0}, {-1.25, static_cast<double>(0.1f)}};
    EXPECT_EQ(columns(r.dataD), expected);
}

TEST(ConvertersRegion, ReadsAPlainTextGrid) {
    testsupport::TempDir dir;
    // Lines starting with # are skipped wherever they appear, and tabs separate values like spaces
    // do. The first value line is row 0, so column 0 becomes {1, 4}; the span 100 to 120 over
    // three columns and 200 to 210 over two rows both fit a cell size of 10.
    testsupport::write_file(dir / "g.txt",
                            "# comment\n  3 2\n# between\n  100.00 200.00 120.00 210.00\n 1 2 3\n 4\t5 6");
    converters::Region r;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(r.Read2dASCIIFile((dir / "g.txt").string()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.nx, 3);
    EXPECT_EQ(r.ny, 2);
    EXPECT_EQ(r.org_x, 100.0);
    EXPECT_EQ(r.org_y, 200.0);
    EXPECT_EQ(r.dx, 10.0f);
    const std::vector<std::vector<float>> expected{{1, 4}, {2, 5}, {3, 6}};
    EXPECT_EQ(columns(r.data), expected);
}

TEST(ConvertersRegion, TextGridErrors) {
    testsupport::TempDir dir;
    const auto path = (dir / "g.txt").string();
    const std::string head = kFrame +
                             "ERROR:REGION OBJECT METHOD\n"
                             "  ERROR-DETAIL:Abnormal action at Reading File Method.\n"
                             "  ERROR-DETAIL:You should check the Format of Region File.\n";
    // format is the whole block for the first two cases; the negative-size case strips its closing
    // frame so that the NX and NY lines can be appended before a new one.
    const std::string format = head + "  ERROR-DETAIL:Region File > " + path + "\n" + kFrame;
    struct Case {
        const char* what;
        std::string text;
        std::string err;
    } cases[] = {
        {"blank before the line end of line 1", "3 2 \n0 0 20 10\n1 2 3 4 5 6\n", format},
        {"three tokens on line 2", "3 2\n0 0 20\n1 2 3 4 5 6\n", format},
        {"empty line among the values", "3 2\n0 0 20 10\n1 2 3\n\n4 5 6\n",
         head + "  ERROR-DETAIL:Region File  > " + path +
             "\n  ERROR-DETAIL:ALL DATA NUM > 7\n  ERROR-DETAIL:          NX > 3\n"
             "  ERROR-DETAIL:          NY > 2\n" +
             kFrame},
        {"negative size", "-3 -2\n0 0 20 10\n1 2 3 4 5 6\n",
         format.substr(0, format.size() - kFrame.size()) +
             "  ERROR-DETAIL:          NX > -3\n  ERROR-DETAIL:          NY > -2\n" + kFrame},
    };
    // The empty-line case prints "Region File  >" with two spaces, unlike the other blocks, and
    // the comparison is exact, so that spacing is part of what is checked.
    for (const Case& c : cases) {
        testsupport::write_file(path, c.text);
        converters::Region r;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(r.Read2dASCIIFile(path)) << c.what;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.what;
    }
}

}  // namespace
