// Calculation control on the device: the largest |level| of a parent along a
// waiting child's control edge, gathered into the child's edge buffer (one
// entry per border cell of the control window) and reduced to its entry 0.
// Launched by the calculation control part (deRariruv_control.cu).
#pragma once

#include "deRariruvKernel.cuh"

// Entry of border cell (i, j) of child r's control window in its edge
// buffer, or -1 for a cell off the border. The south row comes first, then
// the north row (from c_ctrlEdgeSize[r][0]), then the west column and the
// east column without their corners (from c_ctrlEdgeSize[r][1]). A window
// of one row or one column numbers each cell once; no entry lies beyond the
// buffer.
__device__ __forceinline__ int control_edge_entry(int r, int i, int j) {
    const int* w = c_jtctrl[r];
    const int i0 = w[0], j0 = w[1], i1 = w[2], j1 = w[3];
    if (i < i0 || i > i1 || j < j0 || j > j1) return -1;
    int e;
    if (j == j0)
        e = i - i0;
    else if (j == j1)
        e = c_ctrlEdgeSize[r][0] + (i - i0);
    else if (i == i0)
        e = c_ctrlEdgeSize[r][1] + (j - j0 - 1);
    else if (i == i1)
        e = c_ctrlEdgeSize[r][1] + (j1 - j0 - 1) + (j - j0 - 1);
    else
        return -1;
    return e < c_ctrlTmpSize[r] ? e : -1;
}

// Runs on the parent's grid (parent index b): each border cell of child r's
// control window stores |new level| of a sea cell, 0 for a land cell (lm not
// 0) of any parent, as the CPU solver's control does, so both builds start
// a child on the same step.
__global__ void EdgeAbsMaxZCart_Kernel(int r, int b, float* const* z, const float* lm, float* edge) {
    int i, j, k;
    if (!region_cell(b, i, j, k)) return;
    const int e = control_edge_entry(r, i, j);
    if (e < 0) return;
    edge[e] = lm[k] == 0.0f ? fabsf(z[1][k]) : 0.0f;
}

// Largest of v over the 32 lanes of a warp: a butterfly over lane distances
// 16, 8, 4, 2 and 1, after which every lane holds the maximum.
__device__ __forceinline__ float warp_max(float v) {
    for (int d = WARP_SIZE / 2; d > 0; d /= 2) v = fmaxf(v, __shfl_xor_sync(0xffffffffu, v, d, WARP_SIZE));
    return v;
}

// One block whose width is a multiple of 32 (at most 32 warps) reduces the
// n = c_ctrlTmpSize[r] non-negative entries of the edge buffer to their
// maximum in entry 0: each thread strides through the buffer, each warp
// combines its lanes, lane 0 of each warp leaves its result in shared
// memory, and warp 0 combines those. An empty buffer gives 0.
__global__ void AbsZmaxReduction_Kernel(int r, float* edge) {
    DYNAMIC_SHARED(float, s_absMaxZ);
    const int n = c_ctrlTmpSize[r];
    const int t = static_cast<int>(threadIdx.x), width = static_cast<int>(blockDim.x);
    float v = 0.0f;
    for (int e = t; e < n; e += width) v = fmaxf(v, edge[e]);
    v = warp_max(v);
    const int lane = t % WARP_SIZE, warp = t / WARP_SIZE;
    if (lane == 0) s_absMaxZ[warp] = v;
    __syncthreads();
    if (warp == 0) {
        const int warps = width / WARP_SIZE;
        v = warp_max(lane < warps ? s_absMaxZ[lane] : 0.0f);
        if (lane == 0) edge[0] = v;
    }
}
COOPERATIVE_KERNEL(AbsZmaxReduction_Kernel)
