// Helpers of the converters' end-to-end tests.
#pragma once

#include <string>

inline const std::string kFrame = "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n";

// The main program's report of an error code: its line between two frames.
inline std::string code_block(const std::string& line) { return kFrame + line + "\n" + kFrame; }

inline bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
