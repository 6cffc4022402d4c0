// Non-linear Cartesian momentum with upwind advection, Manning friction
// (semi-implicit), wetting and drying, and the flow and Froude limits.
#pragma once

#include <ostream>

#include "state/tsunami.h"

namespace surge {

// Settings of the run that enter the momentum step.
struct NlMomentumSettings {
    float loading_coef = 0.0f;  // tsunami loading coefficient: gravity (1 - coef) * gg in the slope term
    float flow_lim = 0.0f;      // flow-velocity limit, m/s; off unless above gx
    float froude_lim = 0.0f;    // Froude-number limit; off unless above gx
};

// Sizes the work arrays of the dispersive non-linear step for region rg
// (cnum+1 entries each) unless they already have that size; an allocation
// failure ends the run with code 102.
void alloc_nlmomentum_work(std::ostream& out, RegionState& rg);

// New fluxes m(.,2) (east faces) and n(.,2) (north faces) of region rg from
// the old fluxes, the new levels and depths and the face depths of caldmn.
// Cells below hmax and the faces of the last column (east) and last row
// (north) keep their level-2 values. Whole rows are shared among the OpenMP
// threads; every face reads only old fluxes and new levels, so the result
// does not depend on the number of threads.
void nlmomentum(RegionState& rg, const NlMomentumSettings& set);

}  // namespace surge
