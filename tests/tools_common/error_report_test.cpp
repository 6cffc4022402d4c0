/*
 * Checks the error-report helpers. The frame line must be 33 "_/" pairs, and report_error_code
 * must frame a code's table line on standard error and return 1. print_error_block must frame the
 * lines it is given.
 */
#include "error_report.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorReport, FrameIs33Pairs) {
    std::string expected;
    for (int i = 0; i < 33; ++i) expected += "_/";
    EXPECT_EQ(tools::kFrameLine, expected);
}

TEST(ErrorReport, BlocksAndCodes) {
    const std::string f = std::string(tools::kFrameLine) + "\n";
    const tools::CodeMessage table[] = {{1, " ERROR : ONE "}, {3, " ERROR : THREE "}};
    struct Case {
        int code;
        std::string err;
    } cases[] = {
        {1, f + " ERROR : ONE \n" + f},
        {3, f + " ERROR : THREE \n" + f},
        {2, f + f},  // a code without a line: the frames alone
    };
    // Known and unknown codes alike return 1. Code 2, absent from the table, prints only the two
    // frames.
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(tools::report_error_code(c.code, table), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.code;
    }

    testing::internal::CaptureStderr();
    // Each line gets its own line feed between the frames.
    tools::print_error_block({"ERROR:X", std::string("  ERROR-DETAIL:") + "path"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), f + "ERROR:X\n  ERROR-DETAIL:path\n" + f);
}

}  // namespace
