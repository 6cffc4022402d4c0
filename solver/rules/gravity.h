// The gravity of the slope terms, shared by every momentum kernel of both
// builds: the tidal loading of the sea floor takes the fraction
// loading_coef off the restoring force.
#pragma once

#include "rules/host_device.h"

namespace surge {

// g (1 - loading_coef). Some kernels fold a factor of their own into g first
// (dt/dx, dt): they pass that product as g, so that the loading is applied
// last, as they always did, and every kernel keeps its bits.
SURGE_HD inline float effective_gravity(float g, float loading_coef) { return g * (1.0f - loading_coef); }

}  // namespace surge
