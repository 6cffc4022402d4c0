// The solver's main program, callable in-process for tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace surge {

// The banner both solver programs open with: rules of 56 "=", the program
// name and its version.
void program_banner(std::ostream& out, const std::string& program);
// A timing line: the label and the seconds since timer t0 was started.
void timing_line(std::ostream& out, const char* label, int32_t t0);

// Runs the solver with the command-line arguments after the program name,
// writing the console to `out`; returns the exit status.
int tsunami_main(const std::vector<std::string>& args, std::ostream& out, const std::string& program = "surgesim");

}  // namespace surge
