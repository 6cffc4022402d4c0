// Time-level change on the device: the running extremes of the new level,
// then level 2 copied onto level 1. Launched by the stepping part (deRariruv_stepping.cu).
#pragma once

#include "deRariruvKernel.cuh"

// The new value v folded into a running maximum and minimum; only a value
// strictly beyond an extreme replaces it.
__device__ __forceinline__ void fold_extremes(float v, float& vmax, float& vmin) {
    if (v > vmax) vmax = v;
    if (v < vmin) vmin = v;
}

// Running extremes of the new z, m and n of every cell.
__global__ void MaxMin2DL_Kernel(int r, float* zmax, float* zmin, float* mmax, float* mmin, float* nmax, float* nmin,
                                 float* const* z, float* const* m, float* const* n) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    fold_extremes(z[1][k], zmax[k], zmin[k]);
    fold_extremes(m[1][k], mmax[k], mmin[k]);
    fold_extremes(n[1][k], nmax[k], nmin[k]);
}

// The same for a non-linear region; the total depths and the land map are
// received and not read.
__global__ void MaxMin2DNL_Kernel(int r, float* zmax, float* zmin, float* mmax, float* mmin, float* nmax, float* nmin,
                                  float* const* z, float* const* m, float* const* n, float* const* /*dz*/,
                                  const float* /*lm*/) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    fold_extremes(z[1][k], zmax[k], zmin[k]);
    fold_extremes(m[1][k], mmax[k], mmin[k]);
    fold_extremes(n[1][k], nmax[k], nmin[k]);
}

// Level 1 := level 2 of z, m and n.
__global__ void ChangeL_Kernel(int r, float* const* z, float* const* m, float* const* n) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    z[0][k] = z[1][k];
    m[0][k] = m[1][k];
    n[0][k] = n[1][k];
}

// Level 1 := level 2 of z, dz, m and n.
__global__ void ChangeNL_Kernel(int r, float* const* z, float* const* m, float* const* n, float* const* dz) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    z[0][k] = z[1][k];
    dz[0][k] = dz[1][k];
    m[0][k] = m[1][k];
    n[0][k] = n[1][k];
}
