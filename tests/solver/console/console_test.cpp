// Number forms of console lines and list-directed reading of value lines.
#include "console/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

using namespace surge;

TEST(Console, FixedIntegerAndRealDescriptors) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {fmt_i(100, 10), "       100"},
        {fmt_i(-5, 3), " -5"},
        {fmt_i(12345, 4), "****"},
        {fmt_i0(-42), "-42"},
        {fmt_f(0.5, 12, 4), "      0.5000"},
        {fmt_f(1234.56789, 12, 4), "   1234.5679"},
        {fmt_f(-0.25, 8, 3), "  -0.250"},
        {fmt_f(0.5, 5, 4), ".5000"},  // the leading zero goes when only that fits
        {fmt_f(-0.5, 6, 4), "-.5000"},
        {fmt_f(12.5, 5, 4), "*****"},  // no room at all
        {fmt_f(99999999.0, 12, 4), "************"},
        {fmt_f(7.0, 6, 0), "    7."},  // F6.0 keeps the decimal point
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Console, FreeFormIsShortestRoundTrip) {
    EXPECT_EQ(free_real(0.1f), "0.1");
    EXPECT_EQ(free_real(3600.0f), "3600.0");
    EXPECT_EQ(free_real(-2.5f), "-2.5");
    EXPECT_EQ(free_real(1e-5f), "1e-05");
    EXPECT_EQ(free_real(0.6f), "0.6");
    EXPECT_EQ(free_real(0.70000005f), "0.70000005");  // the next float after 0.7 shows all its digits
    EXPECT_EQ(free_double(1000.0), "1000.0");
    EXPECT_EQ(free_int(-7), "-7");
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> bits;
    for (int i = 0; i < 2000; ++i) {
        uint32_t b = bits(rng);
        float x;
        std::memcpy(&x, &b, 4);
        if (!std::isfinite(x)) continue;
        float back = 0.0f;
        ASSERT_TRUE(parse_real(free_real(x), back)) << free_real(x);
        EXPECT_EQ(back, x) << free_real(x);
    }
    EXPECT_EQ(FreeLine().text("Origin Point=").d(1000.0).d(-2.5).str(), " Origin Point= 1000.0 -2.5");
}

namespace {

struct ListCase {
    const char* text;
    int a, b;
    float x;
    ReadStatus status;
};

}  // namespace

TEST(Console, NearestIntegerRoundsHalvesAwayAndStopsAtTheEndsOfItsRange) {
    struct Case {
        float v;
        int want;
    } cases[] = {
        {0.5f, 1},
        {-0.5f, -1},
        {2.4999998f, 2},
        {2147483520.0f, 2147483520},  // the largest float below 2^31
        {2147483648.0f, INT_MAX},
        {1e30f, INT_MAX},
        {std::numeric_limits<float>::infinity(), INT_MAX},
        {-2147483648.0f, INT_MIN},
        {-1e30f, INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(nint(c.v), c.want) << c.v;
}

TEST(Console, ListDirectedReading) {
    // Items (int a, real x, int b) preset to (-1, -1, -1).
    const ListCase cases[] = {
        {"1 2.5 3", 1, 3, 2.5f, ReadStatus::Ok},
        {"1,2.5,3", 1, 3, 2.5f, ReadStatus::Ok},
        {"1\t2.5\t3", 1, 3, 2.5f, ReadStatus::Ok},
        {"  1 ,  2.5 , 3  ", 1, 3, 2.5f, ReadStatus::Ok},
        {"1,,3", 1, 3, -1.0f, ReadStatus::Ok},  // null value keeps the old one
        {"1, ,3", 1, 3, -1.0f, ReadStatus::Ok},
        {",2.5,3", -1, 3, 2.5f, ReadStatus::Ok},      // leading comma is a null value
        {"2*7 5", 7, 5, 7.0f, ReadStatus::Ok},        // r*c repeats c r times
        {"2* 9", -1, 9, -1.0f, ReadStatus::Ok},       // r* gives nulls
        {"1 / 4 5", 1, -1, -1.0f, ReadStatus::Ok},    // slash ends the values
        {"1 2.5 3 4 5", 1, 3, 2.5f, ReadStatus::Ok},  // surplus dropped
        {"1 2d2 3", 1, 3, 200.0f, ReadStatus::Ok},    // Fortran exponent letter
        {"1 2", 1, -1, 2.0f, ReadStatus::Bad},        // runs out at end of input
        {"x 2 3", -1, -1, -1.0f, ReadStatus::Bad},
        {"1.5 2 3", -1, -1, -1.0f, ReadStatus::Bad},  // an integer has no decimal point
        // Reals that are no finite single-precision numbers.
        {"1 nan 3", -1, -1, -1.0f, ReadStatus::Bad},
        {"1 NAN 3", -1, -1, -1.0f, ReadStatus::Bad},
        {"1 inf 3", -1, -1, -1.0f, ReadStatus::Bad},
        {"1 -Infinity 3", -1, -1, -1.0f, ReadStatus::Bad},
        {"1 3.5e38 3", -1, -1, -1.0f, ReadStatus::Bad},  // above the largest float, 3.40282e38
        {"1 -1d39 3", -1, -1, -1.0f, ReadStatus::Bad},
        {"1 3.4e38 3", 1, 3, 3.4e38f, ReadStatus::Ok},
        {"1 1e-50 3", 1, 3, 0.0f, ReadStatus::Ok},  // underflow reads as 0
        {"", -1, -1, -1.0f, ReadStatus::End},
    };
    for (const ListCase& c : cases) {
        int a = -1, b = -1;
        float x = -1.0f;
        std::istringstream in(c.text);
        ListReader rd(in);
        ReadStatus st = rd.read({ListItem::of(a), ListItem::of(x), ListItem::of(b)});
        EXPECT_EQ(st, c.status) << c.text;
        if (st == ReadStatus::Ok) {
            EXPECT_EQ(a, c.a) << c.text;
            EXPECT_EQ(b, c.b) << c.text;
            EXPECT_EQ(x, c.x) << c.text;
        }
    }
}

TEST(Console, ListReadingContinuesOverLinesAndSkipsBlankOnes) {
    std::istringstream in("\n1\n\n   \n2.5, 3 9\nnext\n");
    ListReader rd(in);
    int a = 0, b = 0;
    float x = 0;
    ASSERT_EQ(rd.read({ListItem::of(a), ListItem::of(x), ListItem::of(b)}), ReadStatus::Ok);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(x, 2.5f);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(rd.line_number(), 5);
    std::string line;
    ASSERT_TRUE(rd.read_line(line));  // the rest of line 5 was dropped
    EXPECT_EQ(line, "next");
}

TEST(Console, TextValues) {
    struct {
        const char* line;
        const char* want;
    } cases[] = {
        {"'a b', 1", "a b"}, {"'it''s' 1", "it's"}, {"ab/cd", "ab"}, {"name,3", "name"}, {"\"q\" 1", "q"},
    };
    for (const auto& c : cases) {
        std::string t;
        int n = 0;
        read_list_line(c.line, {ListItem::of(t), ListItem::of(n)});
        EXPECT_EQ(t, c.want) << c.line;
    }
    // A station line as the case builder writes it.
    int i = 0, j = 0, r = 0;
    std::string name;
    ASSERT_TRUE(
        read_list_line("12, 34, ST-01, 2", {ListItem::of(i), ListItem::of(j), ListItem::of(name), ListItem::of(r)}));
    EXPECT_EQ(i, 12);
    EXPECT_EQ(j, 34);
    EXPECT_EQ(name, "ST-01");
    EXPECT_EQ(r, 2);
}

TEST(Console, LabelLineSkipsBlankLines) {
    std::istringstream in("\n  \n# Label here\nvalue\n");
    ListReader rd(in);
    ASSERT_TRUE(rd.read_label());
    EXPECT_EQ(rd.line_number(), 3);
    std::string v;
    ASSERT_TRUE(rd.read_line(v));
    EXPECT_EQ(v, "value");
    EXPECT_FALSE(rd.read_label());
}
