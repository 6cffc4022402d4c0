#include "nesting/sphere_nesting.h"

#include "state/solver.h"

namespace surge {

void interpolate2d_s2c(Solver&, int, char) {}
void interpolate_c2s_boundary(Solver&, int) {}
void interpolate_s2c_boundary(Solver&, int) {}

}  // namespace surge
