/*
 * Tests a writer of text grids against exact expected file text. A shared helper opens a writer
 * with a chosen row ending, writes a header and cell values row by row, closes it and returns what
 * was written. The cases pin down several things: the header's two lines, the two-decimal cell
 * text with a space before each value, and the line breaks inside and between rows. They also
 * cover the continued-row mode with its construction table and three-decimal face pairs, and the
 * false result of opening an unwritable path.
 */
#include "grid_ascii.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

using RowEnd = tools::AsciiGridWriter::RowEnd;

// Writes an nx x ny grid whose cell (i, j) holds j * 100 + i.
std::string write_grid(RowEnd end, int nx, int ny, double x0, double y0, float dx) {
    // The file is read in the return expression, while this directory still exists.
    testsupport::TempDir dir;
    const auto path = (dir / "g.txt").string();
    tools::AsciiGridWriter out(end);
    EXPECT_TRUE(out.open(path));
    out.write_header(nx, ny, x0, y0, dx);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) out.put_value(static_cast<float>(j * 100 + i));
        out.end_row();
    }
    EXPECT_TRUE(out.close());
    return testsupport::read_file(path);
}

TEST(AsciiGridWriter, ThreeByTwoGrid) {
    // The header's second line is the origin, then the far corner at origin plus (n - 1) times dx:
    // x 1000 + 2 * 10 = 1020, y 2000 + 1 * 10 = 2010.
    EXPECT_EQ(write_grid(RowEnd::LineFeed, 3, 2, 1000.0, 2000.0, 10.0f),
              "  3 2\n"
              "  1000.00 2000.00 1020.00 2010.00\n"
              " 0.00 1.00 2.00\n"
              " 100.00 101.00 102.00\n");
}

TEST(AsciiGridWriter, TenCellsALineWithinARow) {
    std::string row25;
    // A row of 25 cells breaks after its 10th and 20th cells (indices 9 and 19); the row's own end
    // adds the last newline.
    for (int i = 0; i < 25; ++i) row25 += " " + std::to_string(i) + ".00" + (i == 9 || i == 19 ? "\n" : "");
    EXPECT_EQ(write_grid(RowEnd::LineFeed, 25, 1, 0.0, 0.0, 1.0f), "  25 1\n  0.00 0.00 24.00 0.00\n" + row25 + "\n");

    std::string row10;
    for (int i = 0; i < 10; ++i) row10 += " " + std::to_string(i) + ".00";
    // No empty line after the 10th cell: no more cells of that row follow.
    EXPECT_EQ(write_grid(RowEnd::LineFeed, 10, 2, 0.0, 0.0, 1.0f),
              "  10 2\n  0.00 0.00 9.00 1.00\n" + row10 + "\n" +
                  " 100.00 101.00 102.00 103.00 104.00 105.00 106.00 107.00 108.00 109.00\n");
}

TEST(AsciiGridWriter, EmptyGridHasOneEmptyLinePerRow) {
    // With no columns each row still ends, so two rows give two bare newlines; the far corner is 5
    // + (0 - 1) * 1 = 4 and 5 + 1 * 1 = 6.
    EXPECT_EQ(write_grid(RowEnd::LineFeed, 0, 2, 5.0, 5.0, 1.0f), "  0 2\n  5.00 5.00 4.00 6.00\n\n\n");
}

TEST(AsciiGridWriter, ContinuedRowsAndConstructionTable) {
    testsupport::TempDir dir;
    const auto path = (dir / "c.txt").string();
    // In Continue mode end_row adds nothing, so all face pairs run on one line and the file has no
    // final newline.
    tools::AsciiGridWriter out(RowEnd::Continue);
    ASSERT_TRUE(out.open(path));
    out.write_header(2, 2, 675.0, 675.0, 1350.0f);
    out.write_construction_table();
    // Each put_faces call writes one cell as two value-and-code pairs, values with three decimals,
    // so -1.49f prints as -1.490.
    out.put_faces(1.5f, 2, 0.0f, 0);
    out.put_faces(0.0f, 0, -1.49f, 2);
    out.end_row();
    out.put_faces(0.0f, 0, 0.0f, 0);
    out.put_faces(2.25f, 2, 2.25f, 2);
    out.end_row();
    ASSERT_TRUE(out.close());
    EXPECT_EQ(testsupport::read_file(path),
              "  2 2\n  675.00 675.00 2025.00 2025.00\n3\n0 NonConstruction\n1 Soil\n2 Concrete\n"
              " 1.500 2 0.000 0 0.000 0 -1.490 2 0.000 0 0.000 0 2.250 2 2.250 2");
}

TEST(AsciiGridWriter, FarCornerProductInSinglePrecision) {
    // 1000 * 1350.3f is 1350300.0488 exactly but 1350300.0 in single precision.
    testsupport::TempDir dir;
    const auto path = (dir / "h.txt").string();
    tools::AsciiGridWriter out(RowEnd::LineFeed);
    ASSERT_TRUE(out.open(path));
    out.write_header(1001, 1, 0.0, 0.5, 1350.3f);
    ASSERT_TRUE(out.close());
    // The far x is 0 + (1001 - 1) * 1350.3f, and it prints as 1350300.00 only if that product
    // stays in single precision.
    EXPECT_EQ(testsupport::read_file(path), "  1001 1\n  0.00 0.50 1350300.00 0.50\n");
}

TEST(AsciiGridWriter, UnwritablePathFails) {
    tools::AsciiGridWriter out(RowEnd::LineFeed);
    EXPECT_FALSE(out.open("/nonexistent/dir/g.txt"));
}

}  // namespace
