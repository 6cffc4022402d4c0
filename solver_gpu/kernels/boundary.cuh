// Open boundary and sponge layers of a top-level region on the device.
// Launched by the stepping part (deRariruv_stepping.cu).
#pragma once

#include <cmath>

#include "deRariruvKernel.cuh"
#include "rules/wet_dry.h"

// Radiation level of a ring cell of region r from the level-1 fluxes
// around it and the long-wave speed, or false for a cell off the ring.
// The squared flux magnitude takes the normal flux of the edge and the mean
// of the two tangential fluxes; the level is negative where the normal flux
// points into the region.
__device__ __forceinline__ bool ring_level(int r, int i, int j, int k, float h, float* const* m, float* const* n,
                                           float& v) {
    const int inum = c_inum[r], jnum = c_jnum[r];
    const bool west = i == 0, east = i == inum - 1, south = j == 0, north = j == jnum - 1;
    if (!west && !east && !south && !north) return false;
    const float mE = m[0][k];
    const float mW = i > 0 ? m[0][k - 1] : 0.0f;
    const float nN = n[0][k];
    const float nS = j > 0 ? n[0][k - inum] : 0.0f;
    // Square of the mean of two tangential fluxes.
    const auto q = [](float a, float b) { return (a + b) * ((a + b) * 0.25f); };
    float F;
    bool inward;
    if (south && west) {
        F = mE * mE + nN * nN;
        inward = mE > 0.0f && nN > 0.0f;
    } else if (south && east) {
        F = mW * mW + nN * nN;
        inward = mW < 0.0f && nN > 0.0f;
    } else if (north && west) {
        F = mE * mE + nS * nS;
        inward = mE > 0.0f && nS < 0.0f;
    } else if (north && east) {
        F = mW * mW + nS * nS;
        inward = mW < 0.0f && nS < 0.0f;
    } else if (south) {
        F = nN * nN + q(mE, mW);
        inward = nN > 0.0f;
    } else if (north) {
        F = nS * nS + q(mE, mW);
        inward = nS < 0.0f;
    } else if (west) {
        F = mE * mE + q(nN, nS);
        inward = mE > 0.0f;
    } else {
        F = mW * mW + q(nN, nS);
        inward = mW < 0.0f;
    }
    const float w = sqrtf(c_gg * h);
    v = (inward ? -1.0f : 1.0f) * sqrtf(F) / w;
    return true;
}

// Open boundary of a linear region: ring cells deeper than wall_boundary.
__global__ void BoundL_Kernel(int r, float* const* z, const float* hz, float* const* m, float* const* n) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const float h = hz[k];
    if (h <= c_wall_boundary) return;
    float v;
    if (!ring_level(r, i, j, k, h, m, n, v)) return;
    surge::round_zero(c_gx, v);
    z[1][k] = v;
}

// Open boundary of a non-linear region: every ring cell below the tide
// level, with the wet/dry rule of the continuity kernel.
__global__ void BoundNL_Kernel(int r, float* const* z, float* const* dz, const float* hz, float* const* m,
                               float* const* n) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const float h = hz[k];
    if (!(h > 0.0f)) return;
    float v;
    if (!ring_level(r, i, j, k, h, m, n, v)) return;
    surge::round_zero(c_gy, v);
    float d;
    surge::set_dz(c_gx, h, v, d);
    z[1][k] = v;
    dz[1][k] = d;
}

// Divides v by the sponge divisors of every band that cell (i, j) lies in:
// west, east, south, north, in this order, each in single precision.
__device__ __forceinline__ float sponge(int r, int i, int j, float v) {
    const int s = c_sposize, inum = c_inum[r], jnum = c_jnum[r];
    if (i < s) v = v / c_spocoef[i];
    if (i >= inum - s) v = v / c_spocoef[inum - 1 - i];
    if (j < s) v = v / c_spocoef[j];
    if (j >= jnum - s) v = v / c_spocoef[jnum - 1 - j];
    return v;
}

// Sponge on the new level.
__global__ void SpongeBoundZ_Kernel(int r, float* const* z) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    z[1][k] = sponge(r, i, j, z[1][k]);
}

// Sponge on the new fluxes; both faces of a cell share its divisors.
__global__ void SpongeBoundMN_Kernel(int r, float* const* m, float* const* n) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    m[1][k] = sponge(r, i, j, m[1][k]);
    n[1][k] = sponge(r, i, j, n[1][k]);
}
