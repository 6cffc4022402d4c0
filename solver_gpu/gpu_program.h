// The GPU build's main program, callable in-process for tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "main_program.h"

namespace surge {

struct GpuSolver;

// The device build's procedures for GPU solver g, for the solver's main loop.
RunProcedures gpu_procedures(GpuSolver& g);

// Runs the GPU solver with the arguments after the program name; the console
// goes to `out`, runtime failure reports to `err`. Returns the exit status.
int tsunami_gpu_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::string& program = "surgesim_cuda");

}  // namespace surge
