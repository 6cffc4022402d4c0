// Dispersive momentum corrections: each writes the new fluxes (level 2) of
// region r in place of the ordinary momentum kernel. The kernels are in
// stepping/dispersive/; the solve takes its tolerance, iteration limit and
// least depth from the run settings (Common::conv_val, max_iter, min_depth).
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
