// The new flux of one face of a linear Cartesian region, shared by the CPU
// kernels (pass by pass and row by row) and the device kernel.
#pragma once

#include "rules/host_device.h"

namespace surge {

// New flux of a face of still-water depth h from its old flux f1 and the
// level difference dz across it (ahead minus behind); coef is the slope
// factor g dt / dx. A face no deeper than dry_limit carries none. The value
// is formed before the choice so that a loop of faces turns it into a
// select and vectorises.
SURGE_HD inline float linear_face_flux(float h, float dry_limit, float coef, float f1, float dz) {
    const float v = f1 - (h * coef) * dz;
    return h > dry_limit ? v : 0.0f;
}

// The slope factor of a linear face from the effective gravity g (gravity.h),
// the time step and the spacing along the face's flux: (g dt) / spacing.
SURGE_HD inline float linear_slope_factor(float g, float dt, float spacing) { return (g * dt) / spacing; }

}  // namespace surge
