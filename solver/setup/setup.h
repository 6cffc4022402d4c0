// Set-up and teardown of a run's region state.
#pragma once

namespace surge {

struct Solver;

// Sets up every region from the parsed case: arrays, nesting, grids, initial
// state, and refuses a time step beyond the stable one.
void tsunami_init(Solver& s);
// Releases the region state.
void tsunami_destroy(Solver& s);

}  // namespace surge
