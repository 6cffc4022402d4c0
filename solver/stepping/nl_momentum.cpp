#include "stepping/nl_momentum.h"

#include <algorithm>
#include <cmath>

#include "state/constant.h"
#include "state/util.h"
#include "stepping/nl_continuity.h"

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

// One orientation of flux face. The east face of cell k lies between k and
// k+1 and carries m(k); the north face lies between k and k+inum and carries
// n(k). "Along" is the direction of the flux, "across" the other one; the
// wall type of the face of cell e in this orientation is ir[2e - wall_off].
struct FaceKind {
    int along;                // cell offset along the flux: 1 (east) or inum (north)
    int across;               // cell offset across: inum (east) or 1 (north)
    int wall_off;             // 0 east faces, 1 north faces
    bool depth_equal;         // a flux depth of exactly gx is accepted (north faces)
    float c_along, c_across;  // dt/spacing along and across
    float p;                  // slope factor c_along * gg * (1 - loading_coef)
    const float* h;           // face still-water depth (hm or hn)
    const float* d1;          // time-centred face depth (dm or dn level 1)
    const float* d2;          // new face depth (dm or dn level 2)
    const float* q1;          // old flux of this orientation
    float* q2;                // new flux of this orientation
    const float* sq;          // squares of the old flux (m2 or n2)
    const float* cross;       // neighbour sums of the other flux (nn or mm)
};

// Everything of the region that both orientations read.
struct CellFields {
    const float* hz;
    const float* z2;
    const float* dz2;
    const float* fm;  // Manning roughness
    const int32_t* ir;
    float dt;
    float flow_lim, froude_lim;
};

inline bool has_wall(const int32_t* ir, int face) { return ir[face] >= 1; }

// The face step for the face of cell k in orientation f. i_al and i_ac are
// the cell's column/row along and across the flux, n_al and n_ac the grid's
// extents in those directions.
inline void face_step(const FaceKind& f, const CellFields& c, int k, int i_al, int n_al, int i_ac, int n_ac) {
    if (f.h[k] <= hmax) {
        f.q2[k] = 0.0f;
        return;
    }
    const int a = f.along;
    const float* dz2 = c.dz2;
    const float D = runup(c.z2[k], c.z2[k + a], dz2[k], dz2[k + a], c.hz[k], c.hz[k + a], f.d2[k]);
    if (f.depth_equal ? !(D >= gx) : !(D > gx)) {
        f.q2[k] = 0.0f;
        return;
    }
    const int b = f.across;
    const bool interior = i_al >= 2 && i_al <= n_al - 2 && i_ac >= 3 && i_ac <= n_ac - 2 && f.d1[k] >= gx;
    // Mean of the other flux at the four faces around this one.
    auto xb = [&](int e) { return 0.25f * (f.cross[e] + f.cross[e - b]); };
    const float nb = interior ? xb(k) : 0.0f;

    const float phi = 4.9f * c.dt * (c.fm[k] * c.fm[k]);
    const float F = phi * std::sqrt(nb * nb + f.sq[k]) / std::pow(std::max(gz, D), x73);
    float M = (1.0f - F) * f.q1[k] - f.p * D * (c.z2[k + a] - c.z2[k]);

    if (interior) {
        auto Q = [&](int e) { return f.sq[e] / f.d1[e]; };
        auto P = [&](int e) { return xb(e) * f.q1[e] / f.d1[e]; };
        const int32_t* ir = c.ir;
        const int w = f.wall_off;       // this orientation
        const int wx = 1 - f.wall_off;  // the other orientation
        // Both advection terms are upwinded by the sign of their carrying
        // flux; where that flux is exactly 0 there is nothing to carry and
        // the term is 0, so neither side of a still face is preferred and
        // the scheme stays mirror-symmetric.
        float t1 = 0.0f;
        if (f.q1[k] > 0.0f) {
            if (has_wall(ir, 2 * (k - a) - w))
                t1 = f.c_along * Q(k);
            else if (f.d1[k - a] >= gx && dz2[k - a] >= gx && dz2[k] >= gx)
                t1 = f.c_along * (Q(k) - Q(k - a));
        } else if (f.q1[k] < 0.0f) {
            if (has_wall(ir, 2 * (k + a) - w))
                t1 = -f.c_along * Q(k);
            else if (f.d1[k + a] >= gx && dz2[k + a] >= gx && dz2[k + 2 * a] >= gx)
                t1 = f.c_along * (Q(k + a) - Q(k));
        }
        float t2 = 0.0f;
        if (nb < 0.0f) {
            if (f.d1[k + b] >= gx && dz2[k + b] >= gx && dz2[k + b + a] >= gx && dz2[k + 2 * b] >= gx &&
                dz2[k + 2 * b + a] >= gx && !has_wall(ir, 2 * k - wx) && !has_wall(ir, 2 * (k + a) - wx))
                t2 = f.c_across * (P(k + b) - P(k));
        } else if (nb > 0.0f) {
            if (f.d1[k - b] >= gx && dz2[k - b] >= gx && dz2[k - b + a] >= gx && dz2[k - 2 * b] >= gx &&
                dz2[k - 2 * b + a] >= gx && !has_wall(ir, 2 * (k - b) - wx) && !has_wall(ir, 2 * (k - b + a) - wx))
                t2 = f.c_across * (P(k) - P(k - b));
        }
        M = M - t1 - t2;
    }

    M = M / (1.0f + F);
    round_zero(gy, M);
    if (c.flow_lim > gx) {
        const float lim = c.flow_lim * D;
        M = std::clamp(M, -lim, lim);
    }
    if (c.froude_lim > gx) {
        const float lim = c.froude_lim * D * std::sqrt(9.8f * D);
        M = std::clamp(M, -lim, lim);
    }
    f.q2[k] = M;
}

}  // namespace

void nlmomentum(RegionState& rg, const NlMomentumSettings& set) {
    const int inum = rg.inum, jnum = rg.jnum;
    const int ista = rg.ista, iend = rg.iend, jsta = rg.jsta, jend = rg.jend;
    NlMomentumWork& wk = rg.nlwork;
    const float* m1 = rg.m[0].data();
    const float* n1 = rg.n[0].data();
    float* mm = wk.mm.data();
    float* nn = wk.nn.data();
    float* msq = wk.m2.data();
    float* nsq = wk.n2.data();

    const float dt = rg.dt;
    const float cx = dt / rg.dxy[0];
    const float cy = dt / rg.dxy[1];
    const float px = cx * gg * (1.0f - set.loading_coef);
    const float py = cy * gg * (1.0f - set.loading_coef);
    const FaceKind east{.along = 1,
                        .across = inum,
                        .wall_off = 0,
                        .depth_equal = false,
                        .c_along = cx,
                        .c_across = cy,
                        .p = px,
                        .h = rg.hm.data(),
                        .d1 = rg.dm[0].data(),
                        .d2 = rg.dm[1].data(),
                        .q1 = m1,
                        .q2 = rg.m[1].data(),
                        .sq = msq,
                        .cross = nn};
    const FaceKind north{.along = inum,
                         .across = 1,
                         .wall_off = 1,
                         .depth_equal = true,
                         .c_along = cy,
                         .c_across = cx,
                         .p = py,
                         .h = rg.hn.data(),
                         .d1 = rg.dn[0].data(),
                         .d2 = rg.dn[1].data(),
                         .q1 = n1,
                         .q2 = rg.n[1].data(),
                         .sq = nsq,
                         .cross = mm};
    const float* hz = rg.hz.data();
    const CellFields cells{.hz = hz,
                           .z2 = rg.z[1].data(),
                           .dz2 = rg.dz[1].data(),
                           .fm = rg.fm.data(),
                           .ir = rg.ir.data(),
                           .dt = dt,
                           .flow_lim = set.flow_lim,
                           .froude_lim = set.froude_lim};

    // One parallel region per call. The work arrays are filled first (each
    // entry from the old fluxes only), then the rows are shared among the
    // threads, whole rows each; a face writes only its own new flux, so
    // neither the split nor the order changes a result.
    const bool fork = static_cast<long long>(inum) * jnum >= kParallelMinCells;
#pragma omp parallel if (fork) default(none) \
    shared(inum, jnum, ista, iend, jsta, jend, m1, n1, mm, nn, msq, nsq, east, north, cells, hz)
    {
#pragma omp for schedule(static)
        for (int j = 1; j <= jnum; ++j) {
            const int row = (j - 1) * inum;
            for (int i = 1; i <= inum; ++i) {
                const int k = row + i;
                const bool inner = j < jnum && i < inum;
                mm[k] = inner ? m1[k] + m1[k + inum] : 0.0f;
                nn[k] = inner ? n1[k] + n1[k + 1] : 0.0f;
                msq[k] = m1[k] * m1[k];
                nsq[k] = n1[k] * n1[k];
            }
        }
#pragma omp for schedule(static)
        for (int j = jsta; j <= jend; ++j) {
            const int row = (j - 1) * inum;
            for (int i = ista; i <= iend; ++i) {
                const int k = row + i;
                if (hz[k] < hmax) continue;
                if (i < inum) face_step(east, cells, k, i, inum, j, jnum);
                if (j < jnum) face_step(north, cells, k, j, jnum, i, inum);
            }
        }
    }
}

}  // namespace surge
