// Wet/dry rules of a cell, shared by the CPU solver and the device kernels.
#pragma once

#include <cmath>

#include "rules/host_device.h"

namespace surge {

// A cell or face is wet while its depth exceeds the threshold: the still-
// water depth against `wall` in a linear region, the total depth against gx
// in a non-linear one.
SURGE_HD inline bool is_wet(float depth, float threshold) { return depth > threshold; }
// The level of a cell no deeper than the threshold is forced to 0.
SURGE_HD inline void check_hz(float threshold, float depth, float& value) {
    if (!is_wet(depth, threshold)) value = 0.0f;
}
// A value smaller in magnitude than the threshold becomes 0.
SURGE_HD inline void round_zero(float threshold, float& value) {
    if (threshold > fabsf(value)) value = 0.0f;
}
// A cell whose still-water depth is below never_wet (negative: ground that
// high above the tide) never wets.
SURGE_HD inline bool never_wets(float h, float never_wet) { return h < never_wet; }
// Total depth dz = z + hz; a cell whose total depth is below the threshold
// is dry: dz = 0 and the level sits on the ground, z = -hz.
SURGE_HD inline void set_dz(float threshold, float hz, float& z, float& dz) {
    dz = z + hz;
    if (threshold > dz) {
        dz = 0.0f;
        z = -hz;
    }
}

}  // namespace surge
