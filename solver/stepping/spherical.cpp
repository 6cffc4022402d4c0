// The spherical kernels and sphere-to-Cartesian nesting are not built yet.
#include "stepping/spherical.h"

#include "state/solver.h"

namespace surge {

void mass_spher(Solver&, int) {}
void momentum_spher(Solver&, int) {}
void interpolate2d_s2c(Solver&, int, char) {}
void interpolate_c2s_boundary(Solver&, int) {}
void interpolate_s2c_boundary(Solver&, int) {}

}  // namespace surge
