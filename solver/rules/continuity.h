// The continuity update of one cell, shared by the CPU kernels and the
// device kernels so both builds form the new level with the same bits.
#pragma once

#include "rules/host_device.h"
#include "rules/wet_dry.h"

namespace surge {

// New level from the old level z1, this step's initial-height increment, the
// flux differences across the cell (east minus west, north minus south) and
// dt/dx, dt/dy: (upz + z1) - (m1 - mw) * cx - (n1 - ns) * cy, left to right.
SURGE_HD inline float continuity_level(float z1, float upz, float m1, float mw, float n1, float ns, float cx,
                                       float cy) {
    return (upz + z1) - (m1 - mw) * cx - (n1 - ns) * cy;
}

// The level a linear region keeps from the continuity level v of a cell of
// still-water depth h: 0 on a cell no deeper than dry_limit, 0 below `small`
// in magnitude.
SURGE_HD inline float linear_cell_level(float v, float h, float dry_limit, float small) {
    check_hz(dry_limit, h, v);
    round_zero(small, v);
    return v;
}

// The level z and total depth dz a non-linear region keeps from the
// continuity level v of a cell of still-water depth h: v below `small` in
// magnitude is 0; a total depth below dry_depth dries the cell (dz = 0,
// z = -h); ground that never wets holds -h and no depth whatever v is. The
// choices are selects, so a row loop over cells vectorises.
SURGE_HD inline void nl_cell_level(float v, float h, float never_wet, float dry_depth, float small, float& z,
                                   float& dz) {
    round_zero(small, v);
    float d;
    set_dz(dry_depth, h, v, d);
    const bool high = never_wets(h, never_wet);
    z = high ? -h : v;
    dz = high ? 0.0f : d;
}

}  // namespace surge
