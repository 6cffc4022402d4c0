/*
 * Tests the ASCII grid writer and reader by their exact text. Write tests drive an AsciiGridWriter
 * in the order open, write_header, an optional construction table, the cells with end_row after
 * each row, then close, and compare the whole file with the expected text. Read tests put given
 * text in a temporary file, run read_ascii_grid and collect each value token through its callback,
 * together with the token's position within its text line. Together they fix the header layout,
 * the wrapping of ten cells a line, the row ends, the comment lines and the reader options.
 */
#include "grid_ascii.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using RowEnd = formats::AsciiGridWriter::RowEnd;

// Writes an nx x ny grid whose cell (i, j) holds j * 100 + i.
std::string write_grid(RowEnd end, int nx, int ny, double x0, double y0, float dx) {
    // The file is read back into a string before the function returns, so callers compare text
    // rather than a path.
    testsupport::TempDir dir;
    const auto path = (dir / "g.txt").string();
    formats::AsciiGridWriter out(end);
    EXPECT_TRUE(out.open(path));
    out.write_header(nx, ny, x0, y0, dx);
    for (int j = 0; j < ny; ++j) {
        // Cell (i, j) holds j * 100 + i, so each printed number names its own cell: cell (2, 1)
        // prints as 102.00, and row j = 0 comes out first.
        for (int i = 0; i < nx; ++i) out.put_value(static_cast<float>(j * 100 + i));
        out.end_row();
    }
    EXPECT_TRUE(out.close());
    return testsupport::read_file(path);
}

TEST(AsciiGridWriter, ThreeByTwoGrid) {
    // The first line holds nx and ny. The second holds x0 and y0, then the far cell's x0 + (nx -
    // 1) * dx = 1000 + 2 * 10 = 1020 and y0 + (ny - 1) * dx = 2000 + 1 * 10 = 2010.
    EXPECT_EQ(write_grid(RowEnd::LineFeed, 3, 2, 1000.0, 2000.0, 10.0f),
              "  3 2\n"
              "  1000.00 2000.00 1020.00 2010.00\n"
              " 0.00 1.00 2.00\n"
              " 100.00 101.00 102.00\n");
}

TEST(AsciiGridWriter, TenCellsALineWithinARow) {
    std::string row25;
    // The expected row has a line break after cells 9 and 19, so each line holds at most ten
    // cells; the row's own line end is appended after cell 24 on the next line.
    for (int i = 0; i < 25; ++i) row25 += " " + std::to_string(i) + ".00" + (i == 9 || i == 19 ? "\n" : "");
    // The far corner is 0 + 24 * 1 = 24 along x, and 0 along y because ny is 1.
    EXPECT_EQ(write_grid(RowEnd::LineFeed, 25, 1, 0.0, 0.0, 1.0f), "  25 1\n  0.00 0.00 24.00 0.00\n" + row25 + "\n");

    std::string row10;
    for (int i = 0; i < 10; ++i) row10 += " " + std::to_string(i) + ".00";
    // No empty line after the 10th cell: no more cells of that row follow.
    EXPECT_EQ(write_grid(RowEnd::LineFeed, 10, 2, 0.0, 0.0, 1.0f),
              "  10 2\n  0.00 0.00 9.00 1.00\n" + row10 + "\n" +
                  " 100.00 101.00 102.00 103.00 104.00 105.00 106.00 107.00 108.00 109.00\n");
}

TEST(AsciiGridWriter, EmptyGridHasOneEmptyLinePerRow) {
    // With nx = 0 the far x is 5 + (0 - 1) * 1 = 4, below x0. Each of the two rows still ends with
    // a line feed, which gives two empty lines.
    EXPECT_EQ(write_grid(RowEnd::LineFeed, 0, 2, 5.0, 5.0, 1.0f), "  0 2\n  5.00 5.00 4.00 6.00\n\n\n");
}

TEST(AsciiGridWriter, ContinuedRowsAndConstructionTable) {
    testsupport::TempDir dir;
    const auto path = (dir / "c.txt").string();
    // With RowEnd::Continue no row ends the line, so all four cells run on one line and the file
    // ends without a line feed. The table line after the header is the count 3 and then its three
    // entries.
    formats::AsciiGridWriter out(RowEnd::Continue);
    ASSERT_TRUE(out.open(path));
    out.write_header(2, 2, 675.0, 675.0, 1350.0f);
    out.write_construction_table();
    out.put_faces(1.5f, 2, 0.0f, 0);
    // Each put_faces writes two pairs, a value with three decimals and an integer, so -1.49f
    // prints as -1.490.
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
    formats::AsciiGridWriter out(RowEnd::LineFeed);
    ASSERT_TRUE(out.open(path));
    // The far x is 1000 * 1350.3f. The expected 1350300.00, and not 1350300.05, shows that the
    // product is formed in single precision.
    out.write_header(1001, 1, 0.0, 0.5, 1350.3f);
    ASSERT_TRUE(out.close());
    EXPECT_EQ(testsupport::read_file(path), "  1001 1\n  0.00 0.50 1350300.00 0.50\n");
}

TEST(AsciiGridWriter, UnwritablePathFails) {
    formats::AsciiGridWriter out(RowEnd::LineFeed);
    // open returns false when the parent directory does not exist.
    EXPECT_FALSE(out.open("/nonexistent/dir/g.txt"));
}

}  // namespace

namespace {

struct Read {
    formats::AsciiGridStatus status;
    formats::AsciiGridText text;
    // The column is the token's index within its text line, not within the grid row: it starts
    // again at 0 on each line.
    std::vector<std::string> values;  // "column:token"
};

Read read_text(const std::string& content, const formats::AsciiGridOptions& options) {
    testsupport::TempDir dir;
    testsupport::write_file(dir / "g.txt", content);
    Read r;
    // Each token keeps a trailing line end when it ends its line, as "2\n" and "6\n" show.
    r.status = formats::read_ascii_grid((dir / "g.txt").string(), options, r.text, [&](const char* t, std::size_t c) {
        r.values.push_back(std::to_string(c) + ":" + t);
    });
    return r;
}

TEST(AsciiGridReader, HeaderLinesCommentsAndValuesRunningAcrossLines) {
    // Lines starting with '#' are skipped both before the header and between its two lines.
    // data_lines counts the four lines that are not comments, the header lines included, and the
    // values of one grid may run across text lines.
    const Read r = read_text("# made by hand\n  3 2\n# corner\n  0.0 0.0 20.0 10.0\n 1 2\n3 4 5\t6\n", {});
    ASSERT_EQ(r.status, formats::AsciiGridStatus::Ok);
    EXPECT_EQ(r.text.line1, (std::vector<std::string>{"3", "2\n"}));
    EXPECT_EQ(r.text.line2.size(), 4u);
    EXPECT_EQ(r.text.data_lines, 4);
    EXPECT_EQ(r.values, (std::vector<std::string>{"0:1", "1:2\n", "0:3", "1:4", "2:5", "3:6\n"}));
}

TEST(AsciiGridReader, OptionsOfThePrograms) {
    formats::AsciiGridOptions minus;
    minus.split_at_minus = true;
    // "12.5-3.0" holds two values when a minus starts a number.
    EXPECT_EQ(read_text("1 2\n0 0 0 0\n12.5-3.0\n", minus).values, (std::vector<std::string>{"0:12.5", "1:-3.0\n"}));
    // Without split_at_minus the whole "12.5-3.0" stays a single token.
    EXPECT_EQ(read_text("1 2\n0 0 0 0\n12.5-3.0\n", {}).values, (std::vector<std::string>{"0:12.5-3.0\n"}));

    formats::AsciiGridOptions table;
    table.construction_table = true;
    // With construction_table the line after the corner holds a count, kept in line3, and that
    // many table lines are passed over; the values start at "1.5".
    const Read t = read_text("1 1\n0 0 0 0\n2\n0 None\n1 Soil\n1.5 1 2.5 0\n", table);
    EXPECT_EQ(t.text.line3, (std::vector<std::string>{"2\n"}));
    EXPECT_EQ(t.values, (std::vector<std::string>{"0:1.5", "1:1", "2:2.5", "3:0\n"}));

    formats::AsciiGridOptions pieces;
    // "11 22 33\n" comes in as the pieces "11 22" and " 33\n", so 33 is column 0 of its own piece.
    // The two header lines and the two pieces make data_lines 4.
    pieces.line_buffer = 6;  // pieces of five characters
    const Read p = read_text("1 2\n0 0\n11 22 33\n", pieces);
    EXPECT_EQ(p.text.data_lines, 4);
    EXPECT_EQ(p.values, (std::vector<std::string>{"0:11", "1:22", "0:33\n"}));
}

TEST(AsciiGridReader, FiniteOnlyRefusesNaNAndInfinityTokens) {
    formats::AsciiGridOptions finite;
    finite.values = formats::GridValues::FiniteOnly;
    struct Case {
        const char* value;
        formats::AsciiGridStatus status;
    } cases[] = {
        {"1.5", formats::AsciiGridStatus::Ok},          {"-9999", formats::AsciiGridStatus::Ok},
        {"1e38", formats::AsciiGridStatus::Ok},         {"abc", formats::AsciiGridStatus::Ok},  // reads as 0
        {"nan", formats::AsciiGridStatus::NonFinite},   {"-NaN", formats::AsciiGridStatus::NonFinite},
        {"inf", formats::AsciiGridStatus::NonFinite},   {"-Infinity", formats::AsciiGridStatus::NonFinite},
        {"1e999", formats::AsciiGridStatus::NonFinite},
    };
    for (const Case& c : cases) {
        // A 2 x 1 grid whose values are "0" and the value under test.
        const std::string text = std::string("2 1\n0 0 1 0\n0 ") + c.value + "\n";
        // FiniteOnly refuses the spellings of NaN and infinity and the overflowing 1e999, but not
        // "abc"; without the option every case reads Ok.
        EXPECT_EQ(read_text(text, finite).status, c.status) << c.value;
        EXPECT_EQ(read_text(text, {}).status, formats::AsciiGridStatus::Ok) << c.value;
    }
}

TEST(AsciiGridReader, MissingFileAndDirectoryAreOpenFailures) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    formats::AsciiGridText text;
    // A missing path and a directory both give OpenFailed, not a read failure.
    for (const auto& p : {dir / "none.txt", dir / "sub"})
        EXPECT_EQ(formats::read_ascii_grid(p.string(), {}, text, [](const char*, std::size_t) {}),
                  formats::AsciiGridStatus::OpenFailed)
            << p;
}

}  // namespace
