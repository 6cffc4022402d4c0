// The parsed case: one record per region block of the CalcParameter file
// with its time-window lists and extract points, and the global items that
// the reader derives (step count, finest step and spacing).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace surge {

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

}  // namespace surge
