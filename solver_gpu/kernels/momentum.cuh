// Momentum kernels of a Cartesian region on the device: linear momentum,
// the total depths at the flux faces, and the non-linear momentum with the
// wall treatment and the block OR of its wall breaks.
// Launched by the stepping part (deRariruv_stepping.cu).
#pragma once

#include <cmath>

#include "deRariruvKernel.cuh"
#include "rules/gravity.h"
#include "rules/linear_face.h"
#include "rules/nl_face.h"
#include "rules/wall.h"
#include "rules/wet_dry.h"

// New fluxes of a linear region of spacings dx, dy; faces no deeper than
// `wall` carry none. The east faces of the last column and the north faces
// of the last row are not written.
__global__ void MomentumL_Kernel(int r, float* const* z, float* const* m, float* const* n, const float* hm,
                                 const float* hn, float dx, float dy) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    const float g = surge::effective_gravity(c_gg, c_loading_coef);
    const float qx = surge::linear_slope_factor(g, c_dt[r], dx), qy = surge::linear_slope_factor(g, c_dt[r], dy);
    const float* z2 = z[1];
    if (i < inum - 1) m[1][k] = surge::linear_face_flux(hm[k], c_wall, qx, m[0][k], z2[k + 1] - z2[k]);
    if (j < c_jnum[r] - 1) n[1][k] = surge::linear_face_flux(hn[k], c_wall, qy, n[0][k], z2[k + inum] - z2[k]);
}

// Both levels of the total depths at the east face (dm) and the north face
// (dn) of every cell; 0 on the last column's east faces and the last row's
// north faces. The land map is received and not read.
__global__ void CalDMN_Kernel(int r, float* const* z, float* const* dz, float* const* dm, float* const* dn,
                              const float* hm, const float* hn, const float* /*lm*/, const int* ir) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    if (i < inum - 1) {
        surge::face_flux_depths(k, k + 1, ir[2 * k + 1] > 0, hm[k], z[0], z[1], dz[0], dz[1], dm[0][k], dm[1][k]);
    } else {
        dm[0][k] = 0.0f;
        dm[1][k] = 0.0f;
    }
    if (j < c_jnum[r] - 1) {
        surge::face_flux_depths(k, k + inum, ir[2 * k] > 0, hn[k], z[0], z[1], dz[0], dz[1], dn[0][k], dn[1][k]);
    } else {
        dn[0][k] = 0.0f;
        dn[1][k] = 0.0f;
    }
}

// OR of v over the lanes of a warp, by butterfly exchanges.
__device__ __forceinline__ unsigned int warp_or(unsigned int v) {
    for (int mask = WARP_SIZE / 2; mask > 0; mask /= 2) v |= __shfl_xor_sync(0xffffffffu, v, mask);
    return v;
}

// Whether any thread of the block set `changed`, into updateIR at the
// block's linear index: within each warp, then over the warps' bytes in
// shared memory.
__device__ __forceinline__ void block_or(unsigned int changed, unsigned char* s_updateIR, unsigned char* updateIR) {
    changed = warp_or(changed);
    if (threadIdx.x == 0) s_updateIR[threadIdx.y] = changed != 0 ? 1 : 0;
    __syncthreads();
    if (threadIdx.y == 0) {
        unsigned int v = threadIdx.x < c_warpSmemSize ? s_updateIR[threadIdx.x] : 0u;
        v = warp_or(v);
        if (threadIdx.x == 0) updateIR[blockIdx.y * gridDim.x + blockIdx.x] = v != 0 ? 1 : 0;
    }
}

// Wall treatment of one face with wall type ir[f] > 0 between cells a and
// b: the face's flux becomes the wall's (the discharge, or the blend of a
// fragile wall). A breaking wall is recorded in `broken`, not in ir, so
// that every thread of this call reads the walls as they stood at its
// start; returns true on a break.
__device__ __forceinline__ bool wall_face(const int* ir, unsigned char* broken, int f, int a, int b, float h,
                                          const float* z2, const float* hz, const float* zmax, float& flux) {
    if (surge::never_wets(h, c_hmax) || ir[f] <= 0) return false;
    if (!surge::wall_flux(ir[f], z2[a], z2[b], h, hz[a], hz[b], zmax[a], zmax[b], flux)) return false;
    broken[f] = 1;
    return true;
}

// New fluxes of a non-linear region: the momentum equation of every face
// (run-up, upwind advection, Manning friction, limits), then the wall
// treatment. Each block writes whether any of its faces broke a wall to
// updateIR at its linear block index.
__global__ void MomentumNL_Kernel(int r, float* const* z, float* const* m, float* const* n, float* const* dz,
                                  float* const* dm, float* const* dn, const float* hz, const float* hm, const float* hn,
                                  const float* fm, const int* ir, const float* zmax, unsigned char* broken,
                                  unsigned char* updateIR) {
    DYNAMIC_SHARED(unsigned char, s_updateIR);
    int i, j, k;
    unsigned int changed = 0;
    if (region_cell(r, i, j, k) && !surge::never_wets(hz[k], c_hmax)) {
        const int inum = c_inum[r], jnum = c_jnum[r];
        const float cx = c_rx[r], cy = c_ry[r];
        const float* m1 = m[0];
        const float* n1 = n[0];
        const surge::NlFace east{1,  inum,  0,     false, cx, cy, surge::effective_gravity(cx * c_gg, c_loading_coef),
                                 hm, dm[0], dm[1], m1};
        const surge::NlFace north{inum, 1,     1,     true, cy, cx, surge::effective_gravity(cy * c_gg, c_loading_coef),
                                  hn,   dn[0], dn[1], n1};
        const surge::NlCells cells{hz, z[1], dz[1], fm, ir, 1, c_dt[r], c_flow_lim, c_froude_lim};
        // The mean of the four old fluxes of the other orientation around a
        // face: the pair at the face's cell and the pair one cell back across it.
        const auto n_mean = [n1, inum](int e) {
            return surge::cross_mean(n1[e] + n1[e + 1], n1[e - inum] + n1[e - inum + 1]);
        };
        const auto m_mean = [m1, inum](int e) {
            return surge::cross_mean(m1[e] + m1[e + inum], m1[e - 1] + m1[e - 1 + inum]);
        };
        const auto m_sq = [m1](int e) { return m1[e] * m1[e]; };
        const auto n_sq = [n1](int e) { return n1[e] * n1[e]; };
        if (i < inum - 1) {
            float flux = surge::nl_face_flux(east, cells, k, i + 1, inum, j + 1, jnum, m_sq, n_mean);
            if (wall_face(ir, broken, 2 * k + 1, k, k + 1, hm[k], z[1], hz, zmax, flux)) changed = 1;
            m[1][k] = flux;
        }
        if (j < jnum - 1) {
            float flux = surge::nl_face_flux(north, cells, k, j + 1, jnum, i + 1, inum, n_sq, m_mean);
            if (wall_face(ir, broken, 2 * k, k, k + inum, hn[k], z[1], hz, zmax, flux)) changed = 1;
            n[1][k] = flux;
        }
    }
    block_or(changed, s_updateIR, updateIR);
}
COOPERATIVE_KERNEL(MomentumNL_Kernel)

// The wall treatment alone, on the new fluxes as they stand (after a step
// that formed them without it), with the block OR of the wall breaks.
__global__ void WallFacesNL_Kernel(int r, float* const* z, float* const* m, float* const* n, const float* hz,
                                   const float* hm, const float* hn, const int* ir, const float* zmax,
                                   unsigned char* broken, unsigned char* updateIR) {
    DYNAMIC_SHARED(unsigned char, s_updateIR);
    int i, j, k;
    unsigned int changed = 0;
    if (region_cell(r, i, j, k) && !surge::never_wets(hz[k], c_hmax)) {
        const int inum = c_inum[r];
        if (i < inum - 1 && wall_face(ir, broken, 2 * k + 1, k, k + 1, hm[k], z[1], hz, zmax, m[1][k])) changed = 1;
        if (j < c_jnum[r] - 1 && wall_face(ir, broken, 2 * k, k, k + inum, hn[k], z[1], hz, zmax, n[1][k])) changed = 1;
    }
    block_or(changed, s_updateIR, updateIR);
}
COOPERATIVE_KERNEL(WallFacesNL_Kernel)

// The region's wall-break flag into flags[0]: one block of 32 threads, each
// ORing every 32nd block flag, then the warp's OR.
__global__ void IRFlagReductionOR_Kernel(int r, unsigned char* flags) {
    const int t = static_cast<int>(threadIdx.x);
    unsigned int v = 0;
    for (int e = t; e < c_IRTmpSize[r]; e += WARP_SIZE) v |= flags[e];
    v = warp_or(v);
    if (t == 0) flags[0] = v != 0 ? 1 : 0;
}
COOPERATIVE_KERNEL(IRFlagReductionOR_Kernel)

// Walls recorded as broken by the momentum kernel become type -1 (no wall)
// from the next call on; the record is cleared.
__global__ void BreakWalls_Kernel(int r, int* ir, unsigned char* broken) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    for (int f = 2 * k; f <= 2 * k + 1; ++f) {
        if (broken[f] != 0) {
            ir[f] = -1;
            broken[f] = 0;
        }
    }
}
