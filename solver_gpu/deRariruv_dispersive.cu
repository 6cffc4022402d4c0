// The device layer's dispersive terms: the Cartesian (linear and
// non-linear) and latitude-longitude dispersive momentum and the potential's
// solve by BiCGSTAB on the device.
#include <algorithm>

#include "deRariruv_state.h"
#include "kernels/dispersive.cuh"
#include "kernels/potential_solve.cuh"
#include "stepping/dispersive/bcg_iteration.h"

namespace surge {

namespace {

// Weight of the discarded fill-in of the preconditioner, and the residual
// norm beyond which the solve is taken to diverge.
constexpr double kFillInWeight = 0.95;
constexpr double kDivergenceLimit = 1.0e30;

// The non-linear work arrays of a dispersive region, as its kernels take them.
DispNLWork nl_work(const DispersiveArrays& d) {
    return {d.m_d_mm, d.m_d_nn, d.m_d_msq, d.m_d_nsq, d.m_d_ddm, d.m_d_ddn};
}

// The vector operations of the potential's solve over region r's device
// arrays, for the iteration both builds run (bcg_iteration.h): each a launch
// over the system cells (the sweeps as wavefronts in one block), an inner
// product summed along the rows and then in row order on the device, its
// total read back.
struct DeviceBcgOps {
    DeviceLayer::State& l;
    int q_r;  // the region's index, r - 1
    dim3 grid, block, rows_grid, rows_block, solve_block;
    const double* val;
    const int *row_ptr, *imap;
    double *sums, *total, *d, *xt, *psi;  // psi: the guess, and then the solution
    // The vectors the iteration names: right side, scratch, residual, fixed
    // shadow residual, direction and the two preconditioned products.
    const double* b;
    double *q, *r, *rh, *p, *v, *t;

    DeviceLayer::State& layer_state() const { return l; }  // for CHECK_CUDA
    double read_total() const {
        double value = 0.0;
        l.download(&value, total, 1);
        return value;
    }
    // The first failed pivot's outcome in row order: 1 none, 0 one not
    // positive, kBcgBreakdown one not finite. The outcomes go to q, which
    // the first sweep overwrites.
    int factorise() const {
        KERNEL_LAUNCH(Bcg_Pivot_Kernel, dim3(1), solve_block, 0)(q_r, val, row_ptr, imap, d, q, kFillInWeight);
        CHECK_LAUNCH();
        KERNEL_LAUNCH(Bcg_RowFirstFailure_Kernel, rows_grid, rows_block, 0)(q_r, imap, q, sums);
        CHECK_LAUNCH();
        KERNEL_LAUNCH(Bcg_FirstFailure_Kernel, dim3(1), dim3(1), 0)(q_r, sums);
        CHECK_LAUNCH();
        const double failure = read_total();
        return failure == 0.0 ? 1 : failure == 1.0 ? 0 : kBcgBreakdown;
    }
    void precondition(double* y, const double* src) const {
        KERNEL_LAUNCH(Bcg_Forward_Kernel, dim3(1), solve_block, 0)(q_r, val, row_ptr, imap, d, y, src);
        CHECK_LAUNCH();
        KERNEL_LAUNCH(Bcg_Backward_Kernel, dim3(1), solve_block, 0)(q_r, val, row_ptr, imap, d, y);
        CHECK_LAUNCH();
    }
    void product(const double* src, double* y) const {
        KERNEL_LAUNCH(Bcg_Product_Kernel, grid, block, 0)(q_r, val, row_ptr, imap, src, y);
        CHECK_LAUNCH();
    }
    void residual(double* y) const {
        KERNEL_LAUNCH(Bcg_Residual_Kernel, grid, block, 0)(q_r, val, row_ptr, imap, b, xt, y);
        CHECK_LAUNCH();
    }
    double dot(const double* u, const double* w) const {
        KERNEL_LAUNCH(Bcg_RowDot_Kernel, rows_grid, rows_block, 0)(q_r, imap, u, w, sums);
        CHECK_LAUNCH();
        KERNEL_LAUNCH(Bcg_SumRows_Kernel, dim3(1), dim3(1), 0)(q_r, sums);
        CHECK_LAUNCH();
        return read_total();
    }
    void shadow() const {
        KERNEL_LAUNCH(Bcg_Shadow_Kernel, grid, block, 0)(q_r, imap, r, rh, p);
        CHECK_LAUNCH();
    }
    void less(double* y, double a, const double* x) const {
        KERNEL_LAUNCH(Bcg_Subtract_Kernel, grid, block, 0)(q_r, imap, y, x, a);
        CHECK_LAUNCH();
    }
    double advance(double alpha, double omega) const {
        KERNEL_LAUNCH(Bcg_Advance_Kernel, grid, block, 0)(q_r, imap, xt, p, r, t, alpha, omega);
        CHECK_LAUNCH();
        return dot(r, r);
    }
    void direction(double omega, double beta) const {
        KERNEL_LAUNCH(Bcg_Direction_Kernel, grid, block, 0)(q_r, imap, p, v, r, omega, beta);
        CHECK_LAUNCH();
    }
    void progress(int, double, double) const {}  // the device build prints no progress line
    void finish() const {
        KERNEL_LAUNCH(Bcg_Finish_Kernel, grid, block, 0)(q_r, imap, xt, psi);
        CHECK_LAUNCH();
    }
};

}  // namespace

// BiCGSTAB, left-preconditioned with the modified incomplete LU
// factorisation, over region r's system (csrValA, br) from the guess in psi,
// with the run's tolerance (relative and absolute alike) and iteration
// limit: the CPU solver's iteration over the device's vector operations.
// psi takes the solution unless the factorisation failed, the residual
// diverged or the iteration broke down.
PotentialSolve DeviceLayer::solve_potential(int r) {
    State& l = *st_;
    RegionSlot& s = l.slot(r);
    DispersiveArrays& a = s.disp;
    // The wavefront block: whole warps enough for the longest diagonal, at
    // most SOLVE_THREADS.
    const int diagonal = std::max(std::min(s.inum, s.jnum) - 1, 1);
    const DeviceBcgOps ops{
        .l = l,
        .q_r = r - 1,
        .grid = l.m_h_gridDim[r - 1],
        .block = l.m_h_blockDim,
        .rows_grid = dim3(static_cast<unsigned>(s.jnum / SOLVE_THREADS + 1)),
        .rows_block = dim3(SOLVE_THREADS),
        .solve_block =
            dim3(static_cast<unsigned>(std::min((diagonal + WARP_SIZE - 1) / WARP_SIZE * WARP_SIZE, SOLVE_THREADS))),
        .val = a.m_d_csrValA,
        .row_ptr = a.m_d_csrRowPtrA,
        .imap = a.m_d_imap,
        .sums = a.m_d_sums,
        .total = a.m_d_sums + s.jnum,
        .d = a.m_d_pivot,
        .xt = a.m_d_xt,
        .psi = a.m_d_psi,
        .b = a.m_d_br,
        .q = a.m_d_q,
        .r = a.m_d_r,
        .rh = a.m_d_rw,
        .p = a.m_d_p,
        .v = a.m_d_ph,
        .t = a.m_d_t};
    KERNEL_LAUNCH(Bcg_Start_Kernel, ops.grid, ops.block, 0)
    (r - 1, ops.imap, ops.psi, ops.xt, ops.d, ops.q, ops.r, ops.rh, ops.p, ops.v, ops.t);
    CHECK_LAUNCH();
    return bicgstab(ops, BcgSettings{l.m_h_conv_tol, l.m_h_conv_tol, kDivergenceLimit, l.m_h_max_iter});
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

void DeviceLayer::deRariruvMomentumDisp(int r, int /*cnum*/, bool synchronise) {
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
    end_momentum(r, synchronise);
}

void DeviceLayer::deRariruvMomentumDispNL(int r, int /*cnum*/, bool& wall_changed, bool synchronise) {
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
    end_momentum(r, synchronise);
}

void DeviceLayer::deRariruvMomentumDispSpher(int r, int /*cnum*/, bool synchronise) {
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
    end_momentum(r, synchronise);
}

}  // namespace surge
