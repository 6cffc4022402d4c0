#include "stepping/boundary.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/error.h"
#include "state/constant.h"
#include "state/solver.h"
#include "state/util.h"

namespace surge {

namespace {

// Stores the edge level v of cell k: plain for linear regions, with the
// wet/dry rule for non-linear ones.
inline void store_edge(int nl, int k, float v, float* z2, float* dz2, const float* hz) {
    if (nl == 0) {
        z2[k] = v;
    } else if (nl == 1) {
        round_zero(gx, v);
        set_dz(gx, hz[k], v, dz2[k]);
        z2[k] = v;
    }
}

// Level of magnitude sqrt(p^2 + q^2) / cw, negated when `inward`.
inline float edge_level(float p, float q, float cw, bool inward) {
    float v = std::sqrt(p * p + q * q) / cw;
    round_zero(gy, v);
    return inward ? -v : v;
}

inline bool treated(const float* hz, int k) { return hz[k] > wall_boundary; }
inline float wave_speed(const float* hz, int k) { return std::sqrt(hz[k] * gg); }

// Divides v by the divisors of column i and row j that apply, each in double
// precision rounded back to single precision, optionally rounding to 0.
template <bool Round>
inline void sponge_divide(float& v, int i, int j, int inum, int jnum) {
    auto divide = [&](int d) {
        v = static_cast<float>(static_cast<double>(v) / sponge_coef[d]);
        if constexpr (Round) round_zero(gx, v);
    };
    if (i <= sposize) divide(i);
    if (i > inum - sposize) divide(inum + 1 - i);
    if (j <= sposize) divide(j);
    if (j > jnum - sposize) divide(jnum + 1 - j);
}

// Visits every cell of the window that lies within sposize cells of an edge,
// skipping the untouched interior.
template <class Fn>
void for_band_cells(const CellWindow& w, Fn&& fn) {
    const int west_last = std::min(w.iend, sposize);
    const int east_first = std::max({w.ista, west_last + 1, w.inum - sposize + 1});
    for (int j = w.jsta; j <= w.jend; ++j) {
        const int row = (j - 1) * w.inum;
        if (j <= sposize || j > w.jnum - sposize) {
            for (int i = w.ista; i <= w.iend; ++i) fn(row + i, i, j);
        } else {
            for (int i = w.ista; i <= west_last; ++i) fn(row + i, i, j);
            for (int i = east_first; i <= w.iend; ++i) fn(row + i, i, j);
        }
    }
}

}  // namespace

void check_open_boundary_size(const Solver& s, int r) {
    const RegionState& rg = s.ts.region(r);
    if (rg.base != 0 || (rg.inum >= 3 && rg.jnum >= 3)) return;
    s.out << FreeLine().text(" *** Region Error ***").str() << '\n';
    s.out << FreeLine()
                 .text(" Open boundary needs 3 x 3 cells at least: region")
                 .i(r)
                 .text(" has")
                 .i(rg.inum)
                 .text(" x")
                 .i(rg.jnum)
                 .str()
          << '\n';
    er_stop(s.out, kCodeRange);
}

void boundary(const CellWindow& w, float* z2, float* dz2, const float* m1, const float* n1, const float* hz, int nl) {
    const int inum = w.inum;
    // South row, then north row, without the corners.
    for (int i = w.ista + 1; i <= w.iend - 1; ++i) {
        const int k = (w.jsta - 1) * inum + i;
        if (!treated(hz, k)) continue;
        const float a = std::fabs(m1[k] + m1[k - 1]) * 0.5f;
        store_edge(nl, k, edge_level(a, n1[k], wave_speed(hz, k), n1[k] > 0.0f), z2, dz2, hz);
    }
    for (int i = w.ista + 1; i <= w.iend - 1; ++i) {
        const int k = (w.jend - 1) * inum + i;
        if (!treated(hz, k)) continue;
        const float a = std::fabs(m1[k] + m1[k - 1]) * 0.5f;
        const float fn = n1[k - inum];
        store_edge(nl, k, edge_level(fn, a, wave_speed(hz, k), fn < 0.0f), z2, dz2, hz);
    }
    // West column, then east column, without the corners.
    for (int j = w.jsta + 1; j <= w.jend - 1; ++j) {
        const int k = (j - 1) * inum + w.ista;
        if (!treated(hz, k)) continue;
        const float a = std::fabs(n1[k] + n1[k - inum]) * 0.5f;
        store_edge(nl, k, edge_level(a, m1[k], wave_speed(hz, k), m1[k] > 0.0f), z2, dz2, hz);
    }
    for (int j = w.jsta + 1; j <= w.jend - 1; ++j) {
        const int k = (j - 1) * inum + w.iend;
        if (!treated(hz, k)) continue;
        const float a = std::fabs(n1[k] + n1[k - inum]) * 0.5f;
        const float fm = m1[k - 1];
        store_edge(nl, k, edge_level(fm, a, wave_speed(hz, k), fm < 0.0f), z2, dz2, hz);
    }
    // Corners: south-west, south-east, north-west, north-east, each from the
    // two fluxes on its faces toward the interior.
    const int sw = (w.jsta - 1) * inum + w.ista;
    const int se = (w.jsta - 1) * inum + w.iend;
    const int nw = (w.jend - 1) * inum + w.ista;
    const int ne = (w.jend - 1) * inum + w.iend;
    struct Corner {
        int k;
        float fx, fy;
        bool inward;
    };
    const Corner corners[4] = {
        {sw, m1[sw], n1[sw], m1[sw] > 0.0f && n1[sw] > 0.0f},
        {se, m1[se - 1], n1[se], m1[se - 1] < 0.0f && n1[se] > 0.0f},
        {nw, m1[nw], n1[nw - inum], m1[nw] > 0.0f && n1[nw - inum] < 0.0f},
        {ne, m1[ne - 1], n1[ne - inum], m1[ne - 1] < 0.0f && n1[ne - inum] < 0.0f},
    };
    for (const Corner& c : corners) {
        if (!treated(hz, c.k)) continue;
        store_edge(nl, c.k, edge_level(c.fx, c.fy, wave_speed(hz, c.k), c.inward), z2, dz2, hz);
    }
}

void sponge_boundary_z(const CellWindow& w, float* z2) {
    for_band_cells(w, [&](int k, int i, int j) { sponge_divide<true>(z2[k], i, j, w.inum, w.jnum); });
}

void sponge_boundary_mn(const CellWindow& w, float* m2, float* n2) {
    for_band_cells(w, [&](int k, int i, int j) {
        sponge_divide<false>(m2[k], i, j, w.inum, w.jnum);
        sponge_divide<false>(n2[k], i, j, w.inum, w.jnum);
    });
}

}  // namespace surge
