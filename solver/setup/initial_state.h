// Second half of the set-up: region grids, still-water depths, land map,
// roughness, walls, the initial level, the land records and face depths.
#pragma once

namespace surge {

struct Solver;

// Reads every region's grids and builds the initial state (runs after
// "REGION FILE READ"); leaves vrt and upz at 0.
void read_regions_and_initial_state(Solver& s);

}  // namespace surge
