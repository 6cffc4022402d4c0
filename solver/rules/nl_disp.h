// Per-face arithmetic of the non-linear Cartesian dispersive momentum,
// shared by the CPU solver and the device kernels so that both form the same
// bits: the provisional flux of a face (run-up depth, upwind advection,
// explicit Manning friction) and the corrected flux with the small-flux
// cut-off and the velocity and Froude limits. Cell indices are the caller's
// own (from 1 on the CPU, from 0 on the device).
#pragma once

#include <cmath>
#include <cstdint>

#include "rules/five_point.h"
#include "rules/host_device.h"
#include "rules/nl_face.h"
#include "rules/wet_dry.h"
#include "state/constant.h"

namespace surge {

// One orientation of flux face: the east face of cell k lies between k and
// k+1 and carries m(k), the north face between k and k+inum and carries
// n(k). The wall type of the face of cell e in this orientation is
// ir[2e - wall_off]. Forcing terms are kept as Real (float on the CPU,
// double on the device), holding float values.
template <class Real>
struct DispFace {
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
    Real* f;             // provisional forcing (f1 or f2)
    float* dd;           // flux depth (ddm or ddn)
};

struct DispCells {
    const float* hz;
    const float* z2;
    const float* dz2;
    const float* fm;
    const int32_t* ir;  // null when the region has no walls; see DispFace for its numbering
    float dt;
};

// Stage 1 at the face of cell k: the flux depth, the forcing f (flux change
// per second) and the provisional flux. i_al, i_ac: the cell's column/row
// (from 1) along and across the flux; n_al, n_ac: the grid's extents in
// those directions. Advection terms are upwind by the sign of the flux; a
// flux (or cross flux) of exactly 0 transports nothing, so a face and its
// mirror image are treated alike.
template <class Real>
SURGE_HD inline void provisional_disp_face(const DispFace<Real>& f, const DispCells& c, int k, int i_al, int n_al,
                                           int i_ac, int n_ac) {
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
    auto xb = [&](int e) { return cross_mean(f.cross[e], f.cross[e - b]); };
    const float Nb = interior ? xb(k) : 0.0f;
    float A = 0.0f;
    if (interior) {
        auto Q = [&](int e) { return f.sq[e] / f.d1[e]; };
        auto Pc = [&](int e) { return xb(e) * f.q1[e] / f.d1[e]; };
        const int32_t* ir = c.ir;
        const int w = f.wall_off;       // this orientation
        const int wx = 1 - f.wall_off;  // the other orientation
        if (M > 0.0f) {
            if (face_has_wall(ir, 2 * (k - a) - w))
                A += Q(k) / f.d_along;
            else if (f.d1[k - a] >= gx && dz2[k - a] >= gx && dz2[k] >= gx)
                A += (Q(k) - Q(k - a)) / f.d_along;
        } else if (M < 0.0f) {
            if (face_has_wall(ir, 2 * (k + a) - w))
                A -= Q(k) / f.d_along;
            else if (f.d1[k + a] >= gx && dz2[k + a] >= gx && dz2[k + 2 * a] >= gx)
                A += (Q(k + a) - Q(k)) / f.d_along;
        }
        if (Nb < 0.0f) {
            if (f.d1[k + b] >= gx && dz2[k + b] >= gx && dz2[k + b + a] >= gx && dz2[k + 2 * b] >= gx &&
                dz2[k + 2 * b + a] >= gx && !face_has_wall(ir, 2 * k - wx) && !face_has_wall(ir, 2 * (k + a) - wx))
                A += (Pc(k + b) - Pc(k)) / f.d_across;
        } else if (Nb > 0.0f) {
            if (f.d1[k - b] >= gx && dz2[k - b] >= gx && dz2[k - b + a] >= gx && dz2[k - 2 * b] >= gx &&
                dz2[k - 2 * b + a] >= gx && !face_has_wall(ir, 2 * (k - b) - wx) &&
                !face_has_wall(ir, 2 * (k - b + a) - wx))
                A += (Pc(k) - Pc(k - b)) / f.d_across;
        }
    }
    const float floor_depth = D < gz ? gz : D;
    const float F = c.fm[k] * c.fm[k] * 9.8f * M * std::sqrt(Nb * Nb + f.sq[k]) / std::pow(floor_depth, x73);
    const float forcing = F + P + A;
    f.f[k] = forcing;
    f.q2[k] = provisional_flux(M, forcing, c.dt);
}

// Stage 3 at the face of cell k: the provisional flux plus the potential's
// gradient (dpsi, when the cell is solved), then the cut-off and the limits
// (each off unless above gx).
template <class Real>
SURGE_HD inline float corrected_disp_face(const DispFace<Real>& f, float flow_lim, float froude_lim, int k, float dt,
                                          bool solved, double dpsi) {
    const float D = f.dd[k];
    if (!(f.h[k] > hmax && D > gx)) return 0.0f;
    float v = provisional_flux(f.q1[k], static_cast<float>(f.f[k]), dt);
    if (solved) v = disp_corrected_flux(v, f.h[k] * dt / f.d_along, dpsi);
    round_zero(gy, v);
    // Clamped to +-lim in the order min(lim, v), then max(-lim, .).
    const auto clamp = [](float x, float lim) {
        const float upper = x < lim ? x : lim;
        return -lim < upper ? upper : -lim;
    };
    if (flow_lim > gx) v = clamp(v, D * flow_lim);
    if (froude_lim > gx) v = clamp(v, D * froude_lim * std::sqrt(D * 9.8f));
    return v;
}

}  // namespace surge
