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
