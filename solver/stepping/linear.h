// Linear long-wave kernels of a Cartesian region: continuity (new level from
// the flux divergence) and momentum (new fluxes from the new level's slope).
// Arrays are one region's 1-based cell arrays (entry 0 unused); the edge
// inflows m_wst and n_sth are indexed by row and by column.
#pragma once

#include "state/tsunami.h"

namespace surge {

// Each kernel writes the cells of row j in its row function, so rows may be
// shared among threads (whole rows per thread) or visited in any order.

// z2 = upz + z1 - divergence of the level-1 fluxes; cells no deeper than
// `wall` stay at 0, levels below gx in magnitude become 0.
// cx = dt/dx and cy = dt/dy. upz may be null in a step without an increment.
// mass_row may take z1 == z2 (one time level, updated in place): a cell's
// continuity reads only its own old level.
void mass(const CellWindow& w, const float* z1, float* z2, const float* m1, const float* m_wst, const float* n1,
          const float* n_sth, const float* upz, const float* hz, float cx, float cy);
void mass_row(const CellWindow& w, int j, const float* z1, float* z2, const float* m1, const float* m_wst,
              const float* n1, const float* n_sth, const float* upz, const float* hz, float cx, float cy);

// m2, n2 from m1, n1 and the slope of z2, with gravity (1 - loading_coef) * gg;
// faces no deeper than `wall` and the faces of the last column (east) and
// last row (north) carry no flux.
void momentum(const CellWindow& w, float dt, float dx, float dy, float loading_coef, const float* hm, const float* hn,
              const float* z2, const float* m1, float* m2, const float* n1, float* n2);

// The slope factors g*dt/dx and g*dt/dy of the momentum kernel.
struct MomentumCoef {
    float cx, cy;
};
MomentumCoef momentum_coef(float dt, float dx, float dy, float loading_coef);
// May take m1 == m2 and n1 == n2 (in place): a face's momentum reads only its
// own old flux.
void momentum_row(const CellWindow& w, int j, MomentumCoef c, const float* hm, const float* hn, const float* z2,
                  const float* m1, float* m2, const float* n1, float* n2);

// The momentum of row j of a linear region keeping one time level (level 1,
// updated in place) whose window is the whole region, followed in the same
// pass by folding the row's new z, m and n into their running extremes, as
// momentum_row then the level change would leave them. The region has no
// walls and its face depths are the current means of hz (as after calhmn):
// they are formed from hz, which the band of rows being stepped holds in
// cache, instead of read from hm and hn.
void momentum_fold_row(RegionState& rg, int j, MomentumCoef c);

}  // namespace surge
