// The per-face rules of the non-linear Cartesian scheme, shared by the CPU
// solver and the device kernels so both builds take the same decisions with
// the same arithmetic: run-up depth, total depths at the faces, and the new
// flux of one face from the momentum equation.
#pragma once

#include <cmath>
#include <cstdint>

#include "rules/host_device.h"
#include "rules/wet_dry.h"
#include "state/constant.h"

namespace surge {

// Flux depth of the face between cell a (west or south) and cell b: dface
// when both are wet, the wet cell's level over the dry cell's ground when one
// is, 0 when neither is.
SURGE_HD inline float runup(float za, float zb, float dza, float dzb, float ha, float hb, float dface) {
    const bool wet_a = dza > 0.0f;
    const bool wet_b = dzb > 0.0f;
    if (wet_a && wet_b) return dface;
    if (wet_a) return za + hb > 0.0f ? za + hb : 0.0f;
    if (wet_b) return zb + ha > 0.0f ? zb + ha : 0.0f;
    return 0.0f;
}

// Depth of the water over a wall crest at still-water face depth h, between
// cell a (west or south) at level za and cell b at zb, each wet or dry.
SURGE_HD inline float wall_face_depth(float za, float zb, bool wet_a, bool wet_b, float h) {
    const float ha = za + h;  // heads over the crest
    const float hb = zb + h;
    if (wet_a && wet_b) {
        if (ha > 0.0f && hb > 0.0f) return h + (za + zb) / 2.0f;
        if (ha > 0.0f) return ha;
        if (hb > 0.0f) return hb;
        return 0.0f;
    }
    if (wet_a) return ha > 0.0f ? ha : 0.0f;
    if (wet_b) return hb > 0.0f ? hb : 0.0f;
    return 0.0f;
}

// Both levels of the total depth of the face between cells a and b: without
// a wall, d1 the mean over both time levels of the two cells and d2 the mean
// of the new depths; with a wall, the wall-face rule on the time-mean levels
// for both. Depths below gx become 0.
SURGE_HD inline void face_flux_depths(int a, int b, bool has_wall, float h, const float* z1, const float* z2,
                                      const float* dz1, const float* dz2, float& d1, float& d2) {
    if (has_wall) {
        const float za = (z1[a] + z2[a]) / 2.0f;
        const float zb = (z1[b] + z2[b]) / 2.0f;
        const bool wet_a = (dz1[a] + dz2[a]) / 2.0f > 0.0f;
        const bool wet_b = (dz1[b] + dz2[b]) / 2.0f > 0.0f;
        d1 = wall_face_depth(za, zb, wet_a, wet_b, h);
        d2 = d1;
    } else {
        d1 = (dz1[a] + dz2[a] + dz1[b] + dz2[b]) * 0.25f;
        d2 = (dz2[a] + dz2[b]) * 0.5f;
    }
    if (d1 < gx) d1 = 0.0f;
    if (d2 < gx) d2 = 0.0f;
}

// True when entry e of the wall types holds a wall; a region without walls
// holds no wall types (ir null).
SURGE_HD inline bool face_has_wall(const int32_t* ir, int e) { return ir != nullptr && ir[e] >= 1; }

// One orientation of flux face. The east face of cell k lies between k and
// k+1 and carries m(k); the north face lies between k and k+inum and carries
// n(k). "Along" is the direction of the flux, "across" the other one. The
// wall type of the face of cell e in this orientation is
// ir[2e - wall_off + ir_shift] (ir_shift 0 for 1-based cell numbers, 1 for
// 0-based ones).
struct NlFace {
    int along;         // cell offset along the flux: 1 (east) or inum (north)
    int across;        // cell offset across: inum (east) or 1 (north)
    int wall_off;      // 0 east faces, 1 north faces
    bool depth_equal;  // a flux depth of exactly gx is accepted (north faces)
    float c_along;     // dt/spacing along
    float c_across;    // dt/spacing across
    float p;           // slope factor c_along * gg * (1 - loading_coef)
    const float* h;    // face still-water depth (hm or hn)
    const float* d1;   // time-centred face depth (dm or dn level 1)
    const float* d2;   // new face depth (dm or dn level 2)
    const float* q1;   // old flux of this orientation
};

// Everything of the region that both orientations read.
struct NlCells {
    const float* hz;
    const float* z2;
    const float* dz2;
    const float* fm;    // Manning roughness
    const int32_t* ir;  // wall types, null for a region without walls
    int ir_shift;
    float dt;
    float flow_lim, froude_lim;
};

// Mean of the other orientation's old fluxes at the four faces around a
// face, from the sum of the pair at the face's cell and the sum of the pair
// one cell back across the face: the pair sums added, then quartered.
SURGE_HD inline float cross_mean(float pair, float pair_back) { return (pair + pair_back) / 4.0f; }

// The limits keep a flux within +-lim.
SURGE_HD inline float clamp_flux(float v, float lim) { return v < -lim ? -lim : (lim < v ? lim : v); }

// The new flux of the face of cell k in orientation f from the momentum
// equation (upwind advection, semi-implicit Manning friction, run-up, the
// flow and Froude limits), before any wall treatment. i_al and i_ac are the
// cell's 1-based column/row along and across the flux, n_al and n_ac the
// grid's extents in those directions. sq(e) is the square of the old flux
// of face e; xb(e) the mean of the other orientation's old fluxes at the
// four faces around face e (cross_mean).
template <class Square, class CrossMean>
SURGE_HD inline float nl_face_flux(const NlFace& f, const NlCells& c, int k, int i_al, int n_al, int i_ac, int n_ac,
                                   Square sq, CrossMean xb) {
    if (f.h[k] <= hmax) return 0.0f;
    const int a = f.along;
    const float* dz2 = c.dz2;
    const float D = runup(c.z2[k], c.z2[k + a], dz2[k], dz2[k + a], c.hz[k], c.hz[k + a], f.d2[k]);
    if (f.depth_equal ? !(D >= gx) : !(D > gx)) return 0.0f;
    const int b = f.across;
    const bool interior = i_al >= 2 && i_al <= n_al - 2 && i_ac >= 3 && i_ac <= n_ac - 2 && f.d1[k] >= gx;
    const float nb = interior ? xb(k) : 0.0f;

    const float phi = 4.9f * c.dt * (c.fm[k] * c.fm[k]);
    const float gzd = D < gz ? gz : D;
    // Still water (no flux on or across the face) has no friction: F is
    // exactly 0 then, so the power need not be taken.
    const float drag = phi * std::sqrt(nb * nb + sq(k));
    const float F = drag == 0.0f ? drag : drag / std::pow(gzd, x73);
    float M = (1.0f - F) * f.q1[k] - f.p * D * (c.z2[k + a] - c.z2[k]);

    if (interior) {
        const int32_t* ir = c.ir;  // null for a region without walls
        const int shift = c.ir_shift;
        const int w = f.wall_off;       // this orientation
        const int wx = 1 - f.wall_off;  // the other orientation
        const auto has_wall = [ir, shift](int face) { return face_has_wall(ir, face + shift); };
        const auto Q = [&](int e) { return sq(e) / f.d1[e]; };
        // Both advection terms are upwinded by the sign of their carrying
        // flux; where that flux is exactly 0 there is nothing to carry and
        // the term is 0, so neither side of a still face is preferred and
        // the scheme stays mirror-symmetric.
        float t1 = 0.0f;
        if (f.q1[k] > 0.0f) {
            if (has_wall(2 * (k - a) - w))
                t1 = f.c_along * Q(k);
            else if (f.d1[k - a] >= gx && dz2[k - a] >= gx && dz2[k] >= gx)
                t1 = f.c_along * (Q(k) - Q(k - a));
        } else if (f.q1[k] < 0.0f) {
            if (has_wall(2 * (k + a) - w))
                t1 = -f.c_along * Q(k);
            else if (f.d1[k + a] >= gx && dz2[k + a] >= gx && dz2[k + 2 * a] >= gx)
                t1 = f.c_along * (Q(k + a) - Q(k));
        }
        float t2 = 0.0f;
        if (nb < 0.0f) {
            if (f.d1[k + b] >= gx && dz2[k + b] >= gx && dz2[k + b + a] >= gx && dz2[k + 2 * b] >= gx &&
                dz2[k + 2 * b + a] >= gx && !has_wall(2 * k - wx) && !has_wall(2 * (k + a) - wx))
                t2 = f.c_across * (xb(k + b) * f.q1[k + b] / f.d1[k + b] - nb * f.q1[k] / f.d1[k]);
        } else if (nb > 0.0f) {
            if (f.d1[k - b] >= gx && dz2[k - b] >= gx && dz2[k - b + a] >= gx && dz2[k - 2 * b] >= gx &&
                dz2[k - 2 * b + a] >= gx && !has_wall(2 * (k - b) - wx) && !has_wall(2 * (k - b + a) - wx))
                t2 = f.c_across * (nb * f.q1[k] / f.d1[k] - xb(k - b) * f.q1[k - b] / f.d1[k - b]);
        }
        M = M - t1 - t2;
    }

    M = M / (1.0f + F);
    round_zero(gy, M);
    if (c.flow_lim > gx) M = clamp_flux(M, c.flow_lim * D);
    if (c.froude_lim > gx) M = clamp_flux(M, c.froude_lim * D * std::sqrt(9.8f * D));
    return M;
}

}  // namespace surge
