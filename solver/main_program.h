// The solver's main program, callable in-process for tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace surge {

// Runs the solver with the command-line arguments after the program name,
// writing the console to `out`; returns the exit status.
int tsunami_main(const std::vector<std::string>& args, std::ostream& out, const std::string& program = "surgesim");

}  // namespace surge
