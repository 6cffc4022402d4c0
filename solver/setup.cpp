// Region set-up and teardown are not built yet.
#include "solver.h"
#include "stepping.h"

namespace surge {

void tsunami_init(Solver&) {}
void tsunami_destroy(Solver& s) { s.ts = Tsunami{}; }

}  // namespace surge
