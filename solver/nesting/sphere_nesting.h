// A Cartesian child region (metres of a projected system) nested in a
// latitude-longitude parent (degrees). In the child's plane every parent cell
// is a general quadrilateral; the set-up projects the parent's cell centres
// and corners, finds the parent cell enclosing each child cell centre and the
// weights of the exchange, which then runs every step.
#pragma once

namespace surge {

struct Solver;

// Parent-to-child increment (vrt or upz, chosen by `field`: 'V' or 'Z').
void interpolate2d_s2c(Solver& s, int r, char field);
// Child's new levels fed back into its spherical parent.
void interpolate_c2s_boundary(Solver& s, int r);
// Boundary fluxes of the child from its spherical parent.
void interpolate_s2c_boundary(Solver& s, int r);

}  // namespace surge
