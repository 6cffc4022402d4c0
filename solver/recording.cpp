// Result recording is not built yet: these procedures write nothing.
#include "recording.h"

#include "solver.h"

namespace surge {

void tsunami_binout1b_unify_alloc(Solver&, int) {}
void tsunami_binout1b_alloc(Solver&, int) {}
void tsunami_binout1b_unify(Solver&, int) {}
void tsunami_binout1b(Solver&, int) {}
void tsunami_cal_arrivaltime(Solver&, int) {}
void tsunami_out_snapshot(Solver&, int) {}
void tsunami_out_end(Solver&) {}
void tsunami_binout1b_flush_unify(Solver&) {}
void tsunami_binout1b_flush_unify_dz(Solver&) {}
void tsunami_binout1b_flush(Solver&) {}

}  // namespace surge
