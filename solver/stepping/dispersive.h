// Dispersive momentum corrections: each writes the new fluxes (level 2) of
// one region in place of the ordinary momentum kernel.
#pragma once

namespace surge {

struct Solver;

// Linear Cartesian region.
void momentum_disp(Solver& s, int region);
// Non-linear Cartesian region.
void nlmomentum_disp(Solver& s, int region);
// Linear latitude-longitude region.
void momentum_disp_spher(Solver& s, int region);

}  // namespace surge
