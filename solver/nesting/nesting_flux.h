// Boundary fluxes of a child region taken from its parent.
#pragma once

#include <array>

#include "state/tsunami.h"

namespace surge {

// The parent's level-1 and level-2 fluxes of one kind.
struct ParentFlux {
    const float* level1;
    const float* level2;
};

// Interpolates the parent's fluxes along the four sides of the child's
// footprint jt onto the child's edge faces: n_sth (south), n2 of the last
// row (north), m_wst (west) and m2 of the last column (east). Linear in space
// at spacing ratio rs, weighted in time between the parent's two levels by
// the child's phase within the parent step (step ratio rtr, child step
// multiple rc). Does nothing when the child is not due at `step`.
void jointmn(const CellWindow& child, int parent_inum, ParentFlux pm, ParentFlux pn, float* m2, float* m_wst, float* n2,
             float* n_sth, const std::array<int, 4>& jt, int rs, int rtr, int step, int rc);

}  // namespace surge
