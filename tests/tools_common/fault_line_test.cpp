/*
 * Checks non_finite_fault_column on sub-fault lines of 13 words read by read_fault_line. The
 * result is the 1-based number of the first non-finite numeric column, or 0 when none is.
 */
#include "fault_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every column of a sub-fault line is checked; the first bad one is named.
TEST(FaultLine, NonFiniteColumnIsNamed) {
    // Word 11 (index 10) is the name column, so the loop below skips index 10.
    const std::vector<std::string> good{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "N", "12", "13"};
    for (size_t bad : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 11u, 12u}) {
        std::vector<std::string> words = good;
        // Odd indices get "nan" and even ones "-inf", so both kinds of value are tried across the
        // columns.
        words[bad] = bad % 2 ? "nan" : "-inf";
        std::vector<const char*> col;
        for (const auto& w : words) col.push_back(w.c_str());
        tools::FaultLine f;
        ASSERT_TRUE(tools::read_fault_line(col, f));
        // The result is 1-based: index bad is reported as column bad + 1.
        EXPECT_EQ(tools::non_finite_fault_column(f), bad + 1);
        // "1e400" lies beyond double's range; the test expects it reported at the same column as
        // nan and -inf.
        words[bad] = "1e400";
        col.clear();
        for (const auto& w : words) col.push_back(w.c_str());
        ASSERT_TRUE(tools::read_fault_line(col, f));
        EXPECT_EQ(tools::non_finite_fault_column(f), bad + 1);
    }
    std::vector<const char*> col;
    for (const auto& w : good) col.push_back(w.c_str());
    tools::FaultLine f;
    ASSERT_TRUE(tools::read_fault_line(col, f));
    EXPECT_EQ(tools::non_finite_fault_column(f), 0u);
    // The name column is text, never a number.
    col[10] = "nan";
    ASSERT_TRUE(tools::read_fault_line(col, f));
    EXPECT_EQ(tools::non_finite_fault_column(f), 0u);
}

}  // namespace
