// The parsed CalcParameter file: global items, derived step count and time
// steps, and one record per region block.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "grid_binary.h"

namespace surge {

struct Solver;

// One entry of a time-window list.
struct time_window {
    float valid_time = 0.0f;  // s
    float rise_time = 0.0f;   // s
    std::string file;         // 2D Binary grid
    float applied = 0.0f;     // share of a spread entry already added (0..1)
};

struct region_param {
    std::string name;
    int epsg = 0;
    int coordtype = 0;
    float dt = 0.0f;
    int nl = 0;
    int dispersive = 0;
    int base = 0;
    int inum = 0, jnum = 0;
    std::array<double, 2> origin{0.0, 0.0};
    float dxy = 0.0f;
    int tsr = 0;
    std::string tpg_file;
    int ndeform = 0;
    std::vector<time_window> vrtdeform;
    int nwave = 0;
    std::vector<time_window> waveheight;
    std::string lm_file, fm_file, ir_file, wbh_file;
    int nog = 0;
    std::vector<std::array<int, 2>> og;
    int nep = 0;
    std::vector<std::array<int, 2>> ep;  // column, row of each coastal extract point
    std::vector<std::string> epid;
};

struct Parameter {
    int na = 0;
    int ke = 0;
    float dtmin = 0.0f;
    std::array<float, 2> dxymin{0.0f, 0.0f};
    std::vector<region_param> regions;  // regions[r-1] is region r

    region_param& region(int r) { return regions[static_cast<size_t>(r - 1)]; }
    const region_param& region(int r) const { return regions[static_cast<size_t>(r - 1)]; }
};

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
