// Device kernels of a latitude-longitude region (linear): continuity and
// momentum with the metric of the sphere and the Coriolis terms. They read
// the region's row tables that the CPU's set-up filled (uploaded once at
// start-up, device row j0 holding the CPU's row j0 + 1) and the region's
// factors formed on the host, and apply the rules the CPU kernels apply
// (rules/spherical.h), so both builds form the same bits. Launched by the
// latitude-longitude part (deRariruv_spherical.cu).
#pragma once

#include "deRariruvKernel.cuh"
#include "rules/spherical.h"

// One region's row tables on the device, jnum entries each, row j0 at entry
// j0: the cosines of the south and north face latitudes, 1 / cos of the
// centre latitude, and the Coriolis parameters of the x and y faces.
struct SphereRows {
    const float *coss, *cosn, *invcos, *corim, *corin;
};

// New level of a latitude-longitude cell, dz/dt = -(dM/dlambda + d(N cos phi)/dphi) / (R cos phi);
// a cell no deeper than the dry limit stays at 0, levels below gx become 0.
__global__ void MassSpher_Kernel(int r, surge::SphereContinuityScale scale, SphereRows rows, float* const* z,
                                 float* const* m, const float* m_wst, float* const* n, const float* n_sth,
                                 const float* upz, const float* hz) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    float mw, ns;
    inflow(r, i, j, k, m, m_wst, n, n_sth, mw, ns);
    const surge::SphereContinuityRow row =
        surge::sphere_continuity_row(scale, rows.coss[j], rows.cosn[j], rows.invcos[j]);
    z[1][k] = surge::sphere_cell_level(row, hz[k], c_wall, c_gx, z[0][k], upz[k], m[0][k], mw, n[0][k], ns);
}

// New fluxes of a latitude-longitude region from the new levels, with the
// Coriolis force of the mean old cross flux around each face. Faces no
// deeper than the dry limit carry no flux; the last column's m and the last
// row's n are not written.
__global__ void MomentumSpher_Kernel(int r, surge::SphereMomentumScale scale, SphereRows rows, float* const* z,
                                     float* const* m, float* const* n, const float* hm, const float* hn) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    const surge::SphereMomentumRow row =
        surge::sphere_momentum_row(scale, rows.invcos[j], rows.corim[j], rows.corin[j]);
    if (i <= inum - 2)
        m[1][k] = hm[k] > c_wall ? surge::sphere_east_flux(row, m[0][k], hm[k], z[1][k + 1] - z[1][k],
                                                           surge::north_flux_mean(n[0], k, inum, j == 0))
                                 : 0.0f;
    if (j <= c_jnum[r] - 2)
        n[1][k] = hn[k] > c_wall ? surge::sphere_north_flux(row, n[0][k], hn[k], z[1][k + inum] - z[1][k],
                                                            surge::east_flux_mean(m[0], k, inum, i == 0))
                                 : 0.0f;
}
