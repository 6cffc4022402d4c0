// Stability of a run: the explicit long-wave step is stable only while a
// wave crosses less than one cell per step, so a time step above that limit
// is refused at set-up; a run that still leaves finite values (a non-linear
// region driven past its limits) is stopped where the monitor finds it.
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
// naming it with its Courant number and the longest stable step.
void check_stability(Solver& s);

// Ends a run whose region r holds a non-finite value of `field` ("z", "m"
// or "n") at cell (i, j) at loop step `step`: a message line and exit
// status 1; nothing is written after it.
[[noreturn]] void diverged_stop(Solver& s, int r, int step, const char* field, int i, int j, float value);

}  // namespace surge
