/*
 * Tests BinaryGridReader and BinaryGridWriter against files built by test helpers: a 28-byte
 * header with origin, column and row counts and cell size, followed by 4-byte values row by row.
 * The reader's open checks the header and, when the size is known, the file length against the
 * announced cells, with a count of values per cell as an optional second argument. read_row and
 * read_values then hand out values, answering Truncated when the data runs out and NonFinite when
 * FiniteOnly meets NaN or infinity. The writer's output is compared byte for byte with a
 * helper-written reference.
 */
#include "grid_binary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

using Status = formats::BinaryGridReader::Status;

TEST(BinaryGrid, ReadsWhatAnIndependentWriterWrote) {
    testsupport::TempDir dir;
    const auto path = dir / "g.bin";
    testsupport::write_grid(path, 1000.5, -2000.25, 3, 2, 12.5f, {1, 2, 3, 4, 5, 6});
    // 28 header bytes plus six 4-byte values make 52.
    ASSERT_EQ(std::filesystem::file_size(path), 28u + 6 * 4);

    formats::BinaryGridReader in;
    ASSERT_EQ(in.open(path.string()), Status::Ok);
    EXPECT_EQ(in.header().x0, 1000.5);
    EXPECT_EQ(in.header().y0, -2000.25);
    EXPECT_EQ(in.header().nx, 3);
    EXPECT_EQ(in.header().ny, 2);
    EXPECT_EQ(in.header().cell, 12.5f);
    // row_values is the column count times the values per cell, here 3 * 1 = 3.
    std::vector<float> row(in.row_values());
    ASSERT_EQ(in.read_row(row.data()), Status::Ok);
    EXPECT_EQ(row, (std::vector<float>{1, 2, 3}));  // southern row first
    ASSERT_EQ(in.read_row(row.data()), Status::Ok);
    EXPECT_EQ(row, (std::vector<float>{4, 5, 6}));
    // Only two rows exist, so a third read reports Truncated.
    EXPECT_EQ(in.read_row(row.data()), Status::Truncated);
}

TEST(BinaryGrid, WriterOutputIsByteForByteTheFormat) {
    testsupport::TempDir dir;
    testsupport::write_grid_int(dir / "ref.bin", 1.0, 2.0, 2, 1, 5.0f, {7, -8, 9, 10});
    formats::BinaryGridWriter out;
    // The header fields in braces are x0, y0, nx, ny and the cell size.
    ASSERT_TRUE(out.open((dir / "ours.bin").string(), {1.0, 2.0, 2, 1, 5.0f}));
    const int32_t faces[] = {7, -8, 9, 10};  // two cells, north then east face
    ASSERT_TRUE(out.write(faces, 4));
    ASSERT_TRUE(out.close());
    EXPECT_EQ(testsupport::read_file(dir / "ours.bin"), testsupport::read_file(dir / "ref.bin"));

    formats::BinaryGridReader in;
    // With 2 values per cell, a row of two cells holds 2 * 2 = 4 values.
    ASSERT_EQ(in.open((dir / "ours.bin").string(), 2), Status::Ok);
    std::vector<int32_t> row(in.row_values());
    ASSERT_EQ(row.size(), 4u);
    ASSERT_EQ(in.read_row(row.data()), Status::Ok);
    EXPECT_EQ(row, (std::vector<int32_t>{7, -8, 9, 10}));
}

TEST(BinaryGrid, UnusableHeadersAreRefused) {
    testsupport::TempDir dir;
    const auto p = dir / "g.bin";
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
    // Values beyond the announced cells are accepted, as "longer file" shows. Zero or negative
    // counts are BadHeader, while positive counts whose cells far exceed the file, as in "huge
    // counts", give Truncated.
    for (const Case& c : cases) {
        testsupport::write_grid(p, 0, 0, c.nx, c.ny, 1.0f, std::vector<float>(c.values, 1.0f));
        formats::BinaryGridReader in;
        EXPECT_EQ(in.open(p.string()), c.status) << c.what;
    }

    // 27 bytes is one short of the 28-byte header.
    testsupport::write_file(p, std::string(27, '\0'));  // shorter than the header
    formats::BinaryGridReader in;
    EXPECT_EQ(in.open(p.string()), Status::BadHeader);
    // The same reader object is opened again; a missing file is an open failure.
    EXPECT_EQ(in.open((dir / "missing.bin").string()), Status::OpenFailed);
}

TEST(BinaryGrid, FiniteOnlyRefusesNaNAndInfinityAndNothingElse) {
    testsupport::TempDir dir;
    const auto p = (dir / "g.bin").string();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The largest finite float and a negative denormal must pass the finite check.
    const float big = std::numeric_limits<float>::max(), tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        float value;
        Status any, finite;
    } cases[] = {
        {1.0f, Status::Ok, Status::Ok},       {-9999.0f, Status::Ok, Status::Ok},
        {big, Status::Ok, Status::Ok},        {-tiny, Status::Ok, Status::Ok},
        {nan, Status::Ok, Status::NonFinite}, {-nan, Status::Ok, Status::NonFinite},
        {inf, Status::Ok, Status::NonFinite}, {-inf, Status::Ok, Status::NonFinite},
    };
    for (const Case& c : cases) {
        // The odd value in the second row's last cell.
        testsupport::write_grid(p, 0, 0, 2, 2, 1.0f, {1, 2, 3, c.value});
        for (auto [values, want] :
             {std::pair{formats::GridValues::Any, c.any}, std::pair{formats::GridValues::FiniteOnly, c.finite}}) {
            formats::BinaryGridReader in;
            // open succeeds in every case because the values are checked only when their row is
            // read.
            ASSERT_EQ(in.open(p, 1, values), Status::Ok);
            std::vector<float> row(2);
            ASSERT_EQ(in.read_row(row.data()), Status::Ok);
            // The odd value sits in the second row, so only the second read_row meets it.
            EXPECT_EQ(in.read_row(row.data()), want) << c.value;
        }
    }
    // The header's origin and cell size place every value: whatever values a
    // reader takes, a header that cannot place them is refused.
    const double dnan = std::numeric_limits<double>::quiet_NaN(), dinf = std::numeric_limits<double>::infinity();
    // Header checks do not depend on GridValues: an origin or cell size that is NaN or infinite
    // gives NonFinite, and a zero or negative cell size, even the negative denormal, gives
    // BadHeader.
    struct Header {
        double x0, y0;
        float cell;
        Status any, finite;
    } headers[] = {
        {-1e7, 4e6, 0.5f, Status::Ok, Status::Ok},
        {dnan, 0, 1.0f, Status::NonFinite, Status::NonFinite},
        {0, -dinf, 1.0f, Status::NonFinite, Status::NonFinite},
        {0, 0, inf, Status::NonFinite, Status::NonFinite},
        {0, 0, nan, Status::NonFinite, Status::NonFinite},
        {0, 0, 0.0f, Status::BadHeader, Status::BadHeader},
        {0, 0, -tiny, Status::BadHeader, Status::BadHeader},
    };
    for (const Header& h : headers) {
        testsupport::write_grid(p, h.x0, h.y0, 1, 1, h.cell, {1});
        formats::BinaryGridReader in;
        EXPECT_EQ(in.open(p, 1, formats::GridValues::Any), h.any) << h.x0 << ' ' << h.y0 << ' ' << h.cell;
        EXPECT_EQ(in.open(p, 1, formats::GridValues::FiniteOnly), h.finite) << h.x0 << ' ' << h.y0 << ' ' << h.cell;
    }
    // Integer grids (the wave-breaker map) have no such values.
    testsupport::write_grid_int(p, 0, 0, 1, 1, 1.0f, {0x7fc00000, -1});
    formats::BinaryGridReader in;
    // Under FiniteOnly the int32 values of this two-value cell are read with no finite check;
    // read_values counts values, so 2 fills one cell.
    ASSERT_EQ(in.open(p, 2, formats::GridValues::FiniteOnly), Status::Ok);
    int32_t faces[2];
    EXPECT_EQ(in.read_values(faces, 2), Status::Ok);
}

TEST(BinaryGrid, DirectoryIsAnOpenFailure) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir / "grid.bin");
    formats::BinaryGridReader in;
    // A directory named like a grid fails at open, for the reader and for the writer alike.
    EXPECT_EQ(in.open((dir / "grid.bin").string()), Status::OpenFailed);
    formats::BinaryGridWriter out;
    EXPECT_FALSE(out.open((dir / "grid.bin").string(), {0.0, 0.0, 1, 1, 1.0f}));
}

TEST(BinaryGrid, PipeOfUnknownSizeIsCheckedAsItIsRead) {
    testsupport::TempDir dir;
    // The file holds two of the three announced rows.
    testsupport::write_grid(dir / "g.bin", 0, 0, 2, 3, 1.0f, {1, 2, 3, 4});  // two of three rows
    // A named pipe has no size: the header is taken, the short rows are found.
    formats::BinaryGridReader in;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Refused unless the reader takes pipes, without waiting for a writer.
    EXPECT_EQ(in.open(fifo.string()), Status::OpenFailed);
    EXPECT_EQ(in.cause(), "not a regular file (a pipe)");
    std::FILE* writer = popen(("cat " + (dir / "g.bin").string() + " > " + fifo.string()).c_str(), "r");
    ASSERT_NE(writer, nullptr);
    // cat has been started as a writer beforehand, so opening the pipe does not wait. A pipe has
    // no size: file_bytes is -1, and the missing row turns up as Truncated at the third read
    // instead of at open.
    ASSERT_EQ(in.open(fifo.string(), 1, formats::GridValues::Any, formats::Pipes::Accepted), Status::Ok);
    EXPECT_EQ(in.file_bytes(), -1);
    std::vector<float> row(2);
    EXPECT_EQ(in.read_row(row.data()), Status::Ok);
    EXPECT_EQ(in.read_row(row.data()), Status::Ok);
    EXPECT_EQ(in.read_row(row.data()), Status::Truncated);
    in.close();
    // pclose waits for the cat process to end.
    pclose(writer);
}

}  // namespace
