// Continuity kernels of a Cartesian region on the device, linear and
// non-linear. Launched by the stepping part (deRariruv_stepping.cu).
#pragma once

#include "deRariruvKernel.cuh"
#include "rules/continuity.h"

// New level of a linear region; a cell 2.5 m deep or less stays at 0.
__global__ void MassL_Kernel(int r, float* const* z, float* const* m, const float* m_wst, float* const* n,
                             const float* n_sth, const float* upz, const float* hz) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    float mw, ns;
    inflow(r, i, j, k, m, m_wst, n, n_sth, mw, ns);
    const float v = surge::continuity_level(z[0][k], upz[k], m[0][k], mw, n[0][k], ns, c_rx[r], c_ry[r]);
    z[1][k] = surge::linear_cell_level(v, hz[k], c_wall, c_gx);
}

// New level and total depth of a non-linear region: ground more than 100 m
// above the tide never wets (its fluxes are not read); a total depth below gx
// dries the cell.
__global__ void MassNL_Kernel(int r, float* const* z, float* const* m, const float* m_wst, float* const* n,
                              const float* n_sth, const float* upz, float* const* dz, const float* hz,
                              const float* /*lm*/) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    float v = 0.0f;
    if (!surge::never_wets(hz[k], c_hmax)) {
        float mw, ns;
        inflow(r, i, j, k, m, m_wst, n, n_sth, mw, ns);
        v = surge::continuity_level(z[0][k], upz[k], m[0][k], mw, n[0][k], ns, c_rx[r], c_ry[r]);
    }
    surge::nl_cell_level(v, hz[k], c_hmax, c_gx, c_gy, z[1][k], dz[1][k]);
}
