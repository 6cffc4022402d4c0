// The solver's main program, callable in-process for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace surge {

// The banner both solver programs open with: rules of 56 "=", the program
// name and its version.
void program_banner(std::ostream& out, const std::string& program);
// A timing line: the label and the seconds since timer t0 was started.
void timing_line(std::ostream& out, const char* label, int32_t t0);

struct Solver;

// The per-step and output procedures of one run: the CPU solver's, or the
// device build's variants.
struct RunProcedures {
    std::function<void(int)> mass, momentum, arrivals, change, snapshot;
    std::function<void()> out_end;
};
// From the set-up to the teardown: the writers' work arrays, the step-0
// station row and snapshot, the counted loop of finest steps with its step
// and lap lines and its timing line, the end-of-run output and the station
// flushes.
void main_loop(Solver& s, const RunProcedures& p);
// The CPU solver's procedures for solver s.
RunProcedures cpu_procedures(Solver& s);

// Runs the solver with the command-line arguments after the program name,
// writing the console to `out`; returns the exit status.
int tsunami_main(const std::vector<std::string>& args, std::ostream& out, const std::string& program = "surgesim");

}  // namespace surge
