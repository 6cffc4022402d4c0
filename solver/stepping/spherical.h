// Latitude-longitude kernels of one region r and the exchange between a
// spherical parent and a Cartesian child r. The CalcParameter reader refuses
// geographic regions, so these serve only for completeness of the drivers.
#pragma once

namespace surge {

struct Solver;

void mass_spher(Solver& s, int r);
void momentum_spher(Solver& s, int r);
// Parent-to-child increment (vrt or upz, chosen by `field`: 'V' or 'Z').
void interpolate2d_s2c(Solver& s, int r, char field);
// Child's new levels fed back into its spherical parent.
void interpolate_c2s_boundary(Solver& s, int r);
// Boundary fluxes of the child from its spherical parent.
void interpolate_s2c_boundary(Solver& s, int r);

}  // namespace surge
