// Geometry and exchange of nested Cartesian regions: the footprint of a
// child in its parent's cells, parent-to-child interpolation of cell fields
// and child-to-parent feedback of depths and levels.
//
// A child covers the parent cells jt = (first column, first row, last
// column, last row), 1-based and inclusive in the parent's numbering; the
// exchange is built for children whose cells are one third of the parent's.
// Field pointers are 1-based (pass vec.data()): cell (i, j) of a region of
// inum columns is element (j-1)*inum + i.
#pragma once

#include <array>
#include <vector>

#include "state/tsunami.h"

namespace surge {

struct Solver;

using Footprint = std::array<int, 4>;

// Finds the parent cells that child covers, prints the "Connect (i,j):"
// line and stops with code 100 when the footprint is not inside the parent.
void searchconnectpoint(Solver& s, const RegionState& child, const RegionState& parent, Footprint& jt);

// Refuses (code 100) a nested region r that the exchange cannot serve: a
// spacing that is not one third of its parent's, a column or row count
// that is not a multiple of 3. Called before the footprint search.
void check_nesting_ratio(Solver& s, int r);
// Refuses (code 100) a footprint that touches the parent's outermost row
// or column: the exchange reads one parent cell beyond the footprint.
void check_nesting_margin(Solver& s, int r);

// Bilinear interpolation of a parent cell field (rows of p_inum cells from
// row p_jsta) onto the child's computed window c (refinement ratio 3); reads
// the parent one cell beyond jt.
void interpolate2d_c2c(int p_inum, int p_jsta, const CellWindow& c, const Footprint& jt, const float* parent,
                       float* child);

// Fills region r's increment field (vrt or upz) when the region has no
// window list of its own: zero for a top-level region, otherwise the
// parent's increment interpolated (announced by "  Start interpolate2d_C2C "
// + what). A child of another coordinate type is left alone.
void increment_from_parent(Solver& s, int r, std::vector<float> RegionState::*field, const char* what);

// The ring is the parent cells along the border of the child's footprint jt,
// each above an R x R block of the child's computed window.
//
// Parent still-water depth hz on the ring: the mean of the positive child
// depths of each block, where more than half are positive and the parent
// cell is sea (lm 0).
void jointh(const RegionState& child, RegionState& parent, int R);
// Parent new level (and total depth of a non-linear parent) on the ring from
// the child's new levels (level 2 arrays of z and dz).
void jointz(const RegionState& child, RegionState& parent, int R);

// The same for child region r and its parent base(r), with
// R = rxy(parent) div rxy(r).
void jointh(Solver& s, int r);
void jointz(Solver& s, int r);

}  // namespace surge
