// Checked allocation: a granted request replaces the contents, a refused
// one ends the run with the array's label.
#include "state/alloc.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "stop_report.h"

using namespace surge;

TEST(CheckedAllocation, ReplacesAndReports) {
    std::ostringstream o;
    std::vector<float> v(3, 9.0f);
    alloc_checked(o, v, 5, "x", 0.0f);
    EXPECT_EQ(v, std::vector<float>(5, 0.0f));
    EXPECT_EQ(o.str(), "");
    auto r = stop_report([](std::ostream& out) {
        std::vector<double> huge;
        alloc_checked(out, huge, (1LL << 62), "ratio");
    });
    EXPECT_EQ(r.first, " Memory Allocation Error!\n  (ratio)\n Error Code: 102\n");
    EXPECT_EQ(r.second, 1);
}
