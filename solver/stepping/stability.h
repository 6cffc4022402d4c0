// Stability of a run: the explicit long-wave step is stable only while a
// wave crosses less than one cell per step, so a time step above that limit
// is refused at set-up and again whenever a deformation deepens the sea
// during the run; a run that still leaves finite values or levels no sea can
// hold (a non-linear region driven past its limits) is stopped where the
// monitor finds it.
#pragma once

#include "state/tsunami.h"

namespace surge {

struct Solver;

// The Courant number of a region at its time step: c dt sqrt(1/dx^2 + 1/dy^2)
// with the long-wave speed c = sqrt(g h) of its deepest still water h (below
// the tide level; 0 where every cell is dry). A latitude-longitude region
// takes its east-west spacing at the row farthest from the equator, where
// it is narrowest.
struct Courant {
    double number = 0.0;     // at the region's time step
    double depth = 0.0;      // deepest still water, m
    double stable_dt = 0.0;  // the longest step of Courant number 1, s (infinite without water)
};
Courant courant_number(const RegionState& rg);

// Refuses, with code 100, the first region whose Courant number exceeds 1,
// naming it with its Courant number and the longest stable step. Runs at
// set-up and after every change of the still-water depths.
void check_stability(Solver& s);

// The largest magnitude of a water level, m, that a run may reach. No sea
// holds a level anywhere near it: the deepest sea floor lies 10,994 m below
// the sea's surface (Challenger Deep), the highest land 8,849 m above it
// (Everest; a dry cell holds its ground's height as its level), and the
// highest run-up ever recorded is 524 m (Lituya Bay, 1958), while the
// largest tsunami heights at sea are tens of metres. 100 km, nine times the
// deepest sea and ten times the highest land, is met by no real wave nor
// ground, yet a run that diverges passes it long before single precision
// overflows.
inline constexpr float kLevelBound = 1.0e5f;

// Ends a run whose region r holds a non-finite value of `field` ("z", "m"
// or "n") at cell (i, j) at loop step `step`: a message line and exit
// status 1; nothing is written after it.
[[noreturn]] void diverged_stop(Solver& s, int r, int step, const char* field, int i, int j, float value);
// The same end of a run whose region r holds a level `value` beyond
// kLevelBound at cell (i, j); the line adds the bound.
[[noreturn]] void level_beyond_stop(Solver& s, int r, int step, int i, int j, float value);

}  // namespace surge
