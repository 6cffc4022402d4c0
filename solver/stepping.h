// Set-up, per-step drivers and teardown of the region state.
#pragma once

namespace surge {

struct Solver;

// Sets up every region from the parsed case: arrays, nesting, grids, initial state.
void tsunami_init(Solver& s);
// Continuity step of every due region, with time-window input and feedback.
void tsunami_mass(Solver& s, int step);
// Momentum step of every due region, sponge and parent-to-child fluxes.
void tsunami_momentum(Solver& s, int step);
// Copies the new time level onto the old one for the regions that stepped.
void tsunami_change(Solver& s, int step);
// Releases the region state.
void tsunami_destroy(Solver& s);

}  // namespace surge
