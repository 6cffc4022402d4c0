// Device kernels of the potential's solve: BiCGSTAB with a modified
// incomplete-LU preconditioner over a region's five-band system in
// compressed rows, on the system cells only (off the first row and column
// and in the mask); every vector holds 0 elsewhere. The arithmetic per cell
// and per row is the CPU solver's (rules/five_point.h, rules/bicgstab.h),
// and every result is independent of how the threads and blocks are
// scheduled:
// - inner products are summed along each row by one thread, in column
//   order, and the row sums by one thread in row order (the CPU's order);
// - the factorisation and the two triangular sweeps run as wavefronts over
//   the anti-diagonals i + j of the grid in one block, a barrier between
//   diagonals: a cell's west and south neighbours lie on the diagonal before.
// Launched by the dispersive part (deRariruv_dispersive.cu).
#pragma once

#include <cmath>

#include "deRariruvKernel.cuh"
#include "rules/bicgstab.h"
#include "rules/five_point.h"

// Threads of the one block of a wavefront kernel, and of the blocks of the
// row-sum kernels.
#define SOLVE_THREADS 256

// The five couplings of cell k's row, in the pattern's order south, west,
// centre, east, north; an entry the row does not have (beyond the grid) is 0.
struct CsrRow {
    double south, west, centre, east, north;
};

__device__ __forceinline__ CsrRow csr_row(const double* val, const int* row_ptr, int k, int i, int j, int inum,
                                          int jnum) {
    int e = row_ptr[k];
    CsrRow a;
    a.south = j >= 1 ? val[e++] : 0.0;
    a.west = i >= 1 ? val[e++] : 0.0;
    a.centre = val[e++];
    a.east = i <= inum - 2 ? val[e++] : 0.0;
    a.north = j <= jnum - 2 ? val[e] : 0.0;
    return a;
}

// Neither infinite nor NaN (both leave v - v not 0), alike on both builds.
__device__ __forceinline__ bool finite_value(double v) { return v - v == 0.0; }

__device__ __forceinline__ bool system_cell(const int* imap, int k, int i, int j) {
    return i >= 1 && j >= 1 && imap[k] != 0;
}

// The working solution from psi, and every work vector 0 off the system.
__global__ void Bcg_Start_Kernel(int r, const int* imap, const double* psi, double* x, double* d, double* q,
                                 double* res, double* shadow, double* p, double* v, double* t) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    surge::bcg_start_cell({d, x, q, res, shadow, p, v, t}, k, system_cell(imap, k, i, j), psi);
}

// Calls cell(i, j, k) for the system's diagonals i + j from the first to the
// last (forward) or back, the threads of the block sharing each diagonal.
template <class F>
__device__ __forceinline__ void wavefront(int r, bool forward, F&& cell) {
    const int inum = c_inum[r], jnum = c_jnum[r];
    const int first = 2, last = (inum - 1) + (jnum - 1);
    const int t = static_cast<int>(threadIdx.x), width = static_cast<int>(blockDim.x);
    for (int n = 0; n <= last - first; ++n) {
        const int s = forward ? first + n : last - n;
        const int i0 = s - (jnum - 1) > 1 ? s - (jnum - 1) : 1;
        const int i1 = s - 1 < inum - 1 ? s - 1 : inum - 1;
        for (int i = i0 + t; i <= i1; i += width) cell(i, s - i, (s - i) * inum + i);
        __syncthreads();
    }
}

// Inverse pivots d at the system cells, and in status the outcome of each:
// 0, 1 for a pivot not positive, 2 for one not finite.
__global__ void Bcg_Pivot_Kernel(int r, const double* val, const int* row_ptr, const int* imap, double* d,
                                 double* status, double am) {
    const int inum = c_inum[r], jnum = c_jnum[r];
    wavefront(r, true, [&](int i, int j, int k) {
        if (imap[k] == 0) return;
        const CsrRow a = csr_row(val, row_ptr, k, i, j, inum, jnum);
        const CsrRow w = csr_row(val, row_ptr, k - 1, i - 1, j, inum, jnum);
        const CsrRow s = csr_row(val, row_ptr, k - inum, i, j - 1, inum, jnum);
        const double piv = surge::milu_inverse_pivot(a.centre, a.west, d[k - 1], w.east, w.north, a.south, d[k - inum],
                                                     s.north, s.east, am);
        d[k] = piv;
        status[k] = !finite_value(piv) ? 2.0 : piv <= 0.0 ? 1.0 : 0.0;
    });
}
COOPERATIVE_KERNEL(Bcg_Pivot_Kernel)

// y = (D^-1 + L)^-1 b, scaled, at the system cells.
__global__ void Bcg_Forward_Kernel(int r, const double* val, const int* row_ptr, const int* imap, const double* d,
                                   double* y, const double* b) {
    const int inum = c_inum[r], jnum = c_jnum[r];
    wavefront(r, true, [&](int i, int j, int k) {
        if (imap[k] == 0) return;
        const CsrRow a = csr_row(val, row_ptr, k, i, j, inum, jnum);
        y[k] = surge::forward_sweep_value(b[k], a.west, d[k - 1], y[k - 1], a.south, d[k - inum], y[k - inum]);
    });
}
COOPERATIVE_KERNEL(Bcg_Forward_Kernel)

// y = D (y - U y) in place, from the last diagonal back.
__global__ void Bcg_Backward_Kernel(int r, const double* val, const int* row_ptr, const int* imap, const double* d,
                                    double* y) {
    const int inum = c_inum[r], jnum = c_jnum[r];
    wavefront(r, false, [&](int i, int j, int k) {
        if (imap[k] == 0) return;
        const CsrRow a = csr_row(val, row_ptr, k, i, j, inum, jnum);
        const double ye = i < inum - 1 ? y[k + 1] : 0.0;
        const double yn = j < jnum - 1 ? y[k + inum] : 0.0;
        y[k] = surge::backward_sweep_value(d[k], y[k], a.east, ye, a.north, yn);
    });
}
COOPERATIVE_KERNEL(Bcg_Backward_Kernel)

__device__ __forceinline__ double row_times(const double* val, const int* row_ptr, const double* x, int k, int i, int j,
                                            int inum, int jnum) {
    const CsrRow a = csr_row(val, row_ptr, k, i, j, inum, jnum);
    const double xe = i < inum - 1 ? x[k + 1] : 0.0;
    const double xn = j < jnum - 1 ? x[k + inum] : 0.0;
    return surge::five_point_product(a.centre, x[k], a.west, x[k - 1], a.south, x[k - inum], a.east, xe, a.north, xn);
}

// y = A x at the system cells.
__global__ void Bcg_Product_Kernel(int r, const double* val, const int* row_ptr, const int* imap, const double* x,
                                   double* y) {
    int i, j, k;
    if (!region_cell(r, i, j, k) || !system_cell(imap, k, i, j)) return;
    y[k] = row_times(val, row_ptr, x, k, i, j, c_inum[r], c_jnum[r]);
}

// q = b - A x at the system cells.
__global__ void Bcg_Residual_Kernel(int r, const double* val, const int* row_ptr, const int* imap, const double* b,
                                    const double* x, double* q) {
    int i, j, k;
    if (!region_cell(r, i, j, k) || !system_cell(imap, k, i, j)) return;
    q[k] = b[k] - row_times(val, row_ptr, x, k, i, j, c_inum[r], c_jnum[r]);
}

// The fixed shadow residual and the first direction: both the residual.
__global__ void Bcg_Shadow_Kernel(int r, const int* imap, const double* res, double* shadow, double* p) {
    int i, j, k;
    if (!region_cell(r, i, j, k) || !system_cell(imap, k, i, j)) return;
    shadow[k] = p[k] = res[k];
}

// y = y - a x at the system cells.
__global__ void Bcg_Subtract_Kernel(int r, const int* imap, double* y, const double* x, double a) {
    int i, j, k;
    if (!region_cell(r, i, j, k) || !system_cell(imap, k, i, j)) return;
    y[k] = surge::bcg_less(y[k], a, x[k]);
}

// x = x + alpha p + omega s, then the residual s - omega t (s held in res).
__global__ void Bcg_Advance_Kernel(int r, const int* imap, double* x, const double* p, double* res, const double* t,
                                   double alpha, double omega) {
    int i, j, k;
    if (!region_cell(r, i, j, k) || !system_cell(imap, k, i, j)) return;
    x[k] = surge::bcg_solution_step(x[k], alpha, p[k], omega, res[k]);
    res[k] = surge::bcg_less(res[k], omega, t[k]);
}

// The next direction p = (p - omega v) beta + r.
__global__ void Bcg_Direction_Kernel(int r, const int* imap, double* p, const double* v, const double* res,
                                     double omega, double beta) {
    int i, j, k;
    if (!region_cell(r, i, j, k) || !system_cell(imap, k, i, j)) return;
    p[k] = surge::bcg_direction(p[k], omega, v[k], beta, res[k]);
}

// psi takes the working solution at the system cells.
__global__ void Bcg_Finish_Kernel(int r, const int* imap, const double* x, double* psi) {
    int i, j, k;
    if (!region_cell(r, i, j, k) || !system_cell(imap, k, i, j)) return;
    psi[k] = x[k];
}

// Per-row sums of x y over the system cells of rows 1 .. jnum - 1, one
// thread per row, in column order, into sums[j].
__global__ void Bcg_RowDot_Kernel(int r, const int* imap, const double* x, const double* y, double* sums) {
    const int j = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int inum = c_inum[r];
    if (j < 1 || j >= c_jnum[r]) return;
    sums[j] = surge::masked_row_dot(x, y, imap, j * inum + 1, inum - 1);
}

// The row sums in row order into sums[jnum] (one thread).
__global__ void Bcg_SumRows_Kernel(int r, double* sums) {
    const int jnum = c_jnum[r];
    sums[jnum] = surge::sum_of_rows(sums, 1, jnum - 1);
}

// The status of the first system cell, in row order, whose pivot failed
// (0 when none did) into sums[jnum]: each row's first into sums[j], then the
// first row's.
__global__ void Bcg_RowFirstFailure_Kernel(int r, const int* imap, const double* status, double* sums) {
    const int j = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int inum = c_inum[r];
    if (j < 1 || j >= c_jnum[r]) return;
    double first = 0.0;
    for (int i = 1; i < inum && first == 0.0; ++i) {
        const int k = j * inum + i;
        if (imap[k] != 0) first = status[k];
    }
    sums[j] = first;
}

__global__ void Bcg_FirstFailure_Kernel(int r, double* sums) {
    const int jnum = c_jnum[r];
    double first = 0.0;
    for (int j = 1; j < jnum && first == 0.0; ++j) first = sums[j];
    sums[jnum] = first;
}
