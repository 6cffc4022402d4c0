// Creation and release of the region state: per-region scalars and lists,
// per-cell, per-face and per-row fields, and the arrival and maximum records.
#pragma once

namespace surge {

struct Solver;

// Allocates the per-region records of all na regions (cleared) and sets the
// module copy of na.
void alloc_region_params(Solver& s, int na);
// Copies parsed region block k into region r; enlarges region 1 by the
// sponge band (and moves its points and stations) when the sponge is on.
// k = 0 changes nothing.
void set_regional_param(Solver& s, int r, int k);
// Allocates and clears every region's per-cell (cnum+1), per-face
// (2*cnum+1) and per-row (ijmax+1) fields and the nesting work arrays
// (cmax+1); rxy and rt are reset to 0.
void alloc_tsunami_array(Solver& s);
// Coastal records of npt points per region, preset to -9999.
void alloc_threshold_1d(Solver& s, int npt);
// Land records per cell: maxsd 0, maxsdarrt and sdarrt -99.
void alloc_threshold_2d(Solver& s);

}  // namespace surge
