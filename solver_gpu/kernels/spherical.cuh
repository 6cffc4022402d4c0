// Device kernels of a latitude-longitude region (linear): continuity and
// momentum with the metric of the sphere and the Coriolis terms. Every
// thread evaluates its own cosines and sines in single precision; no per-row
// tables live on the device. Launched by the latitude-longitude part (deRariruv_spherical.cu).
#pragma once

#include "deRariruvKernel.cuh"
#include "rules/gravity.h"
#include "rules/spherical.h"
#include "rules/wet_dry.h"

// Latitudes of row j of region r in radians: the cell centres (and x faces)
// and the north and south faces, the half spacing added in double precision.
struct RowLatitudes {
    float centre, north, south;
};

__device__ __forceinline__ RowLatitudes row_latitudes(int r, int j) {
    const float phi = c_oyrad[r] + static_cast<float>(j) * c_dyrad[r];
    const double half = static_cast<double>(c_dyrad[r]) * 0.5;
    return {phi, static_cast<float>(static_cast<double>(phi) + half),
            static_cast<float>(static_cast<double>(phi) - half)};
}

// New level of a latitude-longitude cell, dz/dt = -(dM/dlambda + d(N cos phi)/dphi) / (R cos phi);
// a cell no deeper than the dry limit stays at 0, levels below gx become 0.
__global__ void MassSpher_Kernel(int r, float* const* z, float* const* m, const float* m_wst, float* const* n,
                                 const float* n_sth, const float* upz, const float* hz) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    float v = 0.0f;
    if (hz[k] > c_wall) {
        float mw, ns;
        inflow(r, i, j, k, m, m_wst, n, n_sth, mw, ns);
        const RowLatitudes phi = row_latitudes(r, j);
        const float d = (m[0][k] - mw) + (n[0][k] * cosf(phi.north) - ns * cosf(phi.south));
        v = (z[0][k] + upz[k]) - d * c_dt[r] / (c_gr * cosf(phi.centre) * c_dxrad[r]);
    }
    surge::round_zero(c_gx, v);
    z[1][k] = v;
}

// New fluxes of a latitude-longitude region from the new levels: the
// pressure term in single precision (1 / cos phi on the x faces only), the
// Coriolis increment 2 Omega sin(phi) dt times the mean cross flux added in
// double precision. Faces no deeper than the dry limit carry no flux; the
// last column's m and the last row's n are not written.
__global__ void MomentumSpher_Kernel(int r, float* const* z, float* const* m, float* const* n, const float* /*hz*/,
                                     const float* hm, const float* hn) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    const float dt = c_dt[r];
    const float g = surge::effective_gravity(c_dt[r] * c_gg, c_loading_coef) / (c_gr * c_dxrad[r]);
    const double two_omega = 2.0 * static_cast<double>(c_gomg);
    const RowLatitudes phi = row_latitudes(r, j);
    if (i <= inum - 2) {
        if (hm[k] > c_wall) {
            const float nbar = surge::north_flux_mean(n[0], k, inum, j == 0);
            const float ms = m[0][k] - (g / cosf(phi.centre)) * hm[k] * (z[1][k + 1] - z[1][k]);
            m[1][k] = static_cast<float>(static_cast<double>(ms) + static_cast<double>(nbar) * two_omega *
                                                                       static_cast<double>(sinf(phi.centre)) *
                                                                       static_cast<double>(dt));
        } else {
            m[1][k] = 0.0f;
        }
    }
    if (j <= c_jnum[r] - 2) {
        if (hn[k] > c_wall) {
            const float mbar = surge::east_flux_mean(m[0], k, inum, i == 0);
            const float ns = n[0][k] - g * hn[k] * (z[1][k + inum] - z[1][k]);
            n[1][k] = static_cast<float>(static_cast<double>(ns) - static_cast<double>(mbar) * two_omega *
                                                                       static_cast<double>(sinf(phi.north)) *
                                                                       static_cast<double>(dt));
        } else {
            n[1][k] = 0.0f;
        }
    }
}
