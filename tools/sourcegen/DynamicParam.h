// Rupture time windows: the distinct (lag time, duration) pairs of the
// sub-faults. Every window grid list (initial height, vertical deformation,
// horizontal term) holds one grid per window, in list order.
#pragma once

#include <string>
#include <vector>

namespace sourcegen {

// One window's field of one region grid: nx*ny values, cell (ix, iy) at
// index ix*ny + iy.
using InstantVal2d = std::vector<float>;

struct DYNAMIC_PARAM {
    int order = 0;           // position in the list when appended, from 0
    double validTime = 0.0;  // start of the window, s
    double riseTime = 0.0;   // length of the window, s
    bool flag = false;
};

class DynamicParam {
public:
    // Weight of a sub-fault ruptured from t for dt seconds in a window: 1 for
    // the window built from its own (t, dt) pair, 0 for every other, so each
    // sub-fault's field reaches the window grids exactly once and their sum
    // is the static deformation.
    static float Weight(double t, double dt, const DYNAMIC_PARAM& window);

    // Adds a sub-fault's field (nx*ny values) to the window grids with the
    // weights above. False when no window has the sub-fault's pair, or the
    // grid list does not match the window list.
    bool CalcDynamicAct(int nx, int ny, double t, double dt, const std::vector<float>& field,
                        std::vector<InstantVal2d>& windows) const;

    std::string fileName;
    std::vector<DYNAMIC_PARAM> params;
    bool flag = false;
};

}  // namespace sourcegen
