// A Cartesian child region (metres of a projected system) nested in a
// latitude-longitude parent (degrees). In the child's plane every parent cell
// is a general quadrilateral between its projected corners. The set-up
// projects the parent's cell centres and corners, finds the parent cell that
// encloses each child cell centre and the weights of the exchange, which then
// runs every step both ways: parent fluxes to the child's boundary, child
// levels back to the parent cells above the child's inner ring.
//
// The tables hold one such pair. Every child cell must lie in a parent cell
// at least three cells from the parent's edges: the exchange reads the
// parent's neighbours of that cell and the search looks three cells around.
#pragma once

#include <functional>
#include <ostream>

#include "state/tsunami.h"

namespace surge {

struct Solver;

// Projects n positions (degrees of longitude and latitude) into the child's
// plane (metres, easting first).
using LonLatToPlane = std::function<void(int n, const double* lon, const double* lat, double* x, double* y)>;

// Centre of child column i and row j in the child's plane: the offset in
// single precision, added to the double origin, rounded to single.
float child_x(const RegionState& c, int i);
float child_y(const RegionState& c, int j);

// Projected centre and corners of the parent's cells. Centres and north-east
// corners are projected; the other corners are the north-east corners of the
// neighbours, so adjacent cells share their corners exactly. Cells of the
// parent's first row or column have no corners (0).
void transll2xy(std::ostream& out, const RegionState& p, const LonLatToPlane& project, SphereNesting& sn);
// The enclosing parent cell of every child cell centre (cell_s2c). A point on
// the south or west edge of a cell belongs to it, one on its north or east
// edge to the neighbour. A child cell without one, or with one nearer than
// four cells to the parent's edges, stops the run with code 100.
void setcell_s2c(std::ostream& out, const RegionState& p, const RegionState& c, SphereNesting& sn);
// Weights of the enclosing cell's corners at the midpoint of each child
// boundary cell's outer face (the west or east face for a corner cell) and
// the unit normals of the enclosing cell's four edges.
void setcoef_s2c_boundary(std::ostream& out, const RegionState& p, const RegionState& c, SphereNesting& sn);
// For the parent cells above the child's ring lines (rows and columns 2 and
// next to last), the inner-ring child cell nearest the parent cell centre
// (cell_c2s) and the weights of that child cell's corners at the centre.
void setcoef_c2s_boundary(std::ostream& out, const RegionState& p, const RegionState& c, SphereNesting& sn);

// Parent cell field f interpolated onto the child field g (vrt or upz): the
// bilinear form of the enclosing cell's corner values, each the mean of the
// four cells sharing the corner; 0 where the enclosing cell holds 1e-5 or less.
void interpolate2d_s2c(std::ostream& out, const RegionState& p, const RegionState& c, const SphereNesting& sn,
                       const float* f, float* g);
// The child's boundary fluxes (m_wst, n_sth, the east column's m and the
// north row's n at level 2) from the parent's new fluxes: each flux of the
// parent cell taken along its edge's normal at the corners, interpolated to
// the face midpoint. A boundary cell shallower than 2.5 m is left alone.
void interpolate_s2c_boundary(const RegionState& p, RegionState& c, const SphereNesting& sn);
// The parent's new level above the child's ring from the child's new levels
// (corner means over wet cells, weighted at the parent cell centre).
void interpolate_c2s_boundary(RegionState& p, const RegionState& c, const SphereNesting& sn);

// Set-up of every Cartesian child of a latitude-longitude parent, with its
// progress lines; a second such child stops the run with code 100.
void setup_sphere_nesting(Solver& s);

// The same exchanges for child region r of the run.
// Parent-to-child increment (vrt or upz, chosen by `field`: 'V' or 'Z').
void interpolate2d_s2c(Solver& s, int r, char field);
// Region r's increment (vrt: 'V', upz: 'Z') when it has no window list of
// its own: zero at the top, else the parent's, interpolated (parents come
// first), announced by the progress line of its kind.
void increment_without_list(Solver& s, int r, char field);
void interpolate_c2s_boundary(Solver& s, int r);
void interpolate_s2c_boundary(Solver& s, int r);

}  // namespace surge
