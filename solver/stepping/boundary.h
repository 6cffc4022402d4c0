// Open boundary and sponge layers of top-level regions.
#pragma once

#include "state/tsunami.h"

namespace surge {

struct Solver;

// Refuses (code 100) a top-level region r of fewer than 3 columns or 3 rows:
// its open boundary reads the row and column next to each edge.
void check_open_boundary_size(const Solver& s, int r);

// Radiation condition on the edge cells deeper than wall_boundary: the level
// is the magnitude of the neighbouring level-1 fluxes divided by the
// long-wave speed, negative where the flux across the edge points inward.
// Writes z2 (and, for a non-linear region, dz2) of those cells.
void boundary(const CellWindow& w, float* z2, float* dz2, const float* m1, const float* n1, const float* hz,
              LongWave nl);
// The edge cells of row j alone: the whole south or north row with its two
// corners, else the west and the east cell. They read the level-1 fluxes of
// rows j and j-1.
void boundary_row(const CellWindow& w, int j, float* z2, float* dz2, const float* m1, const float* n1, const float* hz,
                  LongWave nl);

// Divides the new level within sposize cells of every edge by the sponge
// divisors of its column and of its row, rounding small values to 0.
void sponge_boundary_z(const CellWindow& w, float* z2);
void sponge_row_z(const CellWindow& w, int j, float* z2);  // row j alone

// The same divisions on the new fluxes, without rounding.
void sponge_boundary_mn(const CellWindow& w, float* m2, float* n2);
void sponge_row_mn(const CellWindow& w, int j, float* m2, float* n2);  // row j alone

}  // namespace surge
