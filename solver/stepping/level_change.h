// Time-level change of one region and the extremes the monitor reports.
#pragma once

#include <cmath>

#include "state/tsunami.h"

namespace surge {

// Copies the new level onto the old one over cells 1..cnum and folds the new
// values into the running maximum and minimum (either may be null).
void change_level(int cnum, const float* level2, float* level1, float* vmax, float* vmin);
// Copies the new level onto the old one over cells first..last and folds the
// new values into the running maximum and minimum. The four arrays are
// distinct.
void change_cells(int first, int last, const float* level2, float* level1, float* vmax, float* vmin);

// The new level of cell k when it is wet, else 0: a linear region's cell is
// wet deeper than `wall` still water, a non-linear one's with a total depth
// above gx (two-level arrays given by their level 2).
float get_z(LongWave nl, const float* hz, const float* z2, const float* dz2, int k);

// Folds values first..last into the running maximum and minimum.
void fold_cells(int first, int last, const float* v, float* vmax, float* vmin);

// The level change of one region over all its cells: level 2 of z, m and n
// onto level 1, folded into their running maxima and minima, and level 2 of
// dz onto level 1 where the region holds total depths (non-linear regions).
// One pass over each row; rows are shared among threads.
void change_levels(RegionState& rg);
// The same for the cells of row j alone.
void change_row(RegionState& rg, int j);
// Row j of a region keeping one time level: its z, m and n, already new,
// folded into their running extremes.
void fold_row(RegionState& rg, int j);

// A reported extreme with its column and row.
struct Extreme {
    float value;
    int i = 0, j = 0;
};

// Largest and smallest value in scan order (rows outer, columns inner) over
// rows jsta..jnum and columns ista..inum; with a land map only sea cells
// (lm 0) count, and the land cells keep their own value of the largest
// magnitude. A value replaces the current extreme only when strictly beyond
// it, so the first cell in scan order wins a tie. The scan also keeps the
// first non-finite value it meets, land cells included: no comparison would
// take a NaN.
struct ExtremePair {
    Extreme max{-9999.0f}, min{9999.0f};
    Extreme nonfinite{0.0f, -1, -1};  // column -1: every value was finite
    Extreme land{0.0f, -1, -1};       // column -1: no land cell, or every one 0
    bool finite() const { return nonfinite.i < 0; }
    void check(float v, int i, int j) {
        if (!std::isfinite(v) && finite()) nonfinite = {v, i, j};
    }
    void offer(float v, int i, int j) {
        check(v, i, j);
        if (v > max.value) max = {v, i, j};
        if (v < min.value) min = {v, i, j};
    }
    void offer_land(float v, int i, int j) {
        check(v, i, j);
        if (std::fabs(v) > std::fabs(land.value)) land = {v, i, j};
    }
    // The value of the largest magnitude, sea or land: the largest, the
    // smallest, then the land's, on a tie.
    Extreme peak() const {
        const Extreme p = std::fabs(min.value) > std::fabs(max.value) ? min : max;
        return std::fabs(land.value) > std::fabs(p.value) ? land : p;
    }
};
ExtremePair region_extremes(const CellWindow& w, const float* v, const float* lm);

}  // namespace surge
