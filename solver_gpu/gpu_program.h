// The GPU build's main program, callable in-process for tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace surge {

// Runs the GPU solver with the arguments after the program name; the console
// goes to `out`, runtime failure reports to `err`. Returns the exit status.
int tsunami_gpu_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::string& program = "surgesim_cuda");

}  // namespace surge
