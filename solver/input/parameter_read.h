// Reading the CalcParameter file and the files it names into the parsed
// case (state/parameter.h) and the run settings (state/common.h).
#pragma once

#include <string>

#include "grid_binary.h"
#include "state/parameter.h"

namespace surge {

struct Solver;

// The CalcParameter file name of a command-line argument: the argument
// without surrounding blanks and one pair of surrounding quotes;
// "./CalcParameter.txt" when that leaves nothing.
std::string calc_parameter_name(const std::string& arg);

// Reads and echoes the CalcParameter file and the files it names, checks
// the case and derives ke, dxymin and the regions' time steps.
void parameter_read(Solver& s, const std::string& file_name);
void parameter_destroy(Solver& s);

// Reads the 28-byte header of a 2D Binary grid; ends the run with
// "Fiald to read: " and code 101 when the header is unusable or the file is
// shorter than its header and values ("Fiald to open: " when it cannot be
// opened or is not a regular file), each followed by a line with the cause.
formats::GridHeader read_grid_header(const Solver& s, const std::string& file_name);

}  // namespace surge
