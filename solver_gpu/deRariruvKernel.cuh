// Common ground of the device kernels: the run constants in constant
// memory, the thread-to-cell mapping and the edge inflow that continuity
// kernels share. Every kernel header includes it first.
//
// Every grid kernel takes the region index (region number - 1) first and
// maps thread (i, j) to column i and row j of that region, both from 0,
// cell k = j * inum + i; threads outside the region do nothing. Two-face
// arrays hold the north face of cell k at 2k and the east face at 2k + 1.
#pragma once

#include <cmath>

#include "cuCommon.h"
#include "device_limits.h"

// ---- Run constants ----------------------------------------------------------
// Declared here for the kernels of every part of the layer and defined once,
// by the start-up part (deRariruv.cu), which uploads them: it defines
// DERARIRUV_DEFINE_CONSTANTS before including this header. The nvcc build
// compiles the parts as relocatable device code, so every part's kernels
// read that one definition; in the host build they are plain globals.
#ifdef DERARIRUV_DEFINE_CONSTANTS
#define DEVICE_CONSTANT __constant__
#else
#define DEVICE_CONSTANT extern __constant__
#endif

DEVICE_CONSTANT float c_gg;
DEVICE_CONSTANT float c_gr;
DEVICE_CONSTANT float c_gomg;
DEVICE_CONSTANT float c_gx;
DEVICE_CONSTANT float c_gy;
DEVICE_CONSTANT float c_gz;
DEVICE_CONSTANT float c_wall;
DEVICE_CONSTANT float c_wall_boundary;
DEVICE_CONSTANT float c_hmax;
DEVICE_CONSTANT float c_tide;
DEVICE_CONSTANT float c_loading_coef;
DEVICE_CONSTANT float c_flow_lim;
DEVICE_CONSTANT float c_froude_lim;
DEVICE_CONSTANT float c_min_depth;
DEVICE_CONSTANT float c_x73;
DEVICE_CONSTANT int c_rateL;
DEVICE_CONSTANT double c_alp;
DEVICE_CONSTANT unsigned int c_warpSmemSize;
DEVICE_CONSTANT float c_dt[surge::kGpuMaxRegions];
DEVICE_CONSTANT float c_rx[surge::kGpuMaxRegions];
DEVICE_CONSTANT float c_ry[surge::kGpuMaxRegions];
DEVICE_CONSTANT float c_dxrad[surge::kGpuMaxRegions];
DEVICE_CONSTANT float c_dyrad[surge::kGpuMaxRegions];
DEVICE_CONSTANT float c_oyrad[surge::kGpuMaxRegions];
DEVICE_CONSTANT int c_inum[surge::kGpuMaxRegions];
DEVICE_CONSTANT int c_jnum[surge::kGpuMaxRegions];
DEVICE_CONSTANT int c_nl[surge::kGpuMaxRegions];
DEVICE_CONSTANT int c_jt[surge::kGpuMaxRegions][4];
DEVICE_CONSTANT int c_hthresnum;
DEVICE_CONSTANT float c_hthres[surge::kGpuMaxThresholds];
DEVICE_CONSTANT int c_tthresnum;
DEVICE_CONSTANT float c_tthres[surge::kGpuMaxThresholds];
DEVICE_CONSTANT int c_dthresnum;
DEVICE_CONSTANT float c_dthres[surge::kGpuMaxThresholds];
DEVICE_CONSTANT int c_sposize;
DEVICE_CONSTANT float c_spocoef[surge::kGpuSpongeWidth];
DEVICE_CONSTANT int c_IRTmpSize[surge::kGpuMaxRegions];
DEVICE_CONSTANT int c_jtctrl[surge::kGpuMaxRegions][4];
DEVICE_CONSTANT int c_ctrlTmpSize[surge::kGpuMaxRegions];
DEVICE_CONSTANT int c_ctrlEdgeSize[surge::kGpuMaxRegions][2];

#undef DEVICE_CONSTANT

// Column, row and cell of the calling thread in region r; false outside it.
__device__ __forceinline__ bool region_cell(int r, int& i, int& j, int& k) {
    i = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    j = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    if (i >= c_inum[r] || j >= c_jnum[r]) return false;
    k = j * c_inum[r] + i;
    return true;
}

// Flux into cell (i, j) across its west and south faces: the neighbour's
// old flux, or the edge inflow on the first column and row.
__device__ __forceinline__ void inflow(int r, int i, int j, int k, float* const* m, const float* m_wst, float* const* n,
                                       const float* n_sth, float& mw, float& ns) {
    mw = i > 0 ? m[0][k - 1] : m_wst[j];
    ns = j > 0 ? n[0][k - c_inum[r]] : n_sth[i];
}
