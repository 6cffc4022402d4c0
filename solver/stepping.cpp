// The per-step drivers are not built yet: the step loop runs without
// changing any field.
#include "stepping.h"

#include "solver.h"

namespace surge {

void tsunami_mass(Solver&, int) {}
void tsunami_momentum(Solver&, int) {}
void tsunami_change(Solver&, int) {}

}  // namespace surge
