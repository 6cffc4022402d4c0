// Non-linear Cartesian dispersive momentum: provisional fluxes with run-up
// face depths, first-order upwind advection and explicit Manning friction,
// the correction potential, then the corrected fluxes with the small-flux
// cut-off and the velocity and Froude limits.
#include <algorithm>
#include <cmath>

#include "state/constant.h"
#include "stepping/dispersive/dispersive_kernels.h"
#include "stepping/dispersive/rows.h"
#include "stepping/nl_continuity.h"

namespace surge {

namespace {

// One orientation of flux face: the east face of cell k lies between k and
// k+1 and carries m(k), the north face between k and k+inum and carries
// n(k). The wall type of the face of cell e in this orientation is
// ir[2e - wall_off].
struct Face {
    int along;           // cell offset along the flux: 1 (east) or inum (north)
    int across;          // cell offset across: inum (east) or 1 (north)
    int wall_off;        // 0 east faces, 1 north faces
    bool depth_equal;    // a flux depth of exactly gx still gets its forcing (north faces)
    float d_along;       // spacing along the flux
    float d_across;      // spacing across
    float gd;            // gravity over the spacing along
    const float* h;      // face still-water depth (hm or hn)
    const float* d1;     // time-centred face depth (dm or dn level 1)
    const float* d2;     // new face depth (dm or dn level 2)
    const float* q1;     // old flux of this orientation
    float* q2;           // new flux of this orientation
    const float* sq;     // squares of the old flux
    const float* cross;  // neighbour sums of the other flux (nn for east faces, mm for north faces)
    float* f;            // provisional forcing (f1 or f2)
    float* dd;           // flux depth (ddm or ddn)
};

struct Cells {
    const float* hz;
    const float* z2;
    const float* dz2;
    const float* fm;
    const int32_t* ir;  // null when the region has no walls
    float dt;
};

inline bool has_wall(const int32_t* ir, int e) { return ir != nullptr && ir[e] >= 1; }

// Stage 1 at the face of cell k: the flux depth, the forcing f (flux change
// per second) and the provisional flux. i_al, i_ac: the cell's column/row
// along and across the flux; n_al, n_ac: the grid's extents in those
// directions. Advection terms are upwind by the sign of the flux; a flux (or
// cross flux) of exactly 0 transports nothing, so the kernel treats a face
// and its mirror image alike.
inline void provisional_face(const Face& f, const Cells& c, int k, int i_al, int n_al, int i_ac, int n_ac) {
    if (f.h[k] <= hmax) {
        f.q2[k] = 0.0f;
        return;
    }
    const int a = f.along;
    const float* dz2 = c.dz2;
    const float D = runup(c.z2[k], c.z2[k + a], dz2[k], dz2[k + a], c.hz[k], c.hz[k + a], f.d2[k]);
    f.dd[k] = D;
    if (f.depth_equal ? D < gx : D <= gx) {
        f.q2[k] = 0.0f;
        return;
    }
    const float M = f.q1[k];
    const float P = f.gd * D * (c.z2[k + a] - c.z2[k]);
    const int b = f.across;
    const bool interior = i_al >= 2 && i_al <= n_al - 2 && i_ac >= 3 && i_ac <= n_ac - 2 && f.d1[k] >= gx;
    // Mean of the other flux at the four faces around the face of cell e.
    auto xb = [&](int e) { return (f.cross[e] + f.cross[e - b]) / 4.0f; };
    const float Nb = interior ? xb(k) : 0.0f;
    float A = 0.0f;
    if (interior) {
        auto Q = [&](int e) { return f.sq[e] / f.d1[e]; };
        auto Pc = [&](int e) { return xb(e) * f.q1[e] / f.d1[e]; };
        const int32_t* ir = c.ir;
        const int w = f.wall_off;       // this orientation
        const int wx = 1 - f.wall_off;  // the other orientation
        if (M > 0.0f) {
            if (has_wall(ir, 2 * (k - a) - w))
                A += Q(k) / f.d_along;
            else if (f.d1[k - a] >= gx && dz2[k - a] >= gx && dz2[k] >= gx)
                A += (Q(k) - Q(k - a)) / f.d_along;
        } else if (M < 0.0f) {
            if (has_wall(ir, 2 * (k + a) - w))
                A -= Q(k) / f.d_along;
            else if (f.d1[k + a] >= gx && dz2[k + a] >= gx && dz2[k + 2 * a] >= gx)
                A += (Q(k + a) - Q(k)) / f.d_along;
        }
        if (Nb < 0.0f) {
            if (f.d1[k + b] >= gx && dz2[k + b] >= gx && dz2[k + b + a] >= gx && dz2[k + 2 * b] >= gx &&
                dz2[k + 2 * b + a] >= gx && !has_wall(ir, 2 * k - wx) && !has_wall(ir, 2 * (k + a) - wx))
                A += (Pc(k + b) - Pc(k)) / f.d_across;
        } else if (Nb > 0.0f) {
            if (f.d1[k - b] >= gx && dz2[k - b] >= gx && dz2[k - b + a] >= gx && dz2[k - 2 * b] >= gx &&
                dz2[k - 2 * b + a] >= gx && !has_wall(ir, 2 * (k - b) - wx) && !has_wall(ir, 2 * (k - b + a) - wx))
                A += (Pc(k) - Pc(k - b)) / f.d_across;
        }
    }
    const float F = c.fm[k] * c.fm[k] * 9.8f * M * std::sqrt(Nb * Nb + f.sq[k]) / std::pow(std::max(D, gz), x73);
    f.f[k] = F + P + A;
    f.q2[k] = M - f.f[k] * c.dt;
}

// Stage 3 at the face of cell k: the provisional flux plus the potential's
// gradient (dpsi, when the cell is solved), then the cut-off and the limits.
inline float corrected_face(const Face& f, const DispersiveSettings& set, int k, float dt, bool solved, double dpsi) {
    const float D = f.dd[k];
    if (!(f.h[k] > hmax && D > gx)) return 0.0f;
    float v = f.q1[k] - f.f[k] * dt;
    if (solved) {
        const float cw = f.h[k] * dt / f.d_along;
        v = static_cast<float>(v + static_cast<double>(cw) * dpsi);
    }
    if (std::fabs(v) < gy) v = 0.0f;
    if (set.flow_lim > gx) {
        const float lim = D * set.flow_lim;
        v = std::max(-lim, std::min(lim, v));
    }
    if (set.froude_lim > gx) {
        const float lim = D * set.froude_lim * std::sqrt(D * 9.8f);
        v = std::max(-lim, std::min(lim, v));
    }
    return v;
}

}  // namespace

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
    const float g = gg * (1.0f - set.loading_coef);
    const Face east{.along = 1,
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
    const Face north{.along = inum,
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
    const Cells cells{.hz = hz,
                      .z2 = rg.z[1].data(),
                      .dz2 = dz2,
                      .fm = rg.fm.data(),
                      .ir = rg.ir.empty() ? nullptr : rg.ir.data(),
                      .dt = dt};

    // Sums and squares of the old fluxes and cleared work arrays, then the
    // provisional fluxes (each face reads only old fluxes and new levels).
    for_each_row(1, jnum, inum, [&](int j) {
        const int row = (j - 1) * inum;
        for (int i = 1; i <= inum; ++i) {
            const int k = row + i;
            const bool inner = j < jnum && i < inum;
            mm[k] = inner ? m1[k] + m1[k + inum] : 0.0f;
            nn[k] = inner ? n1[k] + n1[k + 1] : 0.0f;
            msq[k] = m1[k] * m1[k];
            nsq[k] = n1[k] * n1[k];
            w.f1[k] = w.f2[k] = w.ddm[k] = w.ddn[k] = 0.0f;
            w.imap[k] = 0;
            w.psi[k] = 0.0;
        }
    });
    w.imap[0] = 0;
    w.psi[0] = 0.0;
    for_each_row(jsta, jend, inum, [&](int j) {
        for (int i = ista; i <= iend; ++i) {
            const int k = (j - 1) * inum + i;
            if (hz[k] >= hmax) {
                if (i < inum) provisional_face(east, cells, k, i, inum, j, jnum);
                if (j < jnum) provisional_face(north, cells, k, j, jnum, i, inum);
            }
            w.imap[k] = hz[k] > set.min_depth && dz2[k] > set.min_depth ? 1 : 0;
        }
    });

    // A breakdown of the solve leaves the provisional fluxes uncorrected.
    const bool correct = poissoneq_disp(out, rg, set) != kBcgBreakdown;
    const double* psi = w.psi.data();

    for_each_row(jsta, jend, inum, [&](int j) {
        for (int i = ista; i <= iend; ++i) {
            const int k = (j - 1) * inum + i;
            const bool solved = correct && w.imap[k] == 1;
            if (i < inum) east.q2[k] = corrected_face(east, set, k, dt, solved, solved ? psi[k + 1] - psi[k] : 0.0);
            if (j < jnum)
                north.q2[k] = corrected_face(north, set, k, dt, solved, solved ? psi[k + inum] - psi[k] : 0.0);
        }
    });
}

}  // namespace surge
