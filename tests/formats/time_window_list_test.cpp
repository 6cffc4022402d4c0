// Time-window list lines: what the tools write is what the solver reads back.
#include "time_window_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Each time field is "%-16f" padded to 16 columns. window_list_line joins the two fields and the
// file name and ends the line with a line feed.
TEST(TimeWindowList, WrittenLineSplitsBackIntoItsFields) {
    const std::string line = formats::window_list_line(formats::window_time_field(12.5),
                                                       formats::window_time_field(-3.0), "D/VRT_R_0012s.bin");
    // Columns 1-16 and 17-32 by hand: "%-16f" of 12.5 and -3.
    EXPECT_EQ(line, "12.500000       -3.000000       D/VRT_R_0012s.bin\n");
    // The line feed is removed first, because split_window_line takes a line without its end.
    const formats::WindowLineFields f = formats::split_window_line(line.substr(0, line.size() - 1));
    EXPECT_EQ(f.valid_time, "12.500000");
    EXPECT_EQ(f.rise_time, "-3.000000");
    EXPECT_EQ(f.file, "D/VRT_R_0012s.bin");
}

TEST(TimeWindowList, FieldsOfShortAndPaddedLines) {
    struct Case {
        const char* line;
        const char* valid;
        const char* rise;
        const char* file;
    } cases[] = {
        {"", "", "", ""},
        {"5", "5", "", ""},
        {"  7.0   \t       8", "7.0", "8", ""},
        {"1               2               \t a b.bin \r", "1", "2", "a b.bin"},
        {"123456789012345678901234567890123456", "1234567890123456", "7890123456789012", "3456"},
    };
    // Fields are cut by column, not by blank: columns 1 to 16 give the valid time, 17 to 32 the
    // rise time, and the rest the file. Each field is trimmed of blanks, tabs and a carriage
    // return, while a blank inside "a b.bin" stays.
    for (const Case& c : cases) {
        const formats::WindowLineFields f = formats::split_window_line(c.line);
        EXPECT_EQ(f.valid_time, c.valid) << c.line;
        EXPECT_EQ(f.rise_time, c.rise) << c.line;
        EXPECT_EQ(f.file, c.file) << c.line;
    }
}

TEST(TimeWindowList, ListDropsCarriageReturnsAndTrailingBlankLines) {
    testsupport::TempDir dir;
    // Carriage returns are dropped and the trailing lines that hold only blanks, tabs or nothing
    // are removed, but the empty line between "a" and "b" is kept. On success the cause is
    // cleared.
    testsupport::write_file(dir / "list.txt", "a\r\n\r\nb\n  \n\t\r\n\n");
    std::vector<std::string> lines;
    std::string cause = "left over";
    ASSERT_EQ(formats::read_window_list((dir / "list.txt").string(), lines, cause), formats::WindowListStatus::Ok);
    EXPECT_EQ(cause, "");
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b"}));
}

TEST(TimeWindowList, MissingFileAndDirectoryAreOpenFailures) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    // lines and cause start out filled, so the test shows that a failed open empties lines and
    // sets a cause.
    std::vector<std::string> lines{"left over"};
    std::string cause;
    for (const auto& p : {dir / "none.txt", dir / "sub"}) {
        EXPECT_EQ(formats::read_window_list(p.string(), lines, cause), formats::WindowListStatus::OpenFailed) << p;
        EXPECT_TRUE(lines.empty());
        EXPECT_NE(cause, "") << p;
    }
}

TEST(TimeWindowList, TimeFieldsTheSolverCannotReadBackAreEmpty) {
    // A time needing more than 16 columns, or one that is not finite, gives an empty field;
    // 123456789.000000 fills exactly 16.
    EXPECT_EQ(formats::window_time_field(0.0), "0.000000        ");
    EXPECT_EQ(formats::window_time_field(123456789.0), "123456789.000000");  // exactly 16 columns
    EXPECT_EQ(formats::window_time_field(1234567890.0), "");                 // 17 columns
    EXPECT_EQ(formats::window_time_field(std::nan("")), "");
    EXPECT_EQ(formats::window_time_field(-HUGE_VAL), "");
}

}  // namespace
