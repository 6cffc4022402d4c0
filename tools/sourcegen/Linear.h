// A prescribed initial wave: a straight north-south band through the whole
// region, its centre line `width` west of the easternmost cell centres, with
// a flat top (type 0) or a raised-cosine profile (type 1) across the band.
#pragma once

#include <vector>

#include "ConfReader.h"
#include "DynamicParam.h"

namespace sourcegen {

class Linear {
public:
    Linear() = default;
    explicit Linear(const PARAM_LINEAR& p) : type(p.type), height(p.height), width(p.width) {}

    // Adds the wave to the first window grid (cell (i, j) at i*ny + j). False
    // after an error block when the band has no width (0 or less) or when the
    // sum is not a finite number in single precision.
    bool LinearIWH2D(int nx, int ny, double x0, double y0, float cell, const std::vector<float>& topography,
                     std::vector<InstantVal2d>& windows) const;

    int type = -1;
    double height = 0.0;
    double width = 0.0;
};

}  // namespace sourcegen
