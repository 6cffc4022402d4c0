#include "text_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::vector<std::string> tokens_of(std::string line) {
    std::vector<const char*> t;
    formats::split_tokens(line, t);
    return {t.begin(), t.end()};
}

TEST(SplitTokens, BlanksAndTabsOnlySeparate) {
    struct Case {
        std::string line;
        std::vector<std::string> tokens;
    } cases[] = {
        {"3 2\n", {"3", "2\n"}},
        {"3 2 \n", {"3", "2", "\n"}},       // blank before the line end: one more token
        {"\n", {"\n"}},                     // an empty line is one token
        {"\t 1\t\t2  3", {"1", "2", "3"}},  // runs of separators, no line end
        {"1 2 ", {"1", "2"}},               // trailing blank at the end of a file
        {"", {}},
        {"a,b;c\r\n", {"a,b;c\r\n"}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens_of(c.line), c.tokens) << c.line;
}

TEST(Numbers, AtolAndStrtodSemantics) {
    struct Case {
        const char* text;
        long l;
        double d;
    } cases[] = {
        {"12.7", 12, 12.7}, {"-5", -5, -5.0}, {"abc", 0, 0.0},  {"\n", 0, 0.0},    {"2\n", 2, 2.0}, {"1e3", 1, 1000.0},
        {"+0.5x", 0, 0.5},  {"  7", 7, 7.0},  {"1.5e", 1, 1.5}, {"-05", -5, -5.0}, {"3,5", 3, 3.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formats::to_long(c.text), c.l) << c.text;
        EXPECT_DOUBLE_EQ(formats::to_double(c.text), c.d) << c.text;
    }
    EXPECT_EQ(formats::to_int32("4294967297"), 1);  // atol then narrowed to 32 bits
}

// Every spelling strtod turns into NaN or an infinity is refused; the
// largest finite doubles and the other forms strtod reads pass.
TEST(Numbers, OnlyFiniteRealsPass) {
    struct Case {
        const char* text;
        bool finite;
        double value;  // when finite
    } cases[] = {
        {"nan", false, 0},
        {"NaN\n", false, 0},
        {"-nan(0x1)", false, 0},
        {"inf", false, 0},
        {"-Infinity", false, 0},
        {"INF\r\n", false, 0},
        {"1e309", false, 0},
        {"-2e308", false, 0},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {"4.9e-324", true, 4.9e-324},
        {"1e-400", true, 0.0},
        {"0x1p3", true, 8.0},
        {"abc", true, 0.0},
        {"-12.5\n", true, -12.5},
    };
    for (const Case& c : cases) {
        double v = -1.0;
        EXPECT_EQ(formats::to_finite_double(c.text, v), c.finite) << c.text;
        if (c.finite) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(formats::not_finite_detail("f.txt", 3, 2, "nan\r\n"),
              "  ERROR-DETAIL:f.txt, line 3, column 2: not a finite number > nan");
    EXPECT_EQ(formats::not_finite_detail("f.txt", 7, 0, "inf"),
              "  ERROR-DETAIL:f.txt, line 7: not a finite number > inf");
}

TEST(BlankBeforeMinus, MinusAlwaysStartsANumber) {
    std::string line = "12.5-3.0 1.0e-05\n";
    formats::blank_before_minus(line);
    EXPECT_EQ(line, "12.5 -3.0 1.0e -05\n");
    std::vector<const char*> t;
    formats::split_tokens(line, t);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(formats::to_double(t[1]), -3.0);
    EXPECT_EQ(formats::to_double(t[2]), 1.0);
    EXPECT_EQ(formats::to_double(t[3]), -5.0);
}

TEST(LineReader, PiecesLikeFgetsAndSkipsComments) {
    testsupport::TempDir dir;
    testsupport::write_file(dir / "in.txt", "# comment\nabcdefghij\n#x\n\nlast");
    formats::LineReader in(5);  // pieces of at most 4 characters
    ASSERT_TRUE(in.open((dir / "in.txt").string()));
    std::vector<std::string> pieces;
    std::string line;
    while (in.next_data(line)) pieces.push_back(line);
    // "# co" opens a comment piece but the rest of that line is read as pieces
    // of their own, exactly as a fixed buffer does.
    const std::vector<std::string> expected{"mmen", "t\n", "abcd", "efgh", "ij\n", "\n", "last"};
    EXPECT_EQ(pieces, expected);
}

TEST(LineReader, MissingFileDoesNotOpen) {
    formats::LineReader in;
    EXPECT_FALSE(in.open("/nonexistent/dir/file.txt"));
    std::string line;
    EXPECT_FALSE(in.next(line));
}

}  // namespace
