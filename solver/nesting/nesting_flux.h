// Boundary fluxes of a child region taken from its parent.
#pragma once

#include "state/tsunami.h"

namespace surge {

// Interpolates the parent's fluxes m and n (both levels) along the four
// sides of the child's footprint jt onto the child's edge faces of its
// computed window: n_sth (south), level-2 n of the last row (north), m_wst
// (west) and level-2 m of the last column (east). Linear in space at spacing
// ratio rs, weighted in time between the parent's two levels by the child's
// phase within the parent step (step ratio rtr, child step multiple rc).
// Does nothing when the child is not due at `step`.
void jointmn(const RegionState& parent, RegionState& child, int rs, int rtr, int step, int rc);

}  // namespace surge
