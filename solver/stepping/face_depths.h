// Still-water depths of the flux faces, formed at set-up and again whenever
// a deformation changes the cells' depths.
#pragma once

#include <cstdint>

namespace surge {

struct CellWindow;
struct RegionState;

// Still-water depths on the east (hm) and north (hn) faces of the computed
// window: the mean of the two cells, or on a face with a wall (ir >= 1) the
// least of both cells and the crest depth bt. The last column's hm and the
// last row's hn are not written. 1-based pointers; faces at 2k (east) and
// 2k-1 (north).
void calhmn(const CellWindow& w, const float* hz, float* hm, float* hn, const int32_t* ir, const float* bt);
// The same for one region.
void calhmn(RegionState& rs);

}  // namespace surge
