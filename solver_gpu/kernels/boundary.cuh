// Open boundary and sponge layers of a top-level region on the device.
// Launched by the stepping part (deRariruv_stepping.cu).
#pragma once

#include "deRariruvKernel.cuh"
#include "rules/open_boundary.h"
#include "rules/sponge.h"

// Which ring cell of region r cell (i, j) is, or false for a cell off the
// ring.
__device__ __forceinline__ bool ring_cell(int r, int i, int j, surge::RingCell& c) {
    const bool west = i == 0, east = i == c_inum[r] - 1, south = j == 0, north = j == c_jnum[r] - 1;
    using surge::RingCell;
    if (south) {
        c = west ? RingCell::south_west : east ? RingCell::south_east : RingCell::south;
    } else if (north) {
        c = west ? RingCell::north_west : east ? RingCell::north_east : RingCell::north;
    } else if (west || east) {
        c = west ? RingCell::west : RingCell::east;
    } else {
        return false;
    }
    return true;
}

// The old fluxes through the faces of cell (i, j); a face outside the region
// reads as 0.
__device__ __forceinline__ surge::CellFluxes cell_fluxes(int r, int i, int j, int k, float* const* m, float* const* n) {
    return {m[0][k], i > 0 ? m[0][k - 1] : 0.0f, n[0][k], j > 0 ? n[0][k - c_inum[r]] : 0.0f};
}

// Open boundary of a linear region: ring cells deeper than wall_boundary,
// a level below gx cut.
__global__ void BoundL_Kernel(int r, float* const* z, const float* hz, float* const* m, float* const* n) {
    int i, j, k;
    surge::RingCell c;
    if (!region_cell(r, i, j, k) || !ring_cell(r, i, j, c) || !surge::radiates(hz[k], c_wall_boundary)) return;
    z[1][k] = surge::radiation_level(c, cell_fluxes(r, i, j, k, m, n), hz[k], c_gg, c_gx);
}

// Open boundary of a non-linear region: every ring cell below the tide
// level, a level below gy cut, with the wet/dry rule.
__global__ void BoundNL_Kernel(int r, float* const* z, float* const* dz, const float* hz, float* const* m,
                               float* const* n) {
    int i, j, k;
    surge::RingCell c;
    if (!region_cell(r, i, j, k) || !ring_cell(r, i, j, c) || !surge::radiates(hz[k], 0.0f)) return;
    surge::radiation_level_nl(c, cell_fluxes(r, i, j, k, m, n), hz[k], c_gg, c_gy, c_gx, z[1][k], dz[1][k]);
}

// Sponge of cell (i, j) of region r: v divided by its bands' divisors in
// single precision, nothing cut.
__device__ __forceinline__ float sponge(int r, int i, int j, float v) {
    surge::sponge_divide(
        v, i + 1, j + 1, c_inum[r], c_jnum[r], c_sposize, [](int d) { return c_spocoef[d - 1]; }, 0.0f);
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
