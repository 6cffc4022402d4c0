// Reading 2D Binary grids into region arrays, with and without the sponge band.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "console/error.h"
#include "input/bin2d.h"
#include "state/solver.h"
#include "test_support.h"

using namespace surge;
using testsupport::TempDir;

namespace {

// Outcome of one real-grid read: the exit status caught from a stop, the text the solver wrote,
// and the array it filled.
struct Read {
    int status = 0;  // 0: read; else the exit status of the stop
    // Everything the solver printed to its stream, including error reports.
    std::string out;
    std::vector<float> values;  // 1-based: entry 0 unused
};

// Builds a fresh solver that writes into a string stream and sets its sponge flag, then runs
// read_bin2d_real on a sentinel-filled array. A SolverExit becomes the status, so a failing read
// returns normally with its message in out.
Read read_real(const std::string& file, int region, int cnum, int nval, int inum, int jnum, int sponge) {
    std::ostringstream out;
    Solver s(out);
    s.common.is_valid_sponge = sponge;
    Read r;
    // nval * cnum + 1 entries, all -1, so any entry the reader skips stays visible. For example,
    // cnum 6 and nval 1 give 7 entries, and entry 0 stays -1 in every expected vector.
    r.values.assign(static_cast<size_t>(nval) * cnum + 1, -1.0f);
    try {
        read_bin2d_real(s, region, file, cnum, nval, inum, jnum, cnum, r.values.data(), "tpg");
    } catch (const SolverExit& e) {
        r.status = e.status;
    }
    r.out = out.str();
    return r;
}

}  // namespace

TEST(Bin2d, ValuesInFileOrderWhateverTheHeader) {
    TempDir t;
    // The header says 9 x 9 at another origin; the region's size decides.
    testsupport::write_grid(t / "g.bin", -5.0, 7.0, 9, 9, 3.0f, {1, 2, 3, 4, 5, 6});
    // Region 2 with the sponge flag on: the band only touches region 1, so the region's 3 x 2 = 6
    // cells take the first six file values in order.
    Read r = read_real((t / "g.bin").string(), 2, 6, 1, 3, 2, 1);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.values, (std::vector<float>{-1, 1, 2, 3, 4, 5, 6}));
}

TEST(Bin2d, ShortFileMissingFileAndExtraBytes) {
    TempDir t;
    testsupport::write_grid(t / "g.bin", 0, 0, 3, 2, 1.0f, {1, 2, 3, 4, 5, 6});
    // The region asks for 4 x 2 = 8 cells but the file holds 6 values, so the read stops with
    // status 1 and error code 101.
    Read short_read = read_real((t / "g.bin").string(), 2, 8, 1, 4, 2, 0);
    EXPECT_EQ(short_read.status, 1);
    EXPECT_EQ(short_read.out, "Fiald to read: " + (t / "g.bin").string() + "\n Error Code: 101\n");

    // Trailing spaces are added to the path, but the expected message shows it without them, so
    // the name is trimmed before it is reported.
    Read missing = read_real((t / "none.bin").string() + "   ", 2, 6, 1, 3, 2, 0);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "Fiald to open: " + (t / "none.bin").string() + "\n Error Code: 101\n");

    testsupport::write_grid(t / "long.bin", 0, 0, 3, 2, 1.0f, {1, 2, 3, 4, 5, 6, 7, 8});
    // The file holds 8 values and the region takes 6: the surplus is ignored without an error, and
    // entry 6 is the sixth value.
    Read extra = read_real((t / "long.bin").string(), 2, 6, 1, 3, 2, 0);
    EXPECT_EQ(extra.status, 0);
    EXPECT_EQ(extra.values[6], 6.0f);
}

TEST(Bin2d, SpongeBandRepeatsNearestInteriorCell) {
    TempDir t;
    testsupport::write_grid(t / "one.bin", 0, 0, 1, 1, 1.0f, {7.0f});
    // A single file cell spread over a 101 x 101 region 1 with the band on: every entry, 1 through
    // 10201, becomes 7.
    Read one = read_real((t / "one.bin").string(), 1, 101 * 101, 1, 101, 101, 1);
    ASSERT_EQ(one.status, 0);
    for (size_t k = 1; k < one.values.size(); ++k) ASSERT_EQ(one.values[k], 7.0f) << k;

    // 2 x 2 file: SW 1, SE 2, NW 3, NE 4 fill the four quadrants of 102 x 102.
    testsupport::write_grid(t / "four.bin", 0, 0, 2, 2, 1.0f, {1, 2, 3, 4});
    Read four = read_real((t / "four.bin").string(), 1, 102 * 102, 1, 102, 102, 1);
    ASSERT_EQ(four.status, 0);
    for (int j = 1; j <= 102; ++j)
        for (int i = 1; i <= 102; ++i) {
            // The file cell a region cell should repeat: columns and rows 1..51 map to the first
            // file column and row, 52..102 to the second. For example, (52, 51) wants 2, the SE
            // value.
            const float want = j <= 51 ? (i <= 51 ? 1.0f : 2.0f) : (i <= 51 ? 3.0f : 4.0f);
            // Entry (j - 1) * 102 + i: 1-based, with i running fastest.
            ASSERT_EQ(four.values[static_cast<size_t>((j - 1) * 102 + i)], want) << i << "," << j;
        }

    // Band off: region 1 reads like any other region.
    Read off = read_real((t / "four.bin").string(), 1, 4, 1, 2, 2, 0);
    // With the band off, a 2 x 2 region 1 takes the four values in file order.
    EXPECT_EQ(off.values, (std::vector<float>{-1, 1, 2, 3, 4}));
}

TEST(Bin2d, TwoFaceGridInBandKeepsPairs) {
    TempDir t;
    // 2 x 1 cells: cell 1 (north 10, east 11), cell 2 (north 20, east 21).
    testsupport::write_grid_int(t / "ir.bin", 0, 0, 2, 1, 1.0f, {10, 11, 20, 21});
    std::ostringstream out;
    Solver s(out);
    s.common.is_valid_sponge = 1;
    // 102 columns split into halves from the two file cells, while all 101 rows repeat the file's
    // single row.
    const int inum = 102, jnum = 101, cnum = inum * jnum;
    std::vector<int32_t> ir(2 * static_cast<size_t>(cnum) + 1, -1);
    // nval 2: each cell holds a pair, so cell k's values sit at entries 2k - 1 and 2k.
    read_bin2d_int(s, 1, (t / "ir.bin").string(), cnum, 2, inum, jnum, ir.data(), "ir");
    for (int j = 1; j <= jnum; ++j)
        for (int i = 1; i <= inum; ++i) {
            const size_t k = static_cast<size_t>((j - 1) * inum + i);
            const int base = i <= 51 ? 10 : 20;
            // For example, i = 52 and j = 1 give k = 52, so entries 103 and 104 must hold 20 and
            // 21.
            ASSERT_EQ(ir[2 * k - 1], base) << i << "," << j;
            ASSERT_EQ(ir[2 * k], base + 1) << i << "," << j;
        }
}
