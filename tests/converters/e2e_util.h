// Helpers of the converters' end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

inline const std::string kFrame = "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n";

// The main program's report of an error code: its line between two frames,
// and under it the cause, when the main program gives one.
inline std::string code_block(const std::string& line, const std::string& cause = "") {
    return kFrame + line + "\n" + (cause.empty() ? "" : "  ERROR-DETAIL:Cause > " + cause + "\n") + kFrame;
}

inline bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs each argument list in dir and expects the usage text, status 0, nothing
// on standard error, and no file created.
inline void expect_usage(const std::vector<std::vector<std::string>>& cases, const testsupport::TempDir& dir,
                         const std::string& usage) {
    const auto files = [&] {
        std::vector<std::filesystem::path> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path());
        return names;
    };
    const auto before = files();
    for (const auto& args : cases) {
        const auto r = testsupport::run(args, dir.path());
        EXPECT_EQ(r.status, 0) << args.size();
        EXPECT_EQ(r.out, usage) << args.size();
        EXPECT_EQ(r.err, "") << args.size();
    }
    EXPECT_EQ(files(), before);
}
