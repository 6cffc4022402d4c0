// Non-linear Cartesian kernels of one region r: continuity with wet/dry
// depths, face total depths, momentum with bottom friction, and the wall
// overflow treatment (which raises s.ts.wall_changed when a wall fails).
#pragma once

namespace surge {

struct Solver;

// raised: an initial-height increment was applied in this step (else upz is
// all 0 and not read).
void nlmass(Solver& s, int r, bool raised);
void caldmn(Solver& s, int r);
void nlmomentum(Solver& s, int r);
void overflow(Solver& s, int r);

}  // namespace surge
