// Per-row and per-face arithmetic of the latitude-longitude continuity and
// momentum, shared by the CPU solver and the device kernels so that both
// form the same bits. Both read the region's single-precision row tables
// (coss, cosn, invcos, corim, corin, filled once at set-up in double
// precision and rounded): the rules below take one row's entries. Cell
// indices are the caller's own (from 1 on the CPU, from 0 on the device).
#pragma once

#include "rules/continuity.h"
#include "rules/host_device.h"

namespace surge {

// Metres per degree of a great circle of the earth radius (R pi / 180).
inline constexpr double kMetresPerDegree = 111194.92664455874;

// ---- Continuity -----------------------------------------------------------

// The region's part of the continuity factors, dt / (R dlambda) and
// dt / (R dphi) in double precision, spacings dx, dy in degrees.
struct SphereContinuityScale {
    double x, y;
};

SURGE_HD inline SphereContinuityScale sphere_continuity_scale(float dt, float dx, float dy) {
    return {static_cast<double>(dt) / (static_cast<double>(dx) * kMetresPerDegree),
            static_cast<double>(dt) / (kMetresPerDegree * static_cast<double>(dy))};
}

// One row's continuity factors: the region's scaled by 1 / cos of the centre
// latitude and rounded once to single precision, with the cosines of the
// south and north face latitudes.
struct SphereContinuityRow {
    float cx, cy, coss, cosn;
};

SURGE_HD inline SphereContinuityRow sphere_continuity_row(const SphereContinuityScale& s, float coss, float cosn,
                                                          float invcos) {
    return {static_cast<float>(s.x * static_cast<double>(invcos)),
            static_cast<float>(s.y * static_cast<double>(invcos)), coss, cosn};
}

// New level of one cell, dz/dt = -(dM/dlambda + d(N cos phi)/dphi) / (R cos phi):
// (z1 + upz) - (m1 - mw) cx - (cosn n1 - coss ns) cy, left to right, from
// the old level, the increment, the east and west fluxes m1, mw and the
// north and south fluxes n1, ns. A cell no deeper than dry_limit stays at 0;
// a level smaller than `small` in magnitude becomes 0.
SURGE_HD inline float sphere_cell_level(const SphereContinuityRow& row, float hz, float dry_limit, float small,
                                        float z1, float upz, float m1, float mw, float n1, float ns) {
    return linear_cell_level((z1 + upz) - (m1 - mw) * row.cx - (row.cosn * n1 - row.coss * ns) * row.cy, hz, dry_limit,
                             small);
}

// ---- Momentum ---------------------------------------------------------------

// The region's part of the pressure factors from the effective gravity g
// (gravity.h): a = g dt in single precision, then a / (R dlambda) in double
// precision and a / (R dphi) rounded to single; and the time step.
struct SphereMomentumScale {
    double x;
    float y, dt;
};

SURGE_HD inline SphereMomentumScale sphere_momentum_scale(float dt, float dx, float dy, float g) {
    const float a = g * dt;
    return {static_cast<double>(a) / (static_cast<double>(dx) * kMetresPerDegree),
            static_cast<float>(static_cast<double>(a) / (static_cast<double>(dy) * kMetresPerDegree)), dt};
}

// One row's momentum factors: the x-face pressure factor scaled by 1 / cos
// of the centre latitude and rounded once, the y-face one (no metric
// factor), and the Coriolis parameters of the x faces (centre latitude) and
// the y faces (north face latitude) times dt.
struct SphereMomentumRow {
    float gx, gy, fm, fn;
};

SURGE_HD inline SphereMomentumRow sphere_momentum_row(const SphereMomentumScale& s, float invcos, float corim,
                                                      float corin) {
    return {static_cast<float>(s.x * static_cast<double>(invcos)), s.y, corim * s.dt, corin * s.dt};
}

// New flux of an east face of depth hm from its old flux, the level
// difference across it (east minus west) and the mean north flux around it:
// dM/dt = -(g h / (R cos phi)) dz/dlambda + f N.
SURGE_HD inline float sphere_east_flux(const SphereMomentumRow& row, float m1, float hm, float dz, float nbar) {
    return (m1 - (hm * row.gx) * dz) + row.fm * nbar;
}

// New flux of a north face: dN/dt = -(g h / R) dz/dphi - f M.
SURGE_HD inline float sphere_north_flux(const SphereMomentumRow& row, float n1, float hn, float dz, float mbar) {
    return (n1 - (hn * row.gy) * dz) - row.fn * mbar;
}

// Mean of the old north-face fluxes around the east face of cell k: the
// four of cells k, k + 1 and the row below, or the two of the row itself on
// the grid's first row.
SURGE_HD inline float north_flux_mean(const float* n, int k, int inum, bool first_row) {
    return first_row ? (n[k] + n[k + 1]) * 0.5f : ((n[k] + n[k + 1]) + n[k - inum + 1] + n[k - inum]) * 0.25f;
}

// Mean of the old east-face fluxes around the north face of cell k: the four
// of cells k, k + inum and the column to the west, or the two of the column
// itself in the grid's first column.
SURGE_HD inline float east_flux_mean(const float* m, int k, int inum, bool first_column) {
    return first_column ? (m[k] + m[k + inum]) * 0.5f : (((m[k - 1] + m[k]) + m[k + inum]) + m[k + inum - 1]) * 0.25f;
}

}  // namespace surge
