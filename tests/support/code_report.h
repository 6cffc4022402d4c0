// The end of a failed casegen run as the end-to-end tests check it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "test_support.h"

// Exit status 1, the code's line between two frame lines last on standard
// error, the member's detail line (when given) before it, and no completion.
// `codeLine` may hold further lines after a line feed: the report's own
// detail lines, which stand between the code's line and the closing frame.
inline void expect_code_report(const testsupport::RunResult& r, const std::string& codeLine,
                               const std::string& detail) {
    EXPECT_EQ(r.status, 1) << r.out;
    std::vector<std::string> tail{kFrame};
    for (const std::string& line : testsupport::split_lines(codeLine)) tail.push_back(line);
    tail.push_back(kFrame);
    const auto err = testsupport::split_lines(r.err);
    ASSERT_GE(err.size(), tail.size()) << r.err;
    EXPECT_EQ(std::vector<std::string>(err.end() - static_cast<std::ptrdiff_t>(tail.size()), err.end()), tail) << r.err;
    if (!detail.empty()) {
        EXPECT_NE(r.err.find(detail + "\n"), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.out.find("Successful Completion"), std::string::npos);
}
