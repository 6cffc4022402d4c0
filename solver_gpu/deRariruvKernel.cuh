// Device kernels of the GPU build. Included by deRariruv.cu only, so that the
// kernels and the constant-memory symbols they read form one translation
// unit. Every grid kernel takes the region index (region number - 1) first
// and maps thread (i, j) to column i and row j of that region, both from 0,
// cell k = j * inum + i; threads outside the region do nothing. Two-face
// arrays hold the north face of cell k at 2k and the east face at 2k + 1.
#pragma once

#include <cmath>

#include "cuCommon.h"
#include "rules/continuity.h"
#include "rules/face_depth.h"

constexpr int kMaxRegions = 10;
constexpr int kMaxThresholds = 20;
constexpr int kSpongeWidth = 50;

// ---- Run constants ----------------------------------------------------------
__constant__ float c_gg;
__constant__ float c_gr;
__constant__ float c_gomg;
__constant__ float c_gx;
__constant__ float c_gy;
__constant__ float c_gz;
__constant__ float c_wall;
__constant__ float c_wall_boundary;
__constant__ float c_hmax;
__constant__ float c_tide;
__constant__ float c_loading_coef;
__constant__ float c_flow_lim;
__constant__ float c_froude_lim;
__constant__ float c_min_depth;
__constant__ float c_x73;
__constant__ int c_rateL;
__constant__ double c_alp;
__constant__ unsigned int c_warpSmemSize;
__constant__ float c_dt[kMaxRegions];
__constant__ float c_rx[kMaxRegions];
__constant__ float c_ry[kMaxRegions];
__constant__ float c_dxrad[kMaxRegions];
__constant__ float c_dyrad[kMaxRegions];
__constant__ float c_oyrad[kMaxRegions];
__constant__ int c_inum[kMaxRegions];
__constant__ int c_jnum[kMaxRegions];
__constant__ int c_nl[kMaxRegions];
__constant__ int c_jt[kMaxRegions][4];
__constant__ int c_hthresnum;
__constant__ float c_hthres[kMaxThresholds];
__constant__ int c_tthresnum;
__constant__ float c_tthres[kMaxThresholds];
__constant__ int c_dthresnum;
__constant__ float c_dthres[kMaxThresholds];
__constant__ int c_sposize;
__constant__ float c_spocoef[kSpongeWidth];
__constant__ int c_IRTmpSize[kMaxRegions];
__constant__ int c_jtctrl[kMaxRegions][4];
__constant__ int c_ctrlTmpSize[kMaxRegions];
__constant__ int c_ctrlEdgeSize[kMaxRegions][2];

// Column, row and cell of the calling thread in region r; false outside it.
__device__ __forceinline__ bool region_cell(int r, int& i, int& j, int& k) {
    i = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    j = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    if (i >= c_inum[r] || j >= c_jnum[r]) return false;
    k = j * c_inum[r] + i;
    return true;
}

// ---- Face depths --------------------------------------------------------------

// Still-water depths lowered by a deformation increment.
__global__ void UpdateHZ(int r, float* hz, const float* vrt) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    hz[k] = hz[k] - vrt[k];
}

// Face depths of a linear region: the mean of the two cells; the last
// column's east face and the last row's north face take the cell's own depth.
__global__ void CalHL_Kernel(int r, const float* hz, float* hm, float* hn, const float* /*vrt*/) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    hm[k] = i == inum - 1 ? hz[k] : surge::mean_face_depth(hz[k], hz[k + 1]);
    hn[k] = j == c_jnum[r] - 1 ? hz[k] : surge::mean_face_depth(hz[k], hz[k + inum]);
}

// Face depths of a non-linear region: over a wall never deeper than its crest
// nor than either cell, elsewhere the mean.
__global__ void CalHNL_Kernel(int r, const float* hz, float* hm, float* hn, const int* ir, const float* bt,
                              float* const* /*z*/, float* const* /*dz*/, const float* /*vrt*/) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    if (i == inum - 1)
        hm[k] = hz[k];
    else
        hm[k] = ir[2 * k + 1] > 0 ? surge::crest_face_depth(bt[2 * k + 1], hz[k], hz[k + 1])
                                  : surge::mean_face_depth(hz[k], hz[k + 1]);
    if (j == c_jnum[r] - 1)
        hn[k] = hz[k];
    else
        hn[k] = ir[2 * k] > 0 ? surge::crest_face_depth(bt[2 * k], hz[k], hz[k + inum])
                              : surge::mean_face_depth(hz[k], hz[k + inum]);
}

// ---- Continuity ---------------------------------------------------------------

// Flux into cell (i, j) across its west and south faces: the neighbour's
// old flux, or the edge inflow on the first column and row.
__device__ __forceinline__ void inflow(int r, int i, int j, int k, float* const* m, const float* m_wst, float* const* n,
                                       const float* n_sth, float& mw, float& ns) {
    mw = i > 0 ? m[0][k - 1] : m_wst[j];
    ns = j > 0 ? n[0][k - c_inum[r]] : n_sth[i];
}

// New level of a linear region; a cell 2.5 m deep or less stays at 0.
__global__ void MassL_Kernel(int r, float* const* z, float* const* m, const float* m_wst, float* const* n,
                             const float* n_sth, const float* upz, const float* hz) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    float mw, ns;
    inflow(r, i, j, k, m, m_wst, n, n_sth, mw, ns);
    float v =
        hz[k] > c_wall ? surge::continuity_level(z[0][k], upz[k], m[0][k], mw, n[0][k], ns, c_rx[r], c_ry[r]) : 0.0f;
    if (fabsf(v) < c_gx) v = 0.0f;
    z[1][k] = v;
}

// New level and total depth of a non-linear region: ground more than 100 m
// above the tide never wets; a total depth below gx dries the cell.
__global__ void MassNL_Kernel(int r, float* const* z, float* const* m, const float* m_wst, float* const* n,
                              const float* n_sth, const float* upz, float* const* dz, const float* hz,
                              const float* /*lm*/) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    if (hz[k] < c_hmax) {
        z[1][k] = -hz[k];
        dz[1][k] = 0.0f;
        return;
    }
    float mw, ns;
    inflow(r, i, j, k, m, m_wst, n, n_sth, mw, ns);
    float v = surge::continuity_level(z[0][k], upz[k], m[0][k], mw, n[0][k], ns, c_rx[r], c_ry[r]);
    if (fabsf(v) < c_gy) v = 0.0f;
    const float d = hz[k] + v;
    if (d < c_gx) {
        z[1][k] = -hz[k];
        dz[1][k] = 0.0f;
    } else {
        z[1][k] = v;
        dz[1][k] = d;
    }
}

// ---- Nesting exchange, result records, calculation control ---------------------
#include "kernels/arrival.cuh"
#include "kernels/control.cuh"
#include "kernels/nesting.cuh"
