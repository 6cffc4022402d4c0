// Captures what a call prints on standard output and standard error.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "test_support.h"

struct Printed {
    std::string out;
    std::string err;
};

template <class F>
Printed capture(F&& f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    std::cout.flush();
    std::fflush(stdout);
    Printed p;
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

inline const std::string kFrame = "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/";

// The lines of a framed block, frames included.
inline std::string block(std::initializer_list<std::string> lines) {
    std::string s = kFrame + "\n";
    for (const auto& l : lines) s += l + "\n";
    return s + kFrame + "\n";
}
