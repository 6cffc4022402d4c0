/*
 * Fills the per-row metric and Coriolis constants of a latitude-longitude region and runs its
 * linear continuity and momentum. calc_sph_const must have filled the row arrays before either
 * kernel reads them. mass_spher turns level-1 levels and fluxes into level-2 levels, and
 * momentum_spher then reads those new levels with the level-1 fluxes to write level-2 fluxes, so
 * mass comes first in a step. Each kernel writes only its own cells' entries, so rows are shared
 * among threads.
 */
#include "stepping/spherical.h"

#include <cmath>

#include "rules/gravity.h"
#include "rules/spherical.h"
#include "rules/wet_dry.h"
#include "state/constant.h"
#include "state/solver.h"
#include "threads/parallel.h"

namespace surge {

// Row j's centre lies (j - jsta) * dy north of y0, with faces half a spacing either side. For
// example, y0 = 30, dy = 0.5 and j = jsta + 2 give the centre 31, the south face 30.75 and the
// north face 31.25 degrees. Values are formed in double, then rounded into the float arrays, which
// are indexed by j.
void calc_sph_const(int jsta, int jend, double y0, float dy, RegionState& rg) {
    const double d = dy;
    for (int j = jsta; j <= jend; ++j) {
        const double p = j - jsta;
        const double south = (y0 + (p - 0.5) * d) * kRadPerDegree;
        const double north = (y0 + (p + 0.5) * d) * kRadPerDegree;
        const double centre = (y0 + p * d) * kRadPerDegree;
        const auto u = static_cast<size_t>(j);
        rg.coss8[u] = std::cos(south);
        rg.cosn8[u] = std::cos(north);
        rg.invcos8[u] = 1.0 / std::cos(centre);
        rg.corim8[u] = kTwoOmega * std::sin(centre);
        rg.corin8[u] = kTwoOmega * std::sin(north);
        rg.coss[u] = static_cast<float>(rg.coss8[u]);
        rg.cosn[u] = static_cast<float>(rg.cosn8[u]);
        rg.invcos[u] = static_cast<float>(rg.invcos8[u]);
        rg.corim[u] = static_cast<float>(rg.corim8[u]);
        rg.corin[u] = static_cast<float>(rg.corin8[u]);
    }
}

// Covers the window's rows, taking the second origin coordinate as y0.
void calc_sph_const(RegionState& rg) { calc_sph_const(rg.jsta, rg.jend, rg.origin[1], rg.dxy[1], rg); }

void mass_spher(RegionState& rg) {
    const CellWindow w = rg.window();
    // An empty window writes nothing.
    if (w.ista > w.iend) return;
    const float *coss = rg.coss.data(), *cosn = rg.cosn.data(), *invcos = rg.invcos.data();
    const float *hz = rg.hz.data(), *upz = rg.upz.data(), *z1 = rg.z[0].data(), *m1 = rg.m[0].data();
    const float *m_wst = rg.m_wst.data(), *n1 = rg.n[0].data(), *n_sth = rg.n_sth.data();
    float* z2 = rg.z[1].data();
    const SphereContinuityScale scale = sphere_continuity_scale(rg.dt, rg.dxy[0], rg.dxy[1]);
    for_rows(w.jsta, w.jend, w.cells(), [&](int j) {
        const SphereContinuityRow c = sphere_continuity_row(scale, coss[j], cosn[j], invcos[j]);
        const int row = (j - 1) * w.inum;
        // South-face fluxes of this row by column: the edge inflow on the
        // first row, the north faces of the row below otherwise.
        const float* south = (j == w.jsta) ? n_sth : n1 + (row - w.inum);
        for (int i = w.ista; i <= w.iend; ++i) {
            const int k = row + i;
            // The first window column takes the row's edge inflow, and the others take the east
            // flux of the cell to the west.
            const float mw = i == w.ista ? m_wst[j] : m1[k - 1];
            z2[k] = sphere_cell_level(c, hz[k], wall, gx, z1[k], upz[k], m1[k], mw, n1[k], south[i]);
        }
    });
}

void momentum_spher(RegionState& rg, float loading_coef) {
    const CellWindow w = rg.window();
    const float *invcos = rg.invcos.data(), *corim = rg.corim.data(), *corin = rg.corin.data();
    const float *hm = rg.hm.data(), *hn = rg.hn.data(), *z2 = rg.z[1].data();
    const float *m1 = rg.m[0].data(), *n1 = rg.n[0].data();
    float *m2 = rg.m[1].data(), *n2 = rg.n[1].data();
    const SphereMomentumScale scale =
        sphere_momentum_scale(rg.dt, rg.dxy[0], rg.dxy[1], effective_gravity(gg, loading_coef));
    const int inum = w.inum;
    // Rows and columns run to jnum and inum, not to the window's end, so the faces of the last row
    // and column are written as well, as zero.
    for_rows(w.jsta, w.jnum, w.cells(), [&](int j) {
        const SphereMomentumRow c = sphere_momentum_row(scale, invcos[j], corim[j], corin[j]);
        const int row = (j - 1) * inum;
        for (int i = w.ista; i <= inum; ++i) {
            const int k = row + i;
            // A face that is too shallow, or an east face of the last column, gets 0. The j == 1
            // flag lets the first grid row average only the two fluxes that exist.
            if (is_wet(hm[k], wall) && i < inum)
                m2[k] = sphere_east_flux(c, m1[k], hm[k], z2[k + 1] - z2[k], north_flux_mean(n1, k, inum, j == 1));
            else
                m2[k] = 0.0f;
            if (is_wet(hn[k], wall) && j < w.jnum)
                n2[k] = sphere_north_flux(c, n1[k], hn[k], z2[k + inum] - z2[k], east_flux_mean(m1, k, inum, i == 1));
            else
                n2[k] = 0.0f;
        }
    });
}

void mass_spher(Solver& s, int r) { mass_spher(s.ts.region(r)); }

void momentum_spher(Solver& s, int r) { momentum_spher(s.ts.region(r), s.common.loading_coef); }

}  // namespace surge
