/*
 * Solves a masked five-point system with BiCGSTAB preconditioned by a modified incomplete LU
 * factorisation. mzdcmp forms the inverse pivots, mzfrwd and mzbkwd apply the factorisation as two
 * triangular sweeps, mzax forms the matrix product and masked_dot the inner product. GridOps
 * bundles these operations and the work vectors for the bicgstab template, which drives the
 * iteration by calling its members. The factorisation and the sweeps run serially, since each cell
 * needs its west and south (or east and north) results first. Products and inner products are
 * shared among threads by row, with row sums added in row order.
 */
#include "stepping/dispersive/sub_solve_bcg.h"

#include <cmath>

#include "console/console.h"
#include "rules/bicgstab.h"
#include "rules/five_point.h"
#include "stepping/dispersive/rows.h"

namespace surge {

namespace {

// For example, with ld 10, cell (3, 2) sits at index 13.
inline int at(int i, int j, int ld) { return (j - 1) * ld + i; }

// Sum of x y over the system cells: per row in column order, then the row
// sums in row order, so the same bits at any thread count.
double masked_dot(const double* x, const double* y, const int32_t* mask, int ld, int nx, int ny, double* row_sum) {
    // With fewer than two rows there are no system cells.
    if (ny < 2) return 0.0;
    // Each row sums columns 2..nx (nx - 1 entries from column 2) into row_sum[j], so row_sum needs
    // at least ny + 1 entries.
    for_each_row(2, ny, nx, [&](int j) { row_sum[j] = masked_row_dot(x, y, mask, at(2, j, ld), nx - 1); });
    return sum_of_rows(row_sum, 2, ny);
}

// y(i,j) = (A x)(i,j) at one system cell; neighbours beyond the grid are 0.
inline double row_product(const FiveBands& a, const double* x, int k, int i, int j, int ld, int nx, int ny) {
    // West and south neighbours always lie in the grid because i and j are at least 2. East and
    // north ones past nx or ny are read as 0.
    const double xe = i < nx ? x[k + 1] : 0.0;
    const double xn = j < ny ? x[k + ld] : 0.0;
    return five_point_product(a.a0[k], x[k], a.a1[k], x[k - 1], a.a2[k], x[k - ld], a.a3[k], xe, a.a4[k], xn);
}

}  // namespace

void size_bcg_work(BcgWork& w, int ld, int ny_alloc) {
    // One entry more than ld * ny_alloc for the unused entry 0; for example, ld 100 and ny_alloc
    // 50 give 5001.
    const size_t c = static_cast<size_t>(ld) * static_cast<size_t>(ny_alloc) + 1;
    // Only d and row_sum are checked, since the other seven vectors are always assigned together
    // with d. On a reuse their old contents are kept.
    if (w.d.size() == c && w.row_sum.size() == static_cast<size_t>(ny_alloc) + 1) return;
    // Zero filling gives d the 0 entries off the system that mzdcmp requires.
    for (auto* v : {&w.d, &w.xt, &w.q, &w.r, &w.rh, &w.p, &w.v, &w.t}) v->assign(c, 0.0);
    w.row_sum.assign(static_cast<size_t>(ny_alloc) + 1, 0.0);
}

int mzdcmp(const BcgGrid& g, const FiveBands& a, double* d, double alpha, int modify) {
    const int32_t* mask = g.mask;
    const int ld = g.ld, nx = g.nx, ny = g.ny;
    if (ny < 2) return 1;
    // With modify 0 the discarded fill-in gets weight 0.
    const double am = modify != 0 ? alpha : 0.0;
    // Serial on purpose: each pivot reads the pivots of its west and south cells, so rows must go
    // south to north and columns west to east.
    for (int j = 2; j <= ny; ++j) {
        for (int i = 2; i <= nx; ++i) {
            const int k = at(i, j, ld);
            // Masked cells keep the d their caller left, which is 0, so their neighbours see no
            // coupling through them.
            if (mask[k] == 0) continue;
            const double piv = milu_inverse_pivot(a.a0[k], a.a1[k], d[k - 1], a.a3[k - 1], a.a4[k - 1], a.a2[k],
                                                  d[k - ld], a.a4[k - ld], a.a3[k - ld], am);
            // The pivot is stored before it is checked, so a failing one stays in d and later
            // cells are left untouched.
            d[k] = piv;
            // The finiteness test comes first so a negative infinite pivot reports a breakdown
            // rather than 0.
            if (!std::isfinite(piv)) return kBcgBreakdown;
            if (piv <= 0.0) return 0;
        }
    }
    return 1;
}

void mzfrwd(const BcgGrid& g, const double* d, const double* a1, const double* a2, double* y, const double* b) {
    const int32_t* mask = g.mask;
    const int ld = g.ld, nx = g.nx, ny = g.ny;
    // Each y reads the already swept west and south values. Off the system their weight d is 0, so
    // those terms drop out.
    for (int j = 2; j <= ny; ++j)
        for (int i = 2; i <= nx; ++i) {
            const int k = at(i, j, ld);
            if (mask[k] != 0) y[k] = forward_sweep_value(b[k], a1[k], d[k - 1], y[k - 1], a2[k], d[k - ld], y[k - ld]);
        }
}

void mzbkwd(const BcgGrid& g, const double* d, const double* a3, const double* a4, double* y, const double* w) {
    const int32_t* mask = g.mask;
    const int ld = g.ld, nx = g.nx, ny = g.ny;
    // The reverse order makes east and north values final before they are read. Since each cell
    // reads w[k] before writing y[k], the sweep can run in place.
    for (int j = ny; j >= 2; --j)
        for (int i = nx; i >= 2; --i) {
            const int k = at(i, j, ld);
            if (mask[k] == 0) continue;
            const double ye = i < nx ? y[k + 1] : 0.0;
            const double yn = j < ny ? y[k + ld] : 0.0;
            y[k] = backward_sweep_value(d[k], w[k], a3[k], ye, a4[k], yn);
        }
}

void mzminv(const BcgGrid& g, const double* d, const FiveBands& a, double* y, const double* b) {
    // The order cannot change: the backward sweep reads the whole forward result.
    mzfrwd(g, d, a.a1, a.a2, y, b);
    mzbkwd(g, d, a.a3, a.a4, y, y);
}

void mzax(const BcgGrid& g, const FiveBands& a, const double* x, double* y) {
    const int32_t* mask = g.mask;
    const int ld = g.ld, nx = g.nx, ny = g.ny;
    if (ny < 2) return;
    // Each y[k] reads only x, so rows can be split among threads.
    for_each_row(2, ny, nx, [&](int j) {
        for (int i = 2; i <= nx; ++i) {
            const int k = at(i, j, ld);
            if (mask[k] != 0) y[k] = row_product(a, x, k, i, j, ld, nx, ny);
        }
    });
}

double mzip(const BcgGrid& g, const double* x, const double* y) {
    // A fresh buffer per call, with room for row index ny, so this path does not share the work
    // arrays' row sums.
    std::vector<double> row_sum(static_cast<size_t>(g.ny_alloc > g.ny ? g.ny_alloc : g.ny) + 1, 0.0);
    return masked_dot(x, y, g.mask, g.ld, g.nx, g.ny, row_sum.data());
}

namespace {

// The vector operations of the iteration over the grid arrays: every loop
// visits the system cells of rows 2..ny, the rows shared among the threads.
struct GridOps {
    const BcgGrid& g;  // for the factorisation and the sweeps; the loops below read its fields as members
    const FiveBands& a;
    const double* b;
    double* x;
    double alpha;
    const int32_t* mask;
    int ld, nx, ny, modify;
    std::ostream& out;
    double *d, *xt, *q, *r, *rh, *p, *v, *t, *row_sum;

    // The working solution from x at the system cells, every vector 0
    // elsewhere (rows 1..ny, columns 1..nx).
    void start() const {
        // Rows and columns 1 are included so that all eight vectors are set there too, as
        // non-system cells.
        for_each_row(1, ny, nx, [&](int j) {
            for (int i = 1; i <= nx; ++i) {
                const int k = at(i, j, ld);
                bcg_start_cell({d, xt, q, r, rh, p, v, t}, k, i >= 2 && j >= 2 && mask[k] != 0, x);
            }
        });
    }

    // f(k) at every system cell.
    template <class F>
    void cells(F&& f) const {
        if (ny < 2) return;
        for_each_row(2, ny, nx, [&](int j) {
            for (int i = 2; i <= nx; ++i) {
                const int k = at(i, j, ld);
                if (mask[k] != 0) f(k, i, j);
            }
        });
    }

    int factorise() const { return mzdcmp(g, a, d, alpha, modify); }
    void precondition(double* y, const double* src) const { mzminv(g, d, a, y, src); }
    void product(const double* src, double* y) const { mzax(g, a, src, y); }
    void residual(double* y) const {
        // The true residual b - A xt, formed from the working solution rather than from x.
        cells([&](int k, int i, int j) { y[k] = b[k] - row_product(a, xt, k, i, j, ld, nx, ny); });
    }
    double dot(const double* u, const double* w) const { return masked_dot(u, w, mask, ld, nx, ny, row_sum); }
    void shadow() const {
        // The shadow residual and the first direction both start as the residual.
        cells([&](int k, int, int) { rh[k] = p[k] = r[k]; });
    }
    void less(double* y, double s, const double* z) const {
        cells([&](int k, int, int) { y[k] = bcg_less(y[k], s, z[k]); });
    }
    // The step and the new residual with its norm, one pass per row.
    double advance(double alpha_k, double omega) const {
        // Fusing the solution step, the residual update and the norm saves two extra passes. Each
        // row's partial sum is stored and then added in row order.
        if (ny < 2) return 0.0;
        for_each_row(2, ny, nx, [&](int j) {
            double s = 0.0;
            for (int i = 2; i <= nx; ++i) {
                const int k = at(i, j, ld);
                if (mask[k] == 0) continue;
                xt[k] = bcg_solution_step(xt[k], alpha_k, p[k], omega, r[k]);
                r[k] = bcg_less(r[k], omega, t[k]);
                s += r[k] * r[k];
            }
            row_sum[j] = s;
        });
        return sum_of_rows(row_sum, 2, ny);
    }
    void direction(double omega, double beta) const {
        cells([&](int k, int, int) { p[k] = bcg_direction(p[k], omega, v[k], beta, r[k]); });
    }
    void progress(int iter, double resnorm, double r0norm) const {
        // The first number is the relative residual, the square root of resnorm over r0norm; the
        // second is the square root of r0norm.
        out << FreeLine()
                   .text("m1bcgs iter:")
                   .i(iter)
                   .text(" res. norm:")
                   .d(std::sqrt(resnorm / r0norm))
                   .d(std::sqrt(r0norm))
                   .str()
            << '\n';
    }
    void finish() const {
        // Only system cells of x are written; the rest of x keeps the caller's values.
        cells([&](int k, int, int) { x[k] = xt[k]; });
    }
};

}  // namespace

BcgResult m1bcgs(std::ostream& out, const BcgGrid& g, const FiveBands& a, const double* b, double* x,
                 const BcgSettings& set, double alpha, int modify, BcgWork& w) {
    // Sizing comes first because reassigning may move the vectors the pointers below take.
    size_bcg_work(w, g.ld, g.ny_alloc);
    const GridOps ops{.g = g,
                      .a = a,
                      .b = b,
                      .x = x,
                      .alpha = alpha,
                      .mask = g.mask,
                      .ld = g.ld,
                      .nx = g.nx,
                      .ny = g.ny,
                      .modify = modify,
                      .out = out,
                      .d = w.d.data(),
                      .xt = w.xt.data(),
                      .q = w.q.data(),
                      .r = w.r.data(),
                      .rh = w.rh.data(),
                      .p = w.p.data(),
                      .v = w.v.data(),
                      .t = w.t.data(),
                      .row_sum = w.row_sum.data()};
    // Every vector must be initialised before bicgstab begins.
    ops.start();
    return bicgstab(ops, set);
}

}  // namespace surge
