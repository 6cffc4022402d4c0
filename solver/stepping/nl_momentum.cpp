#include "stepping/nl_momentum.h"

#include <algorithm>
#include <cmath>

#include "state/constant.h"
#include "state/util.h"
#include "stepping/nl_face_rule.h"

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

namespace {

// The work arrays of row j from the old fluxes (distinct arrays): the
// neighbour sums of inner cells (0 on the last column and row) and the squares.
void fill_work_row(int j, int inum, int jnum, const float* __restrict m1, const float* __restrict n1,
                   float* __restrict mm, float* __restrict nn, float* __restrict msq, float* __restrict nsq) {
    const int row = (j - 1) * inum, inner_last = j < jnum ? inum - 1 : 0;
    for (int i = 1; i <= inner_last; ++i) {
        const int k = row + i;
        mm[k] = m1[k] + m1[k + inum];
        nn[k] = n1[k] + n1[k + 1];
    }
    for (int i = inner_last + 1; i <= inum; ++i) {
        mm[row + i] = 0.0f;
        nn[row + i] = 0.0f;
    }
    for (int i = 1; i <= inum; ++i) {
        const int k = row + i;
        msq[k] = m1[k] * m1[k];
        nsq[k] = n1[k] * n1[k];
    }
}

}  // namespace

void nlmomentum(RegionState& rg, const NlMomentumSettings& set) {
    const int inum = rg.inum, jnum = rg.jnum;
    const int ista = rg.ista, iend = rg.iend, jsta = rg.jsta, jend = rg.jend;
    NlMomentumWork& wk = rg.nlwork;
    const float* m1 = rg.m[0].data();
    const float* n1 = rg.n[0].data();
    float* m2 = rg.m[1].data();
    float* n2 = rg.n[1].data();
    float* mm = wk.mm.data();
    float* nn = wk.nn.data();
    float* msq = wk.m2.data();
    float* nsq = wk.n2.data();

    const float dt = rg.dt;
    const float cx = dt / rg.dxy[0];
    const float cy = dt / rg.dxy[1];
    const float px = cx * gg * (1.0f - set.loading_coef);
    const float py = cy * gg * (1.0f - set.loading_coef);
    const NlFace east{1, inum, 0, false, cx, cy, px, rg.hm.data(), rg.dm[0].data(), rg.dm[1].data(), m1};
    const NlFace north{inum, 1, 1, true, cy, cx, py, rg.hn.data(), rg.dn[0].data(), rg.dn[1].data(), n1};
    const float* hz = rg.hz.data();
    const NlCells cells{hz, rg.z[1].data(), rg.dz[1].data(), rg.fm.data(), rg.ir.data(), 0,
                        dt, set.flow_lim,   set.froude_lim};
    // The work arrays hold the squares of the old fluxes and the sums of
    // neighbouring pairs of them; a cross mean adds the face's pair and the
    // pair below it.
    const auto msq_of = [msq](int e) { return msq[e]; };
    const auto nsq_of = [nsq](int e) { return nsq[e]; };
    const auto n_mean = [nn, inum](int e, bool) { return 0.25f * (nn[e] + nn[e - inum]); };
    const auto m_mean = [mm](int e, bool) { return 0.25f * (mm[e] + mm[e - 1]); };

    // One parallel region per call. The work arrays are filled first (each
    // entry from the old fluxes only), then the rows are shared among the
    // threads, whole rows each; a face writes only its own new flux, so
    // neither the split nor the order changes a result.
    const bool fork = static_cast<long long>(inum) * jnum >= kParallelMinCells;
#pragma omp parallel if (fork) default(none) shared(inum, jnum, ista, iend, jsta, jend, m1, n1, m2, n2, mm, nn, msq, \
                                                    nsq, east, north, cells, hz, msq_of, nsq_of, n_mean, m_mean)
    {
#pragma omp for schedule(static)
        for (int j = 1; j <= jnum; ++j) fill_work_row(j, inum, jnum, m1, n1, mm, nn, msq, nsq);
#pragma omp for schedule(static)
        for (int j = jsta; j <= jend; ++j) {
            const int row = (j - 1) * inum;
            for (int i = ista; i <= iend; ++i) {
                const int k = row + i;
                if (hz[k] < hmax) continue;
                if (i < inum) m2[k] = nl_face_flux(east, cells, k, i, inum, j, jnum, msq_of, n_mean);
                if (j < jnum) n2[k] = nl_face_flux(north, cells, k, j, jnum, i, inum, nsq_of, m_mean);
            }
        }
    }
}

}  // namespace surge
