// No input sets a region's dispersive switch, so these are never called;
// the dispersive solver is not built yet.
#include "stepping/dispersive.h"

#include "state/solver.h"

namespace surge {

void momentum_disp(Solver&, int) {}
void nlmomentum_disp(Solver&, int) {}
void momentum_disp_spher(Solver&, int) {}

}  // namespace surge
