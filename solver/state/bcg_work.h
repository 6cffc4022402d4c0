// The work arrays of the dispersive system's BiCGSTAB solve, held in the
// region state so that a solve allocates nothing once they have its size.
#pragma once

#include <vector>

namespace surge {

// Work arrays of one solve, kept by the caller from one call to the next so
// that a solve allocates nothing once they have the grid's size.
struct BcgWork {
    std::vector<double> d;   // inverse pivots of the preconditioner
    std::vector<double> xt;  // working solution
    std::vector<double> q, r, rh, p, v, t;
    std::vector<double> row_sum;  // per-row partial sums of the inner products
};

}  // namespace surge
