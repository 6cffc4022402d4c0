// The per-cell and per-row operations of the potential's BiCGSTAB solve,
// shared by the CPU solver and the device kernels so that both form the
// same bits: the vector updates of one cell, the masked inner product of one
// row in column order, and the sum of the row sums in row order (the order
// that makes the result independent of the thread count and of how the
// device schedules its threads). The sweeps and the product of the
// preconditioned system are in five_point.h.
#pragma once

#include <cstdint>

#include "rules/host_device.h"

namespace surge {

// The work vectors of one solve: inverse pivots, working solution, scratch,
// residual, fixed shadow residual, direction, and the two preconditioned
// products.
struct BcgVectors {
    double *d, *xt, *q, *r, *rh, *p, *v, *t;
};

// Start of a solve at cell k: at a system cell the working solution takes
// the guess; elsewhere every vector holds 0, which the products and sweeps
// rely on.
SURGE_HD inline void bcg_start_cell(const BcgVectors& w, int k, bool system, const double* guess) {
    if (system)
        w.xt[k] = guess[k];
    else
        w.d[k] = w.xt[k] = w.q[k] = w.r[k] = w.rh[k] = w.p[k] = w.v[k] = w.t[k] = 0.0;
}

// y - a x: the residual less a multiple of another vector (r - alpha v,
// then s - omega t).
SURGE_HD inline double bcg_less(double y, double a, double x) { return y - a * x; }

// x + alpha p + omega s: the working solution's step.
SURGE_HD inline double bcg_solution_step(double x, double alpha, double p, double omega, double s) {
    return x + alpha * p + omega * s;
}

// (p - omega v) beta + r: the next search direction.
SURGE_HD inline double bcg_direction(double p, double omega, double v, double beta, double r) {
    return (p - omega * v) * beta + r;
}

// Sum of x y over the cells k0 .. k0 + count - 1 of one row whose mask is not
// 0, in column order.
SURGE_HD inline double masked_row_dot(const double* x, const double* y, const int32_t* mask, int k0, int count) {
    double s = 0.0;
    for (int k = k0; k < k0 + count; ++k)
        if (mask[k] != 0) s += x[k] * y[k];
    return s;
}

// Sum of the row sums of rows first .. last, in row order.
SURGE_HD inline double sum_of_rows(const double* row_sum, int first, int last) {
    double s = 0.0;
    for (int j = first; j <= last; ++j) s += row_sum[j];
    return s;
}

}  // namespace surge
