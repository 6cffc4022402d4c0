// What no reader may take for a file that ended: an input that is not a
// regular file (a directory, a device that never ends, a pipe without a
// writer), a read that fails, a line without end. Each reader refuses it as
// the open or the read failure of that file, with the cause.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file.h"
#include "grid_ascii.h"
#include "grid_binary.h"
#include "test_support.h"
#include "text_input.h"
#include "time_window_list.h"

namespace {

namespace fs = std::filesystem;

// How a reader met an input: whether it opened it, whether it then failed
// before the end, and the cause it gave.
struct Outcome {
    bool opened = false;
    bool failed = false;
    std::string cause;
};

Outcome line_reader(const std::string& path) {
    formats::LineReader in(formats::kWholeLine);
    Outcome o;
    o.opened = in.open(path);
    std::string line;
    while (in.next(line)) {
    }
    o.failed = in.failed();
    o.cause = in.cause();
    return o;
}

Outcome ascii_grid(const std::string& path) {
    formats::AsciiGridText text;
    const auto status = formats::read_ascii_grid(path, {}, text, [](const char*, std::size_t) {});
    return {status != formats::AsciiGridStatus::OpenFailed, status == formats::AsciiGridStatus::ReadFailed, text.cause};
}

Outcome window_list(const std::string& path) {
    std::vector<std::string> lines;
    std::string cause;
    const auto status = formats::read_window_list(path, lines, cause);
    return {status != formats::WindowListStatus::OpenFailed, status == formats::WindowListStatus::ReadFailed, cause};
}

Outcome binary_grid(const std::string& path) {
    formats::BinaryGridReader in;
    const auto status = in.open(path);
    return {status != formats::BinaryGridReader::Status::OpenFailed,
            status == formats::BinaryGridReader::Status::ReadFailed, in.cause()};
}

struct Reader {
    const char* name;
    std::function<Outcome(const std::string&)> read;
    bool lines;  // meets the over-long line itself (the others read through LineReader or read no lines)
};

// A file whose second line is one character longer than any reader takes:
// a sparse file, its line made of NUL characters (no line end among them).
const std::string& over_long_file() {
    static testsupport::TempDir dir;
    static const std::string path = [] {
        const std::string p = (dir / "long.txt").string();
        testsupport::write_file(p, "1 2\n");
        fs::resize_file(p, 4 + formats::kMaxLineLength + 1);
        return p;
    }();
    return path;
}

TEST(BrokenInput, EveryReaderRefusesWhatIsNotAReadableRegularFile) {
    testsupport::TempDir dir;
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const Reader readers[] = {
        {"LineReader", line_reader, true},
        {"read_ascii_grid", ascii_grid, false},
        {"read_window_list", window_list, false},
        {"BinaryGridReader", binary_grid, false},
    };
    struct Case {
        const char* what;
        std::string path;
        bool opened, failed;
        std::string cause;  // for a binary reader of the over-long line: not applicable
    } cases[] = {
        {"missing file", (dir / "none").string(), false, false, "No such file or directory"},
        {"directory", (dir / "folder").string(), false, false, "not a regular file (a directory)"},
        {"endless device", "/dev/zero", false, false, "not a regular file (a character device)"},
        // Opening it for reading would wait for a writer that never comes.
        {"pipe without a writer", (dir / "fifo").string(), false, false, "not a regular file (a pipe)"},
        // A regular file whose every read fails with EIO.
        {"read error", "/proc/self/mem", true, true, "read error"},
        {"line without end", over_long_file(), true, true, "line 2 is longer than 16777216 characters"},
    };
    for (const Reader& r : readers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.name) + ": " + c.what);
            if (!r.lines && c.path == over_long_file()) continue;
            const Outcome o = r.read(c.path);
            EXPECT_EQ(o.opened, c.opened);
            EXPECT_EQ(o.failed, c.failed);
            if (c.what == std::string("read error")) {
                const bool binary = r.name == std::string("BinaryGridReader");
                const std::string want =
                    binary ? "read error: Input/output error" : "read error at line 1: Input/output error";
                EXPECT_EQ(o.cause, want);
            } else {
                EXPECT_EQ(o.cause, c.cause);
            }
        }
    }
}

// A read error in the middle of a file is no end of it: the lines before it
// are read, then the reader reports the failure with the line it stopped at.
TEST(BrokenInput, LinesBeforeAnOverLongLineAreReadThenTheFailureIsReported) {
    formats::LineReader in(formats::kWholeLine);
    ASSERT_TRUE(in.open(over_long_file()));
    std::string line;
    ASSERT_TRUE(in.next(line));
    EXPECT_EQ(line, "1 2\n");
    EXPECT_FALSE(in.next(line));
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(line, "");
    // Cut into pieces, the line is still one line of the file.
    formats::LineReader pieces(formats::kGridLineBuffer);
    ASSERT_TRUE(pieces.open(over_long_file()));
    std::size_t read = 0;
    while (pieces.next(line)) read += line.size();
    EXPECT_TRUE(pieces.failed());
    EXPECT_EQ(pieces.cause(), "line 2 is longer than 16777216 characters");
    EXPECT_LE(read, 4 + formats::kMaxLineLength);
}

// A line of exactly the longest length is taken.
TEST(BrokenInput, LineOfTheLongestLengthIsRead) {
    testsupport::TempDir dir;
    testsupport::write_file(dir / "edge.txt", "");
    fs::resize_file(dir / "edge.txt", formats::kMaxLineLength);
    formats::LineReader in(formats::kWholeLine);
    ASSERT_TRUE(in.open((dir / "edge.txt").string()));
    std::string line;
    ASSERT_TRUE(in.next(line));
    EXPECT_EQ(line.size(), formats::kMaxLineLength);
    EXPECT_FALSE(in.next(line));
    EXPECT_FALSE(in.failed());
}

// Truncated and unusable grids: each status with the cause a report shows.
TEST(BrokenInput, BinaryGridCausesNameWhatIsWrong) {
    testsupport::TempDir dir;
    const auto p = (dir / "g.bin").string();
    using Status = formats::BinaryGridReader::Status;
    struct Case {
        const char* what;
        std::function<void()> write;
        Status open;
        std::string cause;
    } cases[] = {
        {"short header", [&] { testsupport::write_file(p, std::string(27, '\0')); }, Status::BadHeader,
         "shorter than the 28-byte header"},
        {"no rows", [&] { testsupport::write_grid(p, 0, 0, 3, 0, 1.0f, {}); }, Status::BadHeader,
         "the header announces 3 columns and 0 rows"},
        {"zero cell size", [&] { testsupport::write_grid(p, 0, 0, 1, 1, 0.0f, {1}); }, Status::BadHeader,
         "the header's cell size 0 is not positive"},
        {"negative cell size", [&] { testsupport::write_grid(p, 0, 0, 1, 1, -5.0f, {1}); }, Status::BadHeader,
         "the header's cell size -5 is not positive"},
        {"NaN origin", [&] { testsupport::write_grid(p, std::nan(""), 2, 1, 1, 1.0f, {1}); }, Status::NonFinite,
         "the header's origin (nan, 2) or cell size 1 is not a finite number"},
        {"one value short",
         [&] {
             testsupport::write_grid(p, 0, 0, 3, 2, 1.0f, {1, 2, 3, 4, 5});
         },
         Status::Truncated, "truncated: the file holds 48 bytes, its header announces 3 x 2 cells in 52 bytes"},
        // Extents beyond the largest single-precision number (3.4028e38):
        // the edges are origin - cell / 2 and that plus count x cell.
        {"cell size of 3e38",
         [&] { testsupport::write_grid(p, 56725, -125975, 4, 3, 3e38f, std::vector<float>(12, 1.0f)); },
         Status::BadHeader, "the header's extent along x, from -1.5e+38 to 1.05e+39, does not fit single precision"},
        {"origin of 1e39", [&] { testsupport::write_grid(p, 1e39, 0, 1, 1, 1.0f, {1}); }, Status::BadHeader,
         "the header's extent along x, from 1e+39 to 1e+39, does not fit single precision"},
        {"west edge alone beyond", [&] { testsupport::write_grid(p, -3.4e38, 0, 1, 1, 1e37f, {1}); }, Status::BadHeader,
         "the header's extent along x, from -3.45e+38 to -3.35e+38, does not fit single precision"},
        {"east edge alone beyond", [&] { testsupport::write_grid(p, 3.38e38, 0, 1, 1, 1e37f, {1}); }, Status::BadHeader,
         "the header's extent along x, from 3.33e+38 to 3.43e+38, does not fit single precision"},
        {"span alone beyond, along y",
         [&] {
             testsupport::write_grid(p, 0, -1.9e38, 1, 4, 1e38f, {1, 2, 3, 4});
         },
         Status::BadHeader, "the header's extent along y, from -2.4e+38 to 1.6e+38, does not fit single precision"},
        {"extent of 3e38 that fits",
         [&] {
             testsupport::write_grid(p, 0, 0, 3, 1, 1e38f, {1, 2, 3});
         },
         Status::Ok, ""},
    };
    for (const Case& c : cases) {
        c.write();
        formats::BinaryGridReader in;
        EXPECT_EQ(in.open(p), c.open) << c.what;
        EXPECT_EQ(in.cause(), c.cause) << c.what;
    }
    // Two values a cell, and a finite-only read meeting a NaN in cell (2, 1).
    testsupport::write_grid(p, 0, 0, 2, 1, 1.0f, {1, 2, 3});
    formats::BinaryGridReader faces;
    EXPECT_EQ(faces.open(p, 2), Status::Truncated);
    EXPECT_EQ(faces.cause(),
              "truncated: the file holds 40 bytes, its header announces 2 x 1 cells of 2 values in 44 bytes");
    testsupport::write_grid(p, 0, 0, 2, 2, 1.0f, {1, std::nanf(""), 3, 4});
    formats::BinaryGridReader finite;
    ASSERT_EQ(finite.open(p, 1, formats::GridValues::FiniteOnly), Status::Ok);
    float values[4];
    EXPECT_EQ(finite.read_values(values, 1), Status::Ok);
    EXPECT_EQ(finite.read_values(values, 3), Status::NonFinite);
    EXPECT_EQ(finite.cause(), "cell (2, 1) holds a value that is not a finite number: nan");
}

}  // namespace
