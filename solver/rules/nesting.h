// The per-cell arithmetic of the exchange between a parent region and a
// child region, shared by the CPU solver and the device kernels so that both
// builds give the same bits.
#pragma once

#include <cmath>

#include "rules/host_device.h"
#include "rules/wet_dry.h"

namespace surge {

// ---- Child-to-parent feedback ---------------------------------------------

// Count and single-precision sum of the values of the R x R child block
// whose first cell is k0 (rows `stride` cells apart) over the cells that pass
// `wet`: column by column, rows ascending within a column.
template <class Wet>
SURGE_HD inline void feedback_block_sum(const float* value, long long k0, long long stride, int R, Wet wet, int& n,
                                        float& sum) {
    n = 0;
    sum = 0.0f;
    for (int di = 0; di < R; ++di)
        for (int dj = 0; dj < R; ++dj) {
            const long long k = k0 + dj * stride + di;
            if (wet(k)) {
                ++n;
                sum += value[k];
            }
        }
}

// Whether child cell k counts as wet in the feedback, by the child's own
// rule: a linear child where its still-water depth exceeds `wall` (shallower
// cells never leave level 0), a non-linear child where its new total depth
// exceeds `gx`. Counting a cell the child keeps dry would pull the parent's
// mean towards that cell's level.
SURGE_HD inline bool feedback_child_wet(int nl, const float* hz, const float* dz, long long k, float wall, float gx) {
    return nl == 0 ? hz[k] > wall : nl == 1 && dz[k] > gx;
}

// New level of a linear parent's ring cell from n wet child cells of a block
// of `block` cells summing to `sum`: their mean where more than half are
// wet, else 0; 0 on a parent cell not deeper than `wall`, and 0 below `gx`
// in magnitude.
SURGE_HD inline float feedback_level_linear(int n, float sum, int block, float p_hz, float wall, float gx) {
    float v = n > block / 2 ? sum / static_cast<float>(n) : 0.0f;
    check_hz(wall, p_hz, v);
    round_zero(gx, v);
    return v;
}

// New level and total depth of a non-linear parent's ring cell: dry child
// cells count as level 0 in the mean over the whole block; a block without a
// wet cell, or a total depth below gx, leaves the parent cell dry (level on
// the ground, total depth 0).
SURGE_HD inline void feedback_level_nonlinear(int n, float sum, int block, float p_hz, float gx, float gy, float& z,
                                              float& dz) {
    float v = n > 0 ? sum / static_cast<float>(block) : -p_hz;
    round_zero(gy, v);
    set_dz(gx, p_hz, v, dz);
    z = v;
}

// ---- Parent-to-child boundary fluxes ---------------------------------------

// Where the face of child cell c (from 0 along a side) lies between the
// parent faces at spacing ratio rs: q parent cells beyond the one before the
// footprint, at fraction f (the returned value) towards the next.
SURGE_HD inline float nest_fraction(int c, int rs, int& q) {
    const float u = static_cast<float>(2 * c + 1 + rs) / static_cast<float>(2 * rs);
    q = static_cast<int>(u);
    return u - static_cast<float>(q);
}

// The parent flux at fraction f between faces a and b.
SURGE_HD inline float nest_blend(float f, float a, float b) { return (1.0f - f) * a + f * b; }

// Whether a child of step multiple rc takes its boundary fluxes on loop step
// `step`: every step at multiple 1, else once per child step, at its phase
// rc / 2 + 1.
SURGE_HD inline bool boundary_flux_step(int step, int rc) { return rc == 1 || step % rc == rc / 2 + 1; }

// The parent flux at the child's time within the parent step, from its new
// value a and old value b: step ratio rtr, phase ph = step mod (3 rc), first
// phase h = rc / 2 + 1 of the child's step multiple rc.
SURGE_HD inline float nest_time_weight(float a, float b, int rtr, int ph, int h, int rc) {
    if (rtr == 1) return a;
    if (ph == h) return (4.0f * a - b) / 3.0f;
    if (ph == rc + h) return (a + a + b) / 3.0f;
    return a;
}

}  // namespace surge
