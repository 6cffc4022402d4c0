#include "stepping/dispersive/sub_solve_bcg.h"

#include <cmath>

#include "console/console.h"
#include "rules/five_point.h"
#include "stepping/dispersive/rows.h"

namespace surge {

namespace {

inline int at(int i, int j, int ld) { return (j - 1) * ld + i; }

// Sum of the per-row partial sums in row order: the same bits at any
// thread count.
double sum_rows(const double* row_sum, int ny) {
    double s = 0.0;
    for (int j = 2; j <= ny; ++j) s += row_sum[j];
    return s;
}

double masked_dot(const double* x, const double* y, const int32_t* mask, int ld, int nx, int ny, double* row_sum) {
    if (ny < 2) return 0.0;
    for_each_row(2, ny, nx, [&](int j) {
        double s = 0.0;
        for (int i = 2; i <= nx; ++i) {
            const int k = at(i, j, ld);
            if (mask[k] != 0) s += x[k] * y[k];
        }
        row_sum[j] = s;
    });
    return sum_rows(row_sum, ny);
}

// y(i,j) = (A x)(i,j) at one system cell; neighbours beyond the grid are 0.
inline double row_product(const FiveBands& a, const double* x, int k, int i, int j, int ld, int nx, int ny) {
    const double xe = i < nx ? x[k + 1] : 0.0;
    const double xn = j < ny ? x[k + ld] : 0.0;
    return five_point_product(a.a0[k], x[k], a.a1[k], x[k - 1], a.a2[k], x[k - ld], a.a3[k], xe, a.a4[k], xn);
}

bool usable(double v) { return v != 0.0 && std::isfinite(v); }

}  // namespace

void size_bcg_work(BcgWork& w, int ld, int ny_alloc) {
    const size_t c = static_cast<size_t>(ld) * static_cast<size_t>(ny_alloc) + 1;
    if (w.d.size() == c && w.row_sum.size() == static_cast<size_t>(ny_alloc) + 1) return;
    for (auto* v : {&w.d, &w.xt, &w.q, &w.r, &w.rh, &w.p, &w.v, &w.t}) v->assign(c, 0.0);
    w.row_sum.assign(static_cast<size_t>(ny_alloc) + 1, 0.0);
}

void mzdcmp(const FiveBands& a, double* d, double alpha, const int32_t* mask, int ld, int, int nx, int ny, int modify,
            int& ok) {
    ok = 1;
    if (ny < 2) return;
    const double am = modify != 0 ? alpha : 0.0;
    for (int j = 2; j <= ny; ++j) {
        for (int i = 2; i <= nx; ++i) {
            const int k = at(i, j, ld);
            if (mask[k] == 0) continue;
            const double piv = milu_inverse_pivot(a.a0[k], a.a1[k], d[k - 1], a.a3[k - 1], a.a4[k - 1], a.a2[k],
                                                  d[k - ld], a.a4[k - ld], a.a3[k - ld], am);
            d[k] = piv;
            if (!std::isfinite(piv)) {
                ok = kBcgBreakdown;
                return;
            }
            if (piv <= 0.0) {
                ok = 0;
                return;
            }
        }
    }
}

void mzfrwd(const double* d, const double* a1, const double* a2, double* y, const double* b, const int32_t* mask,
            int ld, int, int nx, int ny) {
    for (int j = 2; j <= ny; ++j)
        for (int i = 2; i <= nx; ++i) {
            const int k = at(i, j, ld);
            if (mask[k] != 0) y[k] = forward_sweep_value(b[k], a1[k], d[k - 1], y[k - 1], a2[k], d[k - ld], y[k - ld]);
        }
}

void mzbkwd(const double* d, const double* a3, const double* a4, double* y, const double* w, const int32_t* mask,
            int ld, int, int nx, int ny) {
    for (int j = ny; j >= 2; --j)
        for (int i = nx; i >= 2; --i) {
            const int k = at(i, j, ld);
            if (mask[k] == 0) continue;
            const double ye = i < nx ? y[k + 1] : 0.0;
            const double yn = j < ny ? y[k + ld] : 0.0;
            y[k] = backward_sweep_value(d[k], w[k], a3[k], ye, a4[k], yn);
        }
}

void mzminv(const double* d, const FiveBands& a, double* y, const double* b, const int32_t* mask, int ld, int ny_alloc,
            int nx, int ny) {
    mzfrwd(d, a.a1, a.a2, y, b, mask, ld, ny_alloc, nx, ny);
    mzbkwd(d, a.a3, a.a4, y, y, mask, ld, ny_alloc, nx, ny);
}

void mzax(const FiveBands& a, const double* x, double* y, const int32_t* mask, int ld, int, int nx, int ny) {
    if (ny < 2) return;
    for_each_row(2, ny, nx, [&](int j) {
        for (int i = 2; i <= nx; ++i) {
            const int k = at(i, j, ld);
            if (mask[k] != 0) y[k] = row_product(a, x, k, i, j, ld, nx, ny);
        }
    });
}

void mzip(const double* x, const double* y, double& s, const int32_t* mask, int ld, int ny_alloc, int nx, int ny) {
    std::vector<double> row_sum(static_cast<size_t>(ny_alloc > ny ? ny_alloc : ny) + 1, 0.0);
    s = masked_dot(x, y, mask, ld, nx, ny, row_sum.data());
}

void m1bcgs(std::ostream& out, const FiveBands& a, const double* b, double* x, double alpha, double tol_abs,
            double tol_rel, double div_lim, double& r0norm, double& resnorm, const int32_t* mask, int ld, int ny_alloc,
            int nx, int ny, int modify, int max_iter, int& iter, BcgWork& w) {
    size_bcg_work(w, ld, ny_alloc);
    double* d = w.d.data();
    double* xt = w.xt.data();
    double* q = w.q.data();
    double* r = w.r.data();
    double* rh = w.rh.data();
    double* p = w.p.data();
    double* v = w.v.data();
    double* t = w.t.data();
    double* row_sum = w.row_sum.data();
    auto system = [&](int k, int i, int j) { return i >= 2 && j >= 2 && mask[k] != 0; };

    // The working solution starts from x; every work vector holds 0 outside
    // the system, which the products and sweeps rely on.
    for_each_row(1, ny, nx, [&](int j) {
        for (int i = 1; i <= nx; ++i) {
            const int k = at(i, j, ld);
            if (system(k, i, j)) {
                xt[k] = x[k];
            } else {
                d[k] = xt[k] = q[k] = r[k] = rh[k] = p[k] = v[k] = t[k] = 0.0;
            }
        }
    });

    r0norm = 0.0;
    resnorm = 0.0;
    iter = kBcgPivot;
    int ok = 1;
    mzdcmp(a, d, alpha, mask, ld, ny_alloc, nx, ny, modify, ok);
    if (ok != 1) {
        iter = ok == 0 ? kBcgPivot : kBcgBreakdown;
        return;
    }
    const double a2 = tol_rel * tol_rel;
    const double b2 = tol_abs * tol_abs;
    const double c2 = div_lim * div_lim;
    auto dot = [&](const double* u, const double* z) { return masked_dot(u, z, mask, ld, nx, ny, row_sum); };
    auto minv = [&](double* y, const double* src) { mzminv(d, a, y, src, mask, ld, ny_alloc, nx, ny); };

    minv(q, b);
    r0norm = dot(q, q);
    iter = 1;
    if (ny >= 2) {
        for_each_row(2, ny, nx, [&](int j) {
            for (int i = 2; i <= nx; ++i) {
                const int k = at(i, j, ld);
                if (mask[k] != 0) q[k] = b[k] - row_product(a, xt, k, i, j, ld, nx, ny);
            }
        });
    }
    minv(r, q);
    double rho = dot(r, r);
    resnorm = rho;

    bool done = a2 * r0norm + b2 >= rho;
    if (!done) {
        for_each_row(2, ny, nx, [&](int j) {
            for (int i = 2; i <= nx; ++i) {
                const int k = at(i, j, ld);
                if (mask[k] != 0) rh[k] = p[k] = r[k];
            }
        });
        done = iter > max_iter;
    }
    while (!done) {
        mzax(a, p, q, mask, ld, ny_alloc, nx, ny);
        minv(v, q);
        const double rv = dot(rh, v);
        const double alpha_k = rho / rv;
        if (!usable(rv) || !std::isfinite(alpha_k)) {
            iter = kBcgBreakdown;
            break;
        }
        // r becomes the intermediate residual s = r - alpha_k v.
        for_each_row(2, ny, nx, [&](int j) {
            for (int i = 2; i <= nx; ++i) {
                const int k = at(i, j, ld);
                if (mask[k] != 0) r[k] = r[k] - alpha_k * v[k];
            }
        });
        mzax(a, r, q, mask, ld, ny_alloc, nx, ny);
        minv(t, q);
        const double tt = dot(t, t);
        double omega = dot(r, t) / tt;
        if (tt == 0.0 && dot(r, r) == 0.0) {
            omega = 0.0;  // s = 0: the half step already solved the system exactly
        } else if (!usable(tt) || !std::isfinite(omega)) {
            iter = kBcgBreakdown;
            break;
        }
        // x~ += alpha_k p + omega s; r = s - omega t; resnorm = r.r, per row.
        for_each_row(2, ny, nx, [&](int j) {
            double s = 0.0;
            for (int i = 2; i <= nx; ++i) {
                const int k = at(i, j, ld);
                if (mask[k] == 0) continue;
                xt[k] = xt[k] + alpha_k * p[k] + omega * r[k];
                r[k] = r[k] - omega * t[k];
                s += r[k] * r[k];
            }
            row_sum[j] = s;
        });
        resnorm = ny >= 2 ? sum_rows(row_sum, ny) : 0.0;
        out << FreeLine()
                   .text("m1bcgs iter:")
                   .i(iter)
                   .text(" res. norm:")
                   .d(std::sqrt(resnorm / r0norm))
                   .d(std::sqrt(r0norm))
                   .str()
            << '\n';
        if (a2 * r0norm + b2 >= resnorm) break;
        if (!std::isfinite(resnorm)) {
            iter = kBcgBreakdown;
            break;
        }
        if (resnorm > c2) {
            iter = kBcgDiverged;
            break;
        }
        const double rho_new = dot(rh, r);
        const double den = rho * omega;
        const double beta = (alpha_k * rho_new) / den;
        if (!usable(den) || !std::isfinite(beta)) {
            iter = kBcgBreakdown;
            break;
        }
        for_each_row(2, ny, nx, [&](int j) {
            for (int i = 2; i <= nx; ++i) {
                const int k = at(i, j, ld);
                if (mask[k] != 0) p[k] = (p[k] - omega * v[k]) * beta + r[k];
            }
        });
        rho = rho_new;
        ++iter;
        done = iter > max_iter;
    }

    r0norm = std::sqrt(r0norm);
    resnorm = std::sqrt(resnorm);
    if (iter >= 0) {
        for_each_row(2, ny, nx, [&](int j) {
            for (int i = 2; i <= nx; ++i) {
                const int k = at(i, j, ld);
                if (mask[k] != 0) x[k] = xt[k];
            }
        });
    }
}

}  // namespace surge
