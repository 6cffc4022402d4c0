// The BiCGSTAB iteration of the potential's solve, left-preconditioned with
// the modified incomplete-LU factorisation: the order of the vector
// operations, the scalars of each iteration, the stopping test and the
// outcomes, written once for the CPU solver (sub_solve_bcg) and the device
// layer, each of which supplies the vector operations over its own storage.
#pragma once

#include <cmath>

namespace surge {

// Outcomes of a solve (its `iter`), besides a positive iteration count.
inline constexpr int kBcgPivot = -1;      // a pivot of the factorisation is 0 or negative
inline constexpr int kBcgDiverged = -2;   // the residual grew beyond the divergence limit
inline constexpr int kBcgBreakdown = -3;  // a zero or non-finite inner product or pivot

// The solve's settings: converged when |r|^2 <= rel^2 |M^-1 b|^2 + abs^2 (r
// the preconditioned residual), diverged when |r| > div_lim, at most
// max_iter iterations.
struct BcgSettings {
    double rel, abs, div_lim;
    int max_iter;
};

// iter: the iteration that converged (1 when the guess already did),
// max_iter + 1 at the limit, or an outcome above. r0norm = |M^-1 b|,
// resnorm = the last |r| (both 0 when the factorisation failed).
struct BcgResult {
    int iter = kBcgPivot;
    double r0norm = 0.0, resnorm = 0.0;
};

// Whether a divisor is neither 0 nor infinite nor NaN.
inline bool bcg_usable(double v) { return v != 0.0 && std::isfinite(v); }

// Runs the iteration over the operations of `ops`, which holds the vectors
// b (right side), q (scratch), r (residual, and the intermediate s), rh
// (fixed shadow residual), p (direction), v and t, of one type V, besides
// the working solution x~, and provides:
//   int factorise()                the inverse pivots: 1, 0 (a pivot 0 or
//                                  negative) or kBcgBreakdown
//   void precondition(V y, V src)  y = M^-1 src
//   void product(V src, V y)       y = A src
//   void residual(V y)             y = b - A x~
//   double dot(V u, V w)           the inner product over the system cells
//   void shadow()                  rh = p = r
//   void less(V y, double a, V x)  y = y - a x
//   double advance(double alpha, double omega)
//                                  x~ += alpha p + omega r, r -= omega t;
//                                  returns r . r
//   void direction(double omega, double beta)  p = (p - omega v) beta + r
//   void progress(int iter, double resnorm, double r0norm)  after each
//                                  iteration's residual (squared norms)
//   void finish()                  x takes x~ at the system cells
// Every vector holds 0 off the system cells.
template <class Ops>
BcgResult bicgstab(Ops& ops, const BcgSettings& set) {
    BcgResult out;
    const int ok = ops.factorise();
    if (ok != 1) {
        out.iter = ok == 0 ? kBcgPivot : kBcgBreakdown;
        return out;
    }
    const double a2 = set.rel * set.rel;
    const double b2 = set.abs * set.abs;
    const double c2 = set.div_lim * set.div_lim;

    ops.precondition(ops.q, ops.b);
    const double r0norm = ops.dot(ops.q, ops.q);
    int iter = 1;
    ops.residual(ops.q);
    ops.precondition(ops.r, ops.q);
    double rho = ops.dot(ops.r, ops.r);
    double resnorm = rho;

    bool done = a2 * r0norm + b2 >= rho;
    if (!done) {
        ops.shadow();
        done = iter > set.max_iter;
    }
    while (!done) {
        ops.product(ops.p, ops.q);
        ops.precondition(ops.v, ops.q);
        const double rv = ops.dot(ops.rh, ops.v);
        const double alpha = rho / rv;
        if (!bcg_usable(rv) || !std::isfinite(alpha)) {
            iter = kBcgBreakdown;
            break;
        }
        // r becomes the intermediate residual s = r - alpha v.
        ops.less(ops.r, alpha, ops.v);
        ops.product(ops.r, ops.q);
        ops.precondition(ops.t, ops.q);
        const double tt = ops.dot(ops.t, ops.t);
        double omega = ops.dot(ops.r, ops.t) / tt;
        if (tt == 0.0 && ops.dot(ops.r, ops.r) == 0.0) {
            omega = 0.0;  // s = 0: the half step already solved the system exactly
        } else if (!bcg_usable(tt) || !std::isfinite(omega)) {
            iter = kBcgBreakdown;
            break;
        }
        resnorm = ops.advance(alpha, omega);
        ops.progress(iter, resnorm, r0norm);
        if (a2 * r0norm + b2 >= resnorm) break;
        if (!std::isfinite(resnorm)) {
            iter = kBcgBreakdown;
            break;
        }
        if (resnorm > c2) {
            iter = kBcgDiverged;
            break;
        }
        const double rho_new = ops.dot(ops.rh, ops.r);
        const double den = rho * omega;
        const double beta = (alpha * rho_new) / den;
        if (!bcg_usable(den) || !std::isfinite(beta)) {
            iter = kBcgBreakdown;
            break;
        }
        ops.direction(omega, beta);
        rho = rho_new;
        ++iter;
        done = iter > set.max_iter;
    }

    out.iter = iter;
    out.r0norm = std::sqrt(r0norm);
    out.resnorm = std::sqrt(resnorm);
    if (iter >= 0) ops.finish();
    return out;
}

}  // namespace surge
