// Non-linear Cartesian continuity with wetting and drying, and the total
// water depths at the flux faces.
#pragma once

#include "rules/nl_face.h"
#include "state/tsunami.h"

namespace surge {

// New level z2 and total depth dz2 of every cell of the window from the
// level-1 fluxes and the increment upz. A cell whose still-water depth is
// below hmax never wets; a total depth below gx dries the cell (dz2 = 0,
// z2 = -hz). The first column and row take the edge inflows m_wst (per
// row) and n_sth (per column). cx = dt/dx, cy = dt/dy. A null upz stands
// for an increment of 0 everywhere.
void nlmass(const CellWindow& w, const float* z1, float* z2, const float* m1, const float* m_wst, const float* n1,
            const float* n_sth, const float* upz, float* dz2, const float* hz, float cx, float cy);

// Both levels of the face depths dm (east faces) and dn (north faces) of
// every cell of the window: level 1 the mean over both time levels of the
// two cells, level 2 the mean of the new depths; on a face with a wall the
// wall-face rule on the time-mean levels. Depths below gx become 0; the last
// column's dm and the last row's dn are 0. ir is null for a region without
// walls.
void caldmn(const CellWindow& w, const float* hm, const float* hn, const int32_t* ir, const Field2& z, const Field2& dz,
            Field2& dm, Field2& dn);

// The wall-face rule for one face, a cell being wet when its total depth is
// above 0; both results receive the depth (no gx rounding).
void caldmnwb(float za, float zb, float dza, float dzb, float h, float& d1, float& d2);

}  // namespace surge
