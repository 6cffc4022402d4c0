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
// Prints the monitor (step 1 and every 100 steps), then copies the new time
// level onto the old one and updates the extremes of the regions that stepped.
void tsunami_change(Solver& s, int step);
// Releases the region state.
void tsunami_destroy(Solver& s);

// A region of step multiple rt steps at loop step `step` when rt is 1 or
// step mod rt equals rt/2 + 1 (so a multiple of 2 never steps).
inline bool region_due(int step, int rt) { return rt == 1 || (rt != 0 && step % rt == rt / 2 + 1); }

}  // namespace surge
