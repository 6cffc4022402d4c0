/*
 * Tests binary grid reading and writing against helpers that write the format independently. The
 * reader's open returns a status and fills a header with origin, counts and cell size. row_values
 * gives how many values one row holds, and read_row fills one row per call from the south,
 * returning false after the last row. The writer's output is compared byte for byte with a
 * reference file, and a table of headers checks which counts and file lengths open accepts or
 * refuses.
 */
#include "grid_binary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "test_support.h"

namespace {

using Status = tools::BinaryGridReader::Status;

TEST(BinaryGrid, ReadsWhatAnIndependentWriterWrote) {
    testsupport::TempDir dir;
    const auto path = dir / "g.bin";
    testsupport::write_grid(path, 1000.5, -2000.25, 3, 2, 12.5f, {1, 2, 3, 4, 5, 6});
    // The file is 28 header bytes, then 4 bytes for each of the 6 values.
    ASSERT_EQ(std::filesystem::file_size(path), 28u + 6 * 4);

    tools::BinaryGridReader in;
    ASSERT_EQ(in.open(path.string()), Status::Ok);
    EXPECT_EQ(in.header().x0, 1000.5);
    EXPECT_EQ(in.header().y0, -2000.25);
    EXPECT_EQ(in.header().nx, 3);
    EXPECT_EQ(in.header().ny, 2);
    EXPECT_EQ(in.header().cell, 12.5f);
    std::vector<float> row(in.row_values());
    ASSERT_TRUE(in.read_row(row.data()));
    EXPECT_EQ(row, (std::vector<float>{1, 2, 3}));  // southern row first
    ASSERT_TRUE(in.read_row(row.data()));
    EXPECT_EQ(row, (std::vector<float>{4, 5, 6}));
    // After ny = 2 rows, a third read fails.
    EXPECT_FALSE(in.read_row(row.data()));
}

TEST(BinaryGrid, WriterOutputIsByteForByteTheFormat) {
    testsupport::TempDir dir;
    testsupport::write_grid_int(dir / "ref.bin", 1.0, 2.0, 2, 1, 5.0f, {7, -8, 9, 10});
    tools::BinaryGridWriter out;
    // The header fields go in the order x0, y0, nx, ny, cell, the same order the reader reports
    // them.
    ASSERT_TRUE(out.open((dir / "ours.bin").string(), {1.0, 2.0, 2, 1, 5.0f}));
    const int32_t faces[] = {7, -8, 9, 10};  // two cells, north then east face
    ASSERT_TRUE(out.write(faces, 4));
    ASSERT_TRUE(out.close());
    EXPECT_EQ(testsupport::read_file(dir / "ours.bin"), testsupport::read_file(dir / "ref.bin"));

    tools::BinaryGridReader in;
    // The second argument is the number of values per cell: 2 faces times nx = 2 gives 4 values
    // per row.
    ASSERT_EQ(in.open((dir / "ours.bin").string(), 2), Status::Ok);
    std::vector<int32_t> row(in.row_values());
    ASSERT_EQ(row.size(), 4u);
    ASSERT_TRUE(in.read_row(row.data()));
    EXPECT_EQ(row, (std::vector<int32_t>{7, -8, 9, 10}));
}

TEST(BinaryGrid, UnusableHeadersAreRefused) {
    testsupport::TempDir dir;
    const auto p = dir / "g.bin";
    // Each case writes a header with these counts followed by the given number of floats. A file
    // with extra values still opens, one value short is Truncated, and a count of zero or less in
    // either direction is BadHeader. With huge counts, nx * ny is 4e18 values against the 4
    // present, and Truncated is expected, so the size check must not wrap round to a small number.
    struct Case {
        const char* what;
        int32_t nx, ny;
        std::size_t values;
        Status status;
    } cases[] = {
        {"exact", 3, 2, 6, Status::Ok},
        {"longer file", 3, 2, 7, Status::Ok},
        {"one value short", 3, 2, 5, Status::Truncated},
        {"zero columns", 0, 2, 0, Status::BadHeader},
        {"zero rows", 3, 0, 0, Status::BadHeader},
        {"negative rows", 3, -2, 6, Status::BadHeader},
        {"negative both", -3, -2, 6, Status::BadHeader},
        {"huge counts", 2000000000, 2000000000, 4, Status::Truncated},
    };
    // One path is rewritten for each case, and a fresh reader opens it.
    for (const Case& c : cases) {
        testsupport::write_grid(p, 0, 0, c.nx, c.ny, 1.0f, std::vector<float>(c.values, 1.0f));
        tools::BinaryGridReader in;
        EXPECT_EQ(in.open(p.string()), c.status) << c.what;
    }

    // 27 bytes is one short of the 28-byte header, which gives BadHeader rather than Truncated.
    testsupport::write_file(p, std::string(27, '\0'));  // shorter than the header
    tools::BinaryGridReader in;
    EXPECT_EQ(in.open(p.string()), Status::BadHeader);
    // The same reader is reused after a failed open; a missing file gives OpenFailed.
    EXPECT_EQ(in.open((dir / "missing.bin").string()), Status::OpenFailed);
}

}  // namespace
