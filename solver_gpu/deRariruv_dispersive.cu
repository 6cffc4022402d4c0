// The device layer's dispersive terms: the Cartesian (linear and
// non-linear) and latitude-longitude dispersive momentum and the potential's
// solve by BiCGSTAB on the device.
#include <algorithm>
#include <cmath>

#include "deRariruv_state.h"
#include "kernels/dispersive.cuh"
#include "kernels/potential_solve.cuh"

namespace surge {

namespace {

// Weight of the discarded fill-in of the preconditioner, and the residual
// norm beyond which the solve is taken to diverge.
constexpr double kFillInWeight = 0.95;
constexpr double kDivergenceLimit = 1.0e30;

bool usable(double v) { return v != 0.0 && std::isfinite(v); }

// The non-linear work arrays of a dispersive region, as its kernels take them.
DispNLWork nl_work(const DispersiveArrays& d) {
    return {d.m_d_mm, d.m_d_nn, d.m_d_msq, d.m_d_nsq, d.m_d_ddm, d.m_d_ddn};
}

}  // namespace

// BiCGSTAB, left-preconditioned with the modified incomplete LU
// factorisation, over region r's system (csrValA, br) from the guess in psi,
// with the run's tolerance (absolute and relative) and iteration limit. The
// host drives the iteration from the inner products, which come back one
// by one; stopping test, outcomes and the arithmetic are the CPU solver's:
// converged when |r|^2 <= tol^2 (|M^-1 b|^2 + 1), r the preconditioned
// residual. psi takes the solution unless the factorisation failed, the
// residual diverged or the iteration broke down.
PotentialSolve DeviceLayer::solve_potential(int r) {
    State& l = *st_;
    RegionSlot& s = l.slot(r);
    DispersiveArrays& a = s.disp;
    const dim3 grid = l.m_h_gridDim[r - 1], block = l.m_h_blockDim;
    const dim3 rows_grid(static_cast<unsigned>(s.jnum / SOLVE_THREADS + 1)), rows_block(SOLVE_THREADS);
    // The wavefront block: whole warps enough for the longest diagonal, at
    // most SOLVE_THREADS.
    const int diagonal = std::max(std::min(s.inum, s.jnum) - 1, 1);
    const dim3 solve_block(
        static_cast<unsigned>(std::min((diagonal + WARP_SIZE - 1) / WARP_SIZE * WARP_SIZE, SOLVE_THREADS)));
    const int q_r = r - 1;
    const double* val = a.m_d_csrValA;
    const int* row_ptr = a.m_d_csrRowPtrA;
    const int* imap = a.m_d_imap;
    double *x = a.m_d_xt, *d = a.m_d_pivot, *q = a.m_d_q, *res = a.m_d_r, *shadow = a.m_d_rw, *p = a.m_d_p;
    double *v = a.m_d_ph, *t = a.m_d_t, *sums = a.m_d_sums;
    const double* b = a.m_d_br;
    double* const total = sums + s.jnum;

    const auto read_total = [&l, total] {
        double value = 0.0;
        l.download(&value, total, 1);
        return value;
    };
    const auto dot = [&](const double* u, const double* w) {
        KERNEL_LAUNCH(Bcg_RowDot_Kernel, rows_grid, rows_block, 0)(q_r, imap, u, w, sums);
        CHECK_LAUNCH();
        KERNEL_LAUNCH(Bcg_SumRows_Kernel, dim3(1), dim3(1), 0)(q_r, sums);
        CHECK_LAUNCH();
        return read_total();
    };
    const auto minv = [&](double* y, const double* src) {
        KERNEL_LAUNCH(Bcg_Forward_Kernel, dim3(1), solve_block, 0)(q_r, val, row_ptr, imap, d, y, src);
        CHECK_LAUNCH();
        KERNEL_LAUNCH(Bcg_Backward_Kernel, dim3(1), solve_block, 0)(q_r, val, row_ptr, imap, d, y);
        CHECK_LAUNCH();
    };
    const auto product = [&](const double* src, double* y) {
        KERNEL_LAUNCH(Bcg_Product_Kernel, grid, block, 0)(q_r, val, row_ptr, imap, src, y);
        CHECK_LAUNCH();
    };

    PotentialSolve out;
    KERNEL_LAUNCH(Bcg_Start_Kernel, grid, block, 0)(q_r, imap, a.m_d_psi, x, d, q, res, shadow, p, v, t);
    CHECK_LAUNCH();
    // The pivots' outcomes go to q, which the first sweep overwrites.
    KERNEL_LAUNCH(Bcg_Pivot_Kernel, dim3(1), solve_block, 0)(q_r, val, row_ptr, imap, d, q, kFillInWeight);
    CHECK_LAUNCH();
    KERNEL_LAUNCH(Bcg_RowFirstFailure_Kernel, rows_grid, rows_block, 0)(q_r, imap, q, sums);
    CHECK_LAUNCH();
    KERNEL_LAUNCH(Bcg_FirstFailure_Kernel, dim3(1), dim3(1), 0)(q_r, sums);
    CHECK_LAUNCH();
    const double failure = read_total();
    if (failure != 0.0) {
        out.iter = failure == 1.0 ? kBcgPivot : kBcgBreakdown;
        return out;
    }

    const double tol2 = l.m_h_conv_tol * l.m_h_conv_tol;
    const double c2 = kDivergenceLimit * kDivergenceLimit;
    minv(q, b);
    double r0norm = dot(q, q);
    int iter = 1;
    KERNEL_LAUNCH(Bcg_Residual_Kernel, grid, block, 0)(q_r, val, row_ptr, imap, b, x, q);
    CHECK_LAUNCH();
    minv(res, q);
    double rho = dot(res, res);
    double resnorm = rho;
    bool done = tol2 * r0norm + tol2 >= rho;
    if (!done) {
        KERNEL_LAUNCH(Bcg_Shadow_Kernel, grid, block, 0)(q_r, imap, res, shadow, p);
        CHECK_LAUNCH();
        done = iter > l.m_h_max_iter;
    }
    while (!done) {
        product(p, q);
        minv(v, q);
        const double rv = dot(shadow, v);
        const double alpha = rho / rv;
        if (!usable(rv) || !std::isfinite(alpha)) {
            iter = kBcgBreakdown;
            break;
        }
        // res becomes the intermediate residual s = r - alpha v.
        KERNEL_LAUNCH(Bcg_Subtract_Kernel, grid, block, 0)(q_r, imap, res, v, alpha);
        CHECK_LAUNCH();
        product(res, q);
        minv(t, q);
        const double tt = dot(t, t);
        double omega = dot(res, t) / tt;
        if (tt == 0.0 && dot(res, res) == 0.0) {
            omega = 0.0;  // s = 0: the half step already solved the system exactly
        } else if (!usable(tt) || !std::isfinite(omega)) {
            iter = kBcgBreakdown;
            break;
        }
        KERNEL_LAUNCH(Bcg_Advance_Kernel, grid, block, 0)(q_r, imap, x, p, res, t, alpha, omega);
        CHECK_LAUNCH();
        resnorm = dot(res, res);
        if (tol2 * r0norm + tol2 >= resnorm) break;
        if (!std::isfinite(resnorm)) {
            iter = kBcgBreakdown;
            break;
        }
        if (resnorm > c2) {
            iter = kBcgDiverged;
            break;
        }
        const double rho_new = dot(shadow, res);
        const double den = rho * omega;
        const double beta = (alpha * rho_new) / den;
        if (!usable(den) || !std::isfinite(beta)) {
            iter = kBcgBreakdown;
            break;
        }
        KERNEL_LAUNCH(Bcg_Direction_Kernel, grid, block, 0)(q_r, imap, p, v, res, omega, beta);
        CHECK_LAUNCH();
        rho = rho_new;
        ++iter;
        done = iter > l.m_h_max_iter;
    }
    out.iter = iter;
    out.r0norm = std::sqrt(r0norm);
    out.resnorm = std::sqrt(resnorm);
    if (iter >= 0) {
        KERNEL_LAUNCH(Bcg_Finish_Kernel, grid, block, 0)(q_r, imap, x, a.m_d_psi);
        CHECK_LAUNCH();
    }
    return out;
}

PotentialSolve DeviceLayer::deRariruvSolvePotential(int r) {
    CHECK_CUDA(cudaDeviceSynchronize());
    return solve_potential(r);
}

bool DeviceLayer::solve_cartesian_system(int r) {
    const State& l = *st_;
    const RegionSlot& s = l.slot(r);
    const DispersiveArrays& d = s.disp;
    const float dx = l.m_h_dx[r - 1], dy = l.m_h_dy[r - 1];
    KERNEL_LAUNCH(MomentumDisp_SetEquationCoef_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)
    (r - 1, s.m_d_m.dev, s.m_d_n.dev, d.m_d_f1, d.m_d_f2, d.m_d_csrValA, d.m_d_psi, d.m_d_br, s.m_d_hz, s.m_d_hm,
     s.m_d_hn, d.m_d_imap, d.m_d_csrRowPtrA, dx, dy);
    CHECK_LAUNCH();
    CHECK_CUDA(cudaDeviceSynchronize());
    return solve_potential(r).iter != kBcgBreakdown;
}

void DeviceLayer::deRariruvMomentumDisp(int r, int cnum, bool copy_back, bool synchronise) {
    const State& l = *st_;
    const RegionSlot& s = l.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    const dim3 grid = l.m_h_gridDim[r - 1], block = l.m_h_blockDim;
    const float dx = l.m_h_dx[r - 1], dy = l.m_h_dy[r - 1];
    const DispersiveArrays& d = s.disp;
    KERNEL_LAUNCH(MomentumDisp_SetForcing_Kernel, grid, block, 0)
    (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev, d.m_d_f1, d.m_d_f2, d.m_d_imap, s.m_d_hz, s.m_d_hm, s.m_d_hn, dx,
     dy);
    CHECK_LAUNCH();
    // The system's rows read the forcing, the provisional fluxes and the
    // mask of their neighbours: the first pass finishes everywhere first.
    CHECK_CUDA(cudaDeviceSynchronize());
    const bool correct = solve_cartesian_system(r);
    KERNEL_LAUNCH(MomentumDisp_AddDispersiveTerms_Kernel, grid, block, 0)
    (r - 1, s.m_d_m.dev, s.m_d_n.dev, d.m_d_f1, d.m_d_f2, d.m_d_psi, s.m_d_hm, s.m_d_hn, d.m_d_imap, dx, dy, correct);
    CHECK_LAUNCH();
    end_momentum(r, cnum, copy_back, synchronise);
}

void DeviceLayer::deRariruvMomentumDispNL(int r, int cnum, bool& wall_changed, bool copy_back, bool synchronise) {
    const State& l = *st_;
    const RegionSlot& s = l.slot(r);
    const dim3 grid = l.m_h_gridDim[r - 1], block = l.m_h_blockDim;
    const float dx = l.m_h_dx[r - 1], dy = l.m_h_dy[r - 1];
    const DispersiveArrays& d = s.disp;
    const DispNLWork w = nl_work(d);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(MomentumDispNL_Prepare_Kernel, grid, block, 0)
    (r - 1, s.m_d_m.dev, s.m_d_n.dev, d.m_d_f1, d.m_d_f2, w);
    CHECK_LAUNCH();
    // Each pass reads the previous one's results of the neighbours.
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(MomentumDispNL_SetForcing_Kernel, grid, block, 0)
    (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev, s.m_d_dz.dev, s.m_d_dm.dev, s.m_d_dn.dev, d.m_d_f1, d.m_d_f2, w,
     d.m_d_imap, s.m_d_hz, s.m_d_hm, s.m_d_hn, s.m_d_fm, s.m_d_ir, dx, dy);
    CHECK_LAUNCH();
    CHECK_CUDA(cudaDeviceSynchronize());
    const bool correct = solve_cartesian_system(r);
    KERNEL_LAUNCH(MomentumDispNL_AddDispersiveTerms_Kernel, grid, block, 0)
    (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev, s.m_d_dz.dev, s.m_d_dm.dev, s.m_d_dn.dev, d.m_d_f1, d.m_d_f2, w,
     d.m_d_psi, s.m_d_hz, s.m_d_hm, s.m_d_hn, s.m_d_fm, s.m_d_ir, d.m_d_imap, dx, dy, correct);
    CHECK_LAUNCH();
    // The wall treatment of the corrected fluxes.
    wall_faces(r, wall_changed);
    end_momentum(r, cnum, copy_back, synchronise);
}

void DeviceLayer::deRariruvMomentumDispSpher(int r, int cnum, bool copy_back, bool synchronise) {
    const State& l = *st_;
    const RegionSlot& s = l.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    const dim3 grid = l.m_h_gridDim[r - 1], block = l.m_h_blockDim;
    const DispersiveArrays& d = s.disp;
    KERNEL_LAUNCH(MomentumDisp_SetIMAP_Kernel, grid, block, 0)(r - 1, d.m_d_imap, s.m_d_hz);
    CHECK_LAUNCH();
    // The system's rows read the forcing of the west and south neighbours:
    // two launches, so the first pass has finished everywhere before the
    // second starts.
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(MomentumDispSpher_SetForcing_Kernel, grid, block, 0)
    (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev, d.m_d_f1, d.m_d_f2, s.m_d_hm, s.m_d_hn);
    CHECK_LAUNCH();
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(MomentumDispSpher_SetEquationCoef_Kernel, grid, block, 0)
    (r - 1, s.m_d_m.dev, s.m_d_n.dev, d.m_d_f1, d.m_d_f2, d.m_d_csrValA, d.m_d_psi, d.m_d_br, s.m_d_hz, s.m_d_hm,
     s.m_d_hn, d.m_d_imap, d.m_d_csrRowPtrA);
    CHECK_LAUNCH();
    CHECK_CUDA(cudaDeviceSynchronize());
    // A breakdown of the solve leaves the provisional fluxes uncorrected.
    const bool correct = solve_potential(r).iter != kBcgBreakdown;
    KERNEL_LAUNCH(MomentumDispSpher_AddDispersiveTerms_Kernel, grid, block, 0)
    (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev, d.m_d_f1, d.m_d_f2, d.m_d_psi, s.m_d_hz, s.m_d_hm, s.m_d_hn,
     d.m_d_imap, correct);
    CHECK_LAUNCH();
    end_momentum(r, cnum, copy_back, synchronise);
}

}  // namespace surge
