// Reading 2D Binary grids into region arrays, with and without the sponge band.
#include "input/bin2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "console/error.h"
#include "state/solver.h"
#include "test_support.h"

using namespace surge;
using testsupport::TempDir;

namespace {

// The outcome of one read. The status is taken from the SolverExit the reader throws, and the
// console text is kept whether or not it threw. `values` is prefilled with -1, so any entry the
// reader left alone shows up in a comparison.
struct Read {
    int status = 0;  // 0: read; else the exit status of the stop
    std::string out;
    std::vector<float> values;  // 1-based: entry 0 unused
};

// The region record as the CalcParameter reader leaves it: the size, origin
// and cell size of the region's topography file.
void set_region(Solver& s, int region, int nx, int ny, double x0 = 0.0, double y0 = 0.0, float cell = 1.0f) {
    // The region count is set to `region` and the list is resized to match, so `region` is the
    // last record `s.param.region` can reach.
    s.param.na = region;
    s.param.regions.resize(static_cast<size_t>(region));
    region_param& rp = s.param.region(region);
    rp.inum = nx;
    rp.jnum = ny;
    rp.origin = {x0, y0};
    rp.dxy = cell;
}

// Runs `read_bin2d_real` on a fresh Solver that writes to a string stream. The region record is
// given the file's size, which is the array size less the band. For example, with region 1, sponge
// 1 and inum 101, the region has 101 - 100 = 1 column.
Read read_real(const std::string& file, int region, int cnum, int nval, int inum, int jnum, int sponge) {
    std::ostringstream out;
    Solver s(out);
    s.common.is_valid_sponge = sponge;
    // The 50-cell band on each side applies only to region 1 with the sponge on. Every other
    // region has the same size as its array.
    const int band = sponge == 1 && region == 1 ? 50 : 0;
    set_region(s, region, inum - 2 * band, jnum - 2 * band);
    Read r;
    // 1-based: `nval` values for each of `cnum` cells, plus the unused entry 0.
    r.values.assign(static_cast<size_t>(nval) * cnum + 1, -1.0f);
    // The reader stops the run by throwing SolverExit, so a refused file shows as a nonzero status
    // instead of ending the test.
    try {
        read_bin2d_real(s, region, file, cnum, nval, inum, jnum, cnum, r.values.data(), "tpg");
    } catch (const SolverExit& e) {
        r.status = e.status;
    }
    r.out = out.str();
    return r;
}

}  // namespace

// This is region 2 with the sponge on. The band applies only to region 1, so the six values land
// at 1..6 in file order and entry 0 stays -1.
TEST(Bin2d, ValuesInFileOrder) {
    TempDir t;
    testsupport::write_grid(t / "g.bin", 0.0, 0.0, 3, 2, 1.0f, {1, 2, 3, 4, 5, 6});
    Read r = read_real((t / "g.bin").string(), 2, 6, 1, 3, 2, 1);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.values, (std::vector<float>{-1, 1, 2, 3, 4, 5, 6}));
}

// Another region's grid given by mistake: its header tells, and the run stops
// instead of reading its values onto the wrong cells.
TEST(Bin2d, GridOfAnotherRegionIsRefused) {
    TempDir t;
    const std::string name = (t / "g.bin").string();
    struct Case {
        const char* what;
        double x0, y0;
        int32_t nx, ny;
        float cell;
        bool fits;
        std::string header;  // how the cause line tells the file's header
    } cases[] = {
        {"same region", 1.0e6, -2.0e6, 3, 2, 10.0f, true, ""},
        {"origin off by float rounding", 1.0e6 + 0.1, -2.0e6 - 0.1, 3, 2, 10.0f, true, ""},
        {"cell size off by one ulp", 1.0e6, -2.0e6, 3, 2, std::nextafter(10.0f, 11.0f), true, ""},
        {"more columns", 1.0e6, -2.0e6, 4, 2, 10.0f, false, "4 x 2 cells of 10 from (1000000, -2000000)"},
        {"fewer rows", 1.0e6, -2.0e6, 3, 1, 10.0f, false, "3 x 1 cells of 10 from (1000000, -2000000)"},
        {"rows and columns swapped", 1.0e6, -2.0e6, 2, 3, 10.0f, false, "2 x 3 cells of 10 from (1000000, -2000000)"},
        {"origin one cell east", 1.0e6 + 10.0, -2.0e6, 3, 2, 10.0f, false,
         "3 x 2 cells of 10 from (1000010, -2000000)"},
        {"origin a metre north", 1.0e6, -2.0e6 + 1.0, 3, 2, 10.0f, false, "3 x 2 cells of 10 from (1000000, -1999999)"},
        {"finer cells", 1.0e6, -2.0e6, 3, 2, 3.3333333f, false, "3 x 2 cells of 3.333333254 from (1000000, -2000000)"},
    };
    // Every case rewrites the same file, and 12 values are always written. A mismatch is therefore
    // refused for its header, never for missing values.
    for (const Case& c : cases) {
        // Enough values for the region whatever the header says.
        testsupport::write_grid(t / "g.bin", c.x0, c.y0, c.nx, c.ny, c.cell, std::vector<float>(12, 4.0f));
        std::ostringstream out;
        Solver s(out);
        // Region 2 is 3 x 2 cells of 10 from (1000000, -2000000). The cases show the tolerance: an
        // origin 0.1 off and a cell size one ulp off fit, while one metre north is refused.
        set_region(s, 2, 3, 2, 1.0e6, -2.0e6, 10.0f);
        std::vector<float> dest(7, -1.0f);
        int status = 0;
        try {
            // 6 cells with 1 value each, read into `dest`.
            read_bin2d_real(s, 2, name, 6, 1, 3, 2, 6, dest.data(), "lm");
        } catch (const SolverExit& e) {
            status = e.status;
        }
        // A grid that fits fills cells 1..6 with 4 and leaves entry 0 at -1.
        if (c.fits) {
            EXPECT_EQ(status, 0) << c.what << "\n" << out.str();
            EXPECT_EQ(dest, (std::vector<float>{-1, 4, 4, 4, 4, 4, 4})) << c.what;
        } else {
            EXPECT_EQ(status, 1) << c.what;
            // The cause line gives the header's size, cell and origin next to the region's, so the
            // wrong file can be told apart.
            EXPECT_EQ(out.str(), "Fiald to read: " + name + "\n  (the header gives " + c.header +
                                     ", region 2 has 3 x 2 cells of 10 from (1000000, -2000000))\n Error Code: 101\n")
                << c.what;
        }
    }
}

TEST(Bin2d, NonFiniteValuesAreRefusedNamingTheFile) {
    TempDir t;
    const std::string name = (t / "g.bin").string();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        int region, sponge;
        const char* shown;
    } cases[] = {{nan, 2, 0, "nan"}, {-inf, 2, 0, "-inf"}, {inf, 1, 1, "inf"}, {-nan, 1, 1, "-nan"}};
    for (const Case& c : cases) {
        testsupport::write_grid(t / "g.bin", 0, 0, 2, 1, 1.0f, {0.5f, c.value});
        // With the band on, region 1 has 50 more cells on each side. The 2 x 1 file then fills 102
        // x 101 cells, and `read_real` takes 100 back off for the region record.
        const int band = c.sponge == 1 ? 100 : 0;
        Read r = read_real(name, c.region, (2 + band) * (1 + band), 1, 2 + band, 1 + band, c.sponge);
        // Each non-finite value stops the run with status 1, whether in region 2 without the band
        // or region 1 with it.
        EXPECT_EQ(r.status, 1) << c.value;
        // The file's cell, whether or not the band surrounds it in the region.
        EXPECT_EQ(r.out, "Fiald to read: " + name + "\n  (cell (2, 1) holds a value that is not a finite number: " +
                             c.shown + ")\n Error Code: 101\n")
            << c.value;
    }
    // The largest floats and the no-data value are numbers like any other.
    testsupport::write_grid(t / "g.bin", 0, 0, 2, 1, 1.0f, {-9999.0f, std::numeric_limits<float>::max()});
    // -9999 and the largest float read with status 0.
    EXPECT_EQ(read_real(name, 2, 2, 1, 2, 1, 0).status, 0);
}

TEST(Bin2d, DirectoryIsAnOpenFailure) {
    TempDir t;
    // A directory named like a grid file makes the open fail, and the message gives the reason.
    std::filesystem::create_directory(t / "tpg.bin");
    Read r = read_real((t / "tpg.bin").string(), 2, 6, 1, 3, 2, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Fiald to open: " + (t / "tpg.bin").string() +
                         "\n  (not a regular file (a directory))\n Error Code: 101\n");
}

TEST(Bin2d, ShortFileMissingFileAndExtraBytes) {
    TempDir t;
    testsupport::write_grid(t / "g.bin", 0, 0, 3, 2, 1.0f, {1, 2, 3, 4, 5, 6});
    // The region is 4 x 2 but the header says 3 x 2. The header check fires first, so this is
    // reported as a mismatch rather than a short file.
    Read short_read = read_real((t / "g.bin").string(), 2, 8, 1, 4, 2, 0);
    testsupport::write_grid(t / "five.bin", 0, 0, 3, 2, 1.0f, {1, 2, 3, 4, 5});
    Read five = read_real((t / "five.bin").string(), 2, 6, 1, 3, 2, 0);
    EXPECT_EQ(five.status, 1);
    // Six 4-byte floats make the announced 52 bytes, leaving 28 for the header. One float fewer
    // gives the 48 bytes actually present.
    EXPECT_EQ(five.out, "Fiald to read: " + (t / "five.bin").string() +
                            "\n  (truncated: the file holds 48 bytes, its header announces 3 x 2 cells in 52 bytes)"
                            "\n Error Code: 101\n");
    EXPECT_EQ(short_read.status, 1);
    EXPECT_EQ(short_read.out, "Fiald to read: " + (t / "g.bin").string() +
                                  "\n  (the header gives 3 x 2 cells of 1 from (0, 0), region 2 has 4 x 2 cells of 1 "
                                  "from (0, 0))\n Error Code: 101\n");

    // Trailing blanks are added to the name, yet the message names the file without them. The
    // reader drops them before it opens the file.
    Read missing = read_real((t / "none.bin").string() + "   ", 2, 6, 1, 3, 2, 0);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out,
              "Fiald to open: " + (t / "none.bin").string() + "\n  (No such file or directory)\n Error Code: 101\n");

    // Eight values under a 3 x 2 header: the surplus is ignored, the read succeeds, and cell 6
    // holds 6.
    testsupport::write_grid(t / "long.bin", 0, 0, 3, 2, 1.0f, {1, 2, 3, 4, 5, 6, 7, 8});
    Read extra = read_real((t / "long.bin").string(), 2, 6, 1, 3, 2, 0);
    EXPECT_EQ(extra.status, 0);
    EXPECT_EQ(extra.values[6], 6.0f);
}

TEST(Bin2d, SpongeBandRepeatsNearestInteriorCell) {
    TempDir t;
    testsupport::write_grid(t / "one.bin", 0, 0, 1, 1, 1.0f, {7.0f});
    // A 1 x 1 file in a 101 x 101 region 1 gives 50 band cells on each side of the one interior
    // cell. Every entry repeats 7.
    Read one = read_real((t / "one.bin").string(), 1, 101 * 101, 1, 101, 101, 1);
    ASSERT_EQ(one.status, 0);
    for (size_t k = 1; k < one.values.size(); ++k) ASSERT_EQ(one.values[k], 7.0f) << k;

    // 2 x 2 file: SW 1, SE 2, NW 3, NE 4 fill the four quadrants of 102 x 102.
    testsupport::write_grid(t / "four.bin", 0, 0, 2, 2, 1.0f, {1, 2, 3, 4});
    // In 102 x 102 cells, columns and rows 1..51 are the 50 band cells plus the file's first
    // column or row. The file's first row, holding values 1 and 2, ends up in the southern half.
    Read four = read_real((t / "four.bin").string(), 1, 102 * 102, 1, 102, 102, 1);
    ASSERT_EQ(four.status, 0);
    for (int j = 1; j <= 102; ++j)
        for (int i = 1; i <= 102; ++i) {
            const float want = j <= 51 ? (i <= 51 ? 1.0f : 2.0f) : (i <= 51 ? 3.0f : 4.0f);
            // Entries are row by row from the south, at (j - 1) * 102 + i.
            ASSERT_EQ(four.values[static_cast<size_t>((j - 1) * 102 + i)], want) << i << "," << j;
        }

    // Band off: region 1 reads like any other region.
    Read off = read_real((t / "four.bin").string(), 1, 4, 1, 2, 2, 0);
    EXPECT_EQ(off.values, (std::vector<float>{-1, 1, 2, 3, 4}));
}

TEST(Bin2d, TwoFaceGridInBandKeepsPairs) {
    TempDir t;
    // 2 x 1 cells: cell 1 (north 10, east 11), cell 2 (north 20, east 21).
    testsupport::write_grid_int(t / "ir.bin", 0, 0, 2, 1, 1.0f, {10, 11, 20, 21});
    std::ostringstream out;
    Solver s(out);
    s.common.is_valid_sponge = 1;
    set_region(s, 1, 2, 1);
    // 102 x 101 minus the 50-cell band on each side leaves the 2 x 1 cells of the file.
    const int inum = 102, jnum = 101, cnum = inum * jnum;
    // Two values per cell, so cell k's pair sits at 2k - 1 and 2k. Entry 0 is unused.
    std::vector<int32_t> ir(2 * static_cast<size_t>(cnum) + 1, -1);
    read_bin2d_int(s, 1, (t / "ir.bin").string(), cnum, 2, inum, jnum, ir.data(), "ir");
    for (int j = 1; j <= jnum; ++j)
        for (int i = 1; i <= inum; ++i) {
            const size_t k = static_cast<size_t>((j - 1) * inum + i);
            // Columns 1..51 repeat cell 1's pair, and the rest repeat cell 2's. The pair stays
            // together and in its order in the band.
            const int base = i <= 51 ? 10 : 20;
            ASSERT_EQ(ir[2 * k - 1], base) << i << "," << j;
            ASSERT_EQ(ir[2 * k], base + 1) << i << "," << j;
        }
}
