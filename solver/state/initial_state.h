// Second half of the set-up: region grids, still-water depths, land map,
// roughness, walls, the initial level, the land records and face depths.
#pragma once

#include <cstdint>

namespace surge {

struct Solver;
struct RegionState;

// Still-water depths on the east (hm) and north (hn) faces of the computed
// window: the mean of the two cells, or on a face with a wall (ir >= 1) the
// least of both cells and the crest depth bt. The last column's hm and the
// last row's hn are not written. 1-based pointers; faces at 2k (east) and
// 2k-1 (north).
void calhmn(int ista, int iend, int inum, int jsta, int jend, int jnum, const float* hz, float* hm, float* hn,
            const int32_t* ir, const float* bt);
// The same for one region.
void calhmn(RegionState& rs);

// Reads every region's grids and builds the initial state (runs after
// "REGION FILE READ"); leaves vrt and upz at 0.
void read_regions_and_initial_state(Solver& s);

}  // namespace surge
