// Non-linear Cartesian dispersive momentum: provisional fluxes with run-up
// face depths, first-order upwind advection and explicit Manning friction,
// the correction potential, then the corrected fluxes with the small-flux
// cut-off and the velocity and Froude limits.
#include <algorithm>
#include <cmath>

#include "rules/gravity.h"
#include "rules/nl_disp.h"
#include "rules/wet_dry.h"
#include "state/constant.h"
#include "stepping/dispersive/bcg_iteration.h"
#include "stepping/dispersive/dispersive_kernels.h"
#include "stepping/dispersive/rows.h"
#include "stepping/nl_continuity.h"

namespace surge {

// Each step has three passes that must run in this order. The first pass covers the whole grid: it
// forms the flux sums and squares and zeroes the work arrays. The second covers the window: it
// writes provisional fluxes and marks which cells enter the solve in imap. The third runs after
// the potential solve and writes the corrected fluxes into level 2 of m and n.
void nlmomentum_disp(std::ostream& out, RegionState& rg, const DispersiveSettings& set) {
    alloc_dispersive_work(out, rg, DispersiveKind::NonLinear);
    const int inum = rg.inum, jnum = rg.jnum;
    const int ista = rg.ista, iend = rg.iend, jsta = rg.jsta, jend = rg.jend;
    DispersiveWork& w = rg.disp;
    NlMomentumWork& nw = rg.nlwork;
    const float* m1 = rg.m[0].data();
    const float* n1 = rg.n[0].data();
    const float* hz = rg.hz.data();
    const float* dz2 = rg.dz[1].data();
    float* mm = nw.mm.data();
    float* nn = nw.nn.data();
    float* msq = nw.m2.data();
    float* nsq = nw.n2.data();
    const float dt = rg.dt, dx = rg.dxy[0], dy = rg.dxy[1];
    const float g = effective_gravity(gg, set.loading_coef);
    // The east face runs its m fluxes along the row (stride 1) and takes the n sums in nn as its
    // cross flux. The north face below swaps both the strides and the flux roles.
    const DispFace<float> east{.along = 1,
                               .across = inum,
                               .wall_off = 0,
                               .depth_equal = false,
                               .d_along = dx,
                               .d_across = dy,
                               .gd = g / dx,
                               .h = rg.hm.data(),
                               .d1 = rg.dm[0].data(),
                               .d2 = rg.dm[1].data(),
                               .q1 = m1,
                               .q2 = rg.m[1].data(),
                               .sq = msq,
                               .cross = nn,
                               .f = w.f1.data(),
                               .dd = w.ddm.data()};
    const DispFace<float> north{.along = inum,
                                .across = 1,
                                .wall_off = 1,
                                .depth_equal = true,
                                .d_along = dy,
                                .d_across = dx,
                                .gd = g / dy,
                                .h = rg.hn.data(),
                                .d1 = rg.dn[0].data(),
                                .d2 = rg.dn[1].data(),
                                .q1 = n1,
                                .q2 = rg.n[1].data(),
                                .sq = nsq,
                                .cross = mm,
                                .f = w.f2.data(),
                                .dd = w.ddn.data()};
    // A region without per-face arrays passes a null ir.
    const DispCells cells{.hz = hz,
                          .z2 = rg.z[1].data(),
                          .dz2 = dz2,
                          .fm = rg.fm.data(),
                          .ir = rg.ir.empty() ? nullptr : rg.ir.data(),
                          .dt = dt};

    // Sums and squares of the old fluxes and cleared work arrays, then the
    // provisional fluxes (each face reads only old fluxes and new levels).
    for_each_row(1, jnum, inum, [&](int j) {
        // Loops over every row and column, not just the window, so cells the later passes never
        // write still hold defined values.
        const int row = (j - 1) * inum;
        for (int i = 1; i <= inum; ++i) {
            const int k = row + i;
            const bool inner = j < jnum && i < inum;
            // mm sums a cell's east flux with the one a row north; nn sums its north flux with the
            // one a column east. For example, with inum 5 and k 7, mm[7] = m1[7] + m1[12] and
            // nn[7] = n1[7] + n1[8]. The last row and column have no such neighbour and get 0.
            mm[k] = inner ? m1[k] + m1[k + inum] : 0.0f;
            nn[k] = inner ? n1[k] + n1[k + 1] : 0.0f;
            msq[k] = m1[k] * m1[k];
            nsq[k] = n1[k] * n1[k];
            // These arrays are cleared here because only window faces are written below, and the
            // solve and the correction read the rest as 0.
            w.f1[k] = w.f2[k] = w.ddm[k] = w.ddn[k] = 0.0f;
            w.imap[k] = 0;
            w.psi[k] = 0.0;
        }
    });
    // Entry 0 of the 1-based arrays is outside the loop above, so it is cleared separately.
    w.imap[0] = 0;
    w.psi[0] = 0.0;
    for_each_row(jsta, jend, inum, [&](int j) {
        for (int i = ista; i <= iend; ++i) {
            const int k = (j - 1) * inum + i;
            // Cells that can never wet keep the zeroed provisional terms.
            if (!never_wets(hz[k], hmax)) {
                // The last column has no inner east face and the last row no inner north face. The
                // north call passes j and i in swapped roles so one kernel serves both directions.
                if (i < inum) provisional_disp_face(east, cells, k, i, inum, j, jnum);
                if (j < jnum) provisional_disp_face(north, cells, k, j, jnum, i, inum);
            }
            // Only cells whose still-water depth and new total depth both exceed min_depth enter
            // the solve; other window cells, and every cell outside the window, stay 0 in imap.
            w.imap[k] = hz[k] > set.min_depth && dz2[k] > set.min_depth ? 1 : 0;
        }
    });

    // A breakdown of the solve leaves the provisional fluxes uncorrected.
    const bool correct = poissoneq_disp(out, rg, set) != kBcgBreakdown;
    const double* psi = w.psi.data();

    for_each_row(jsta, jend, inum, [&](int j) {
        for (int i = ista; i <= iend; ++i) {
            const int k = (j - 1) * inum + i;
            // The potential difference toward the east or north neighbour is used only at solved
            // cells. Elsewhere 0 is passed, but the face is still rewritten through the limits.
            const bool solved = correct && w.imap[k] == 1;
            if (i < inum)
                east.q2[k] = corrected_disp_face(east, set.flow_lim, set.froude_lim, k, dt, solved,
                                                 solved ? psi[k + 1] - psi[k] : 0.0);
            if (j < jnum)
                north.q2[k] = corrected_disp_face(north, set.flow_lim, set.froude_lim, k, dt, solved,
                                                  solved ? psi[k + inum] - psi[k] : 0.0);
        }
    });
}

}  // namespace surge
