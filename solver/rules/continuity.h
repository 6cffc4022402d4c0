// The continuity update of one cell, shared by the CPU kernels and the
// device kernels so both builds form the new level with the same bits.
#pragma once

#include "rules/host_device.h"

namespace surge {

// New level from the old level z1, this step's initial-height increment, the
// flux differences across the cell (east minus west, north minus south) and
// dt/dx, dt/dy: (upz + z1) - (m1 - mw) * cx - (n1 - ns) * cy, left to right.
SURGE_HD inline float continuity_level(float z1, float upz, float m1, float mw, float n1, float ns, float cx,
                                       float cy) {
    return (upz + z1) - (m1 - mw) * cx - (n1 - ns) * cy;
}

}  // namespace surge
