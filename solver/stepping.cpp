// The region set-up and the per-step drivers are not built yet: a case is
// read and checked, and the step loop runs without changing any field.
#include "stepping.h"

#include "solver.h"

namespace surge {

void tsunami_init(Solver&) {}
void tsunami_mass(Solver&, int) {}
void tsunami_momentum(Solver&, int) {}
void tsunami_change(Solver&, int) {}
void tsunami_destroy(Solver& s) { s.ts = Tsunami{}; }

}  // namespace surge
