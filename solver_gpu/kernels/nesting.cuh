// Exchange between a parent region and a child region of the same
// coordinate system, at the fixed spacing ratio c_rateL: the child's new
// levels fed back into the ring of parent cells along its footprint, and the
// parent's fluxes handed to the child's four boundary lines. Both run on the
// child's grid; r is the child's and b the parent's region index.
// Launched by the nesting part (deRariruv_nesting.cu).
#pragma once

#include "deRariruvKernel.cuh"
#include "rules/nesting.h"

// Calls write(first child column, first child row, parent column, parent row)
// for each block of c_rateL x c_rateL child cells that thread (i, j) owns on
// the border of the child grid: a thread at a block's south-west cell on the
// first or last block row owns a row block, one on the first or last block
// column a column block; a corner thread owns both, which map to the same
// parent cell. The parent cells so written form the ring of the footprint.
template <class Write>
__device__ __forceinline__ void for_each_owned_ring_block(int r, int i, int j, Write write) {
    const int R = c_rateL;
    const int* jt = c_jt[r];
    if (i % R == 0) {
        if (j == 0)
            write(i, j, jt[0] + i / R, jt[1]);
        else if (j == c_jnum[r] - R)
            write(i, j, jt[0] + i / R, jt[3]);
    }
    if (j % R == 0) {
        if (i == 0)
            write(i, j, jt[0], jt[1] + j / R);
        else if (i == c_inum[r] - R)
            write(i, j, jt[2], jt[1] + j / R);
    }
}

// The count and sum of the wet child cells of the block whose first child
// cell is (i0, j0), each cell wet by the child's own rule (as in the CPU
// solver): a linear child's cells of 2.5 m or less stay at level 0 and must
// not dilute the mean; a non-linear child has a total depth.
__device__ __forceinline__ void child_block_sum(int r, int i0, int j0, float* const* cz, float* const* cdz,
                                                const float* chz, int& n, float& sum) {
    const int nl = c_nl[r];
    const float* dz = nl == 1 ? cdz[1] : nullptr;
    surge::feedback_block_sum(
        cz[1], static_cast<long long>(j0) * c_inum[r] + i0, c_inum[r], c_rateL,
        [=](long long c) { return surge::feedback_child_wet(nl, chz, dz, c, c_wall, c_gx); }, n, sum);
}

// Linear parent: the mean new level of the wet child cells of the block,
// where more than half of them are wet; 0 on a parent cell not deeper than
// c_wall and below c_gx in magnitude.
__global__ void JointZL_Kernel(int r, int b, float* const* pz, const float* phz, float* const* cz, float* const* cdz,
                               const float* chz) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int R = c_rateL;
    for_each_owned_ring_block(r, i, j, [&](int i0, int j0, int I, int J) {
        int n;
        float sum;
        child_block_sum(r, i0, j0, cz, cdz, chz, n, sum);
        const int K = J * c_inum[b] + I;
        pz[1][K] = surge::feedback_level_linear(n, sum, R * R, phz[K], c_wall, c_gx);
    });
}

// Non-linear parent: the sum of the wet child levels over the whole block
// (dry cells count as 0); the parent cell dries where no child cell is wet
// or its total depth falls below c_gx.
__global__ void JointZNL_Kernel(int r, int b, float* const* pz, float* const* pdz, const float* phz, float* const* cz,
                                float* const* cdz, const float* chz) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int R = c_rateL;
    for_each_owned_ring_block(r, i, j, [&](int i0, int j0, int I, int J) {
        int n;
        float sum;
        child_block_sum(r, i0, j0, cz, cdz, chz, n, sum);
        const int K = J * c_inum[b] + I;
        surge::feedback_level_nonlinear(n, sum, R * R, phz[K], c_gx, c_gy, pz[1][K], pdz[1][K]);
    });
}

// The parent flux at the face of child cell c (from 0) along a side whose
// parent faces start at parent cell `first` and follow at `stride`, blended
// in space and then in time.
__device__ __forceinline__ float parent_flux_at(float* const* f, int c, int first, int stride, int ratio, int ph, int h,
                                                int rt) {
    int q;
    const float w = surge::nest_fraction(c, c_rateL, q);
    const int k1 = first + (q - 1) * stride;
    const int k2 = k1 + stride;
    const float a = surge::nest_blend(w, f[1][k1], f[1][k2]);
    const float o = surge::nest_blend(w, f[0][k1], f[0][k2]);
    return surge::nest_time_weight(a, o, ratio, ph, h, rt);
}

// Boundary fluxes of the child on its due steps: the south and west inflows
// (n_sth, m_wst) and the new north and east fluxes of its last row and
// column, from the parent's fluxes across the footprint's sides. A child edge
// cell without positive still-water depth gets 0. A corner thread serves
// both of its lines.
__global__ void JointMN_Kernel(int r, int b, float* const* pm, float* const* pn, float* const* cm, float* mwst,
                               float* const* cn, float* nsth, const float* chz, int ratio, int step, int rt) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    if (!surge::boundary_flux_step(step, rt)) return;
    const int h = rt / 2 + 1;
    const int ph = step % (3 * rt);
    const int inum = c_inum[r], jnum = c_jnum[r], pinum = c_inum[b];
    const int* jt = c_jt[r];
    const bool wet = chz[k] > 0.0f;
    // South line: the parent row just south of the footprint; north line: its last row.
    if (j == 0) nsth[i] = wet ? parent_flux_at(pn, i, (jt[1] - 1) * pinum + jt[0], 1, ratio, ph, h, rt) : 0.0f;
    if (j == jnum - 1) cn[1][k] = wet ? parent_flux_at(pn, i, jt[3] * pinum + jt[0], 1, ratio, ph, h, rt) : 0.0f;
    // West line: the parent column just west of the footprint; east line: its last column.
    if (i == 0) mwst[j] = wet ? parent_flux_at(pm, j, jt[1] * pinum + jt[0] - 1, pinum, ratio, ph, h, rt) : 0.0f;
    if (i == inum - 1) cm[1][k] = wet ? parent_flux_at(pm, j, jt[1] * pinum + jt[2], pinum, ratio, ph, h, rt) : 0.0f;
}
