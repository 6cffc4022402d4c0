// Result recording: station series, arrival times and maxima, snapshots and
// end-of-run outputs, all written below project + "/OUTPUT/".
#pragma once

namespace surge {

struct Solver;

void tsunami_binout1b_unify_alloc(Solver& s, int ke);
void tsunami_binout1b_alloc(Solver& s, int ke);
void tsunami_binout1b_unify(Solver& s, int step);
void tsunami_binout1b(Solver& s, int step);
void tsunami_cal_arrivaltime(Solver& s, int step);
void tsunami_out_snapshot(Solver& s, int step);
void tsunami_out_end(Solver& s);
void tsunami_binout1b_flush_unify(Solver& s);
void tsunami_binout1b_flush_unify_dz(Solver& s);
void tsunami_binout1b_flush(Solver& s);

}  // namespace surge
