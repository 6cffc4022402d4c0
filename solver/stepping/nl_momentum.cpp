#include "stepping/nl_momentum.h"

#include <algorithm>
#include <cmath>

#include "rules/gravity.h"
#include "rules/nl_face.h"
#include "rules/wet_dry.h"
#include "state/alloc.h"
#include "state/constant.h"
#include "threads/parallel.h"

namespace surge {

void alloc_nlmomentum_work(std::ostream& out, RegionState& rg) {
    NlMomentumWork& w = rg.nlwork;
    const long long c = static_cast<long long>(rg.cnum) + 1;
    if (static_cast<long long>(w.n2.size()) == c) return;
    alloc_checked(out, w.mm, c, "tsunami::nlmomentum::mm(cmax)", 0.0f);
    alloc_checked(out, w.m2, c, "tsunami::nlmomentum::m2(cmax)", 0.0f);
    alloc_checked(out, w.nn, c, "tsunami::nlmomentum::nn(cmax)", 0.0f);
    alloc_checked(out, w.n2, c, "tsunami::nlmomentum::n2(cmax)", 0.0f);
}

void nlmomentum(RegionState& rg, const NlMomentumSettings& set) {
    const int inum = rg.inum, jnum = rg.jnum;
    const int ista = rg.ista, iend = rg.iend, jsta = rg.jsta, jend = rg.jend;
    const float* m1 = rg.m[0].data();
    const float* n1 = rg.n[0].data();
    float* m2 = rg.m[1].data();
    float* n2 = rg.n[1].data();

    const float dt = rg.dt;
    const float cx = dt / rg.dxy[0];
    const float cy = dt / rg.dxy[1];
    const float px = effective_gravity(cx * gg, set.loading_coef);
    const float py = effective_gravity(cy * gg, set.loading_coef);
    const NlFace east{1, inum, 0, false, cx, cy, px, rg.hm.data(), rg.dm[0].data(), rg.dm[1].data(), m1};
    const NlFace north{inum, 1, 1, true, cy, cx, py, rg.hn.data(), rg.dn[0].data(), rg.dn[1].data(), n1};
    const float* hz = rg.hz.data();
    const NlCells cells{hz, rg.z[1].data(), rg.dz[1].data(), rg.fm.data(), rg.ir.data(), 0,
                        dt, set.flow_lim,   set.froude_lim};
    // Squares of the old fluxes, and the cross mean of a face from the pair
    // of the other orientation's fluxes at the face's cell and the pair one
    // cell back across the face. Both are formed where they are read, from
    // fluxes the band of rows holds in cache.
    const auto msq_of = [m1](int e) { return m1[e] * m1[e]; };
    const auto nsq_of = [n1](int e) { return n1[e] * n1[e]; };
    const auto n_mean = [n1, inum](int e) { return cross_mean(n1[e] + n1[e + 1], n1[e - inum] + n1[e - inum + 1]); };
    const auto m_mean = [m1, inum](int e) { return cross_mean(m1[e] + m1[e + inum], m1[e - 1] + m1[e - 1 + inum]); };

    // A face writes only its own new flux from old fluxes and new levels, so
    // the rows may go to the threads in any split. The rows the wave has
    // reached cost several times a still row, so they are dealt out in small
    // chunks as threads come free rather than in one block per thread.
    // Inside a step's parallel region every thread of the team may take
    // chunks, and none waits for the others at the end.
    const auto faces = [&](int j) {
        const int row = (j - 1) * inum;
        for (int i = ista; i <= iend; ++i) {
            const int k = row + i;
            if (never_wets(hz[k], hmax)) continue;
            if (i < inum) m2[k] = nl_face_flux(east, cells, k, i, inum, j, jnum, msq_of, n_mean);
            if (j < jnum) n2[k] = nl_face_flux(north, cells, k, j, jnum, i, inum, nsq_of, m_mean);
        }
    };
    if (in_team()) {
#pragma omp for schedule(dynamic, 4) nowait
        for (int j = jsta; j <= jend; ++j) faces(j);
        return;
    }
    const int threads = team_for(rg.window().cells());
#pragma omp parallel for num_threads(threads) if (threads > 1) schedule(dynamic, 4)
    for (int j = jsta; j <= jend; ++j) faces(j);
}

}  // namespace surge
