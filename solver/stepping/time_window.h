// Time-window input: brings the vertical-deformation and initial-height
// grids of a region's window lists into its increment fields.
#pragma once

#include <vector>

#include "state/parameter.h"

namespace surge {

struct Solver;

// Applies region r's list at simulated time t (the end of the region step
// being computed; 0 at set-up) for a region step of dt seconds. When an
// entry is due, field(1..cells) is zeroed and every due entry's share is
// added, and `changed` is raised (it is never lowered). A whole entry (Rise
// Up Type 0, or a rise time of 0 or less) is added at the first call with
// t >= valid time. A spread entry adds, at each call, the part of its grid
// that its rise reaches by t + dt and has not yet added, so that it is
// applied exactly once in total; it is retired (valid time -1) when it is
// whole. Kind 'Z' under calculation control switches the region on once the
// sum exceeds the control threshold on a sea cell.
void updatehzz(Solver& s, int r, int cells, float* field, int count, std::vector<time_window>& list, float t, float dt,
               bool& changed, char kind);

// Makes sure the work array holds one grid of `cells` cells; allocates
// only when it is smaller (at set-up, with the largest region).
void alloc_window_work(Solver& s, int cells);

}  // namespace surge
