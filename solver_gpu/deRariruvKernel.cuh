// Device kernels of the GPU build. Included by deRariruv.cu only, so that the
// kernels and the constant-memory symbols they read form one translation
// unit. Every grid kernel takes the region index (region number - 1) first
// and maps thread (i, j) to column i and row j of that region, both from 0,
// cell k = j * inum + i; threads outside the region do nothing. Two-face
// arrays hold the north face of cell k at 2k and the east face at 2k + 1.
#pragma once

#include "cuCommon.h"
#include "state/face_depth.h"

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
        hm[k] = ir[2 * k + 1] > 0 ? surge::wall_face_depth(bt[2 * k + 1], hz[k], hz[k + 1])
                                  : surge::mean_face_depth(hz[k], hz[k + 1]);
    if (j == c_jnum[r] - 1)
        hn[k] = hz[k];
    else
        hn[k] = ir[2 * k] > 0 ? surge::wall_face_depth(bt[2 * k], hz[k], hz[k + inum])
                              : surge::mean_face_depth(hz[k], hz[k + inum]);
}
