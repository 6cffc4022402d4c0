// The non-linear kernels are not built yet: a non-linear region keeps its
// levels and fluxes.
#include "nonlinear.h"

#include "solver.h"

namespace surge {

void nlmass(Solver&, int) {}
void caldmn(Solver&, int) {}
void nlmomentum(Solver&, int) {}
void overflow(Solver&, int) {}

}  // namespace surge
