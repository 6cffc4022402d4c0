#include "stepping/boundary.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/error.h"
#include "rules/wet_dry.h"
#include "state/constant.h"
#include "state/solver.h"
#include "threads/parallel.h"

namespace surge {

namespace {

// Stores the edge level v of cell k: plain for linear regions, with the
// wet/dry rule for non-linear ones.
inline void store_edge(LongWave nl, int k, float v, float* z2, float* dz2, const float* hz) {
    if (nl == LongWave::linear) {
        z2[k] = v;
    } else {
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

// Visits every cell of row j of the window that lies within sposize cells
// of an edge, skipping the untouched interior.
template <class Fn>
void for_band_cells_of_row(const CellWindow& w, int j, Fn&& fn) {
    const int west_last = std::min(w.iend, sposize);
    const int east_first = std::max({w.ista, west_last + 1, w.inum - sposize + 1});
    const int row = (j - 1) * w.inum;
    if (j <= sposize || j > w.jnum - sposize) {
        for (int i = w.ista; i <= w.iend; ++i) fn(row + i, i);
    } else {
        for (int i = w.ista; i <= west_last; ++i) fn(row + i, i);
        for (int i = east_first; i <= w.iend; ++i) fn(row + i, i);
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

void boundary_row(const CellWindow& w, int j, float* z2, float* dz2, const float* m1, const float* n1, const float* hz,
                  LongWave nl) {
    const int inum = w.inum;
    const int row = (j - 1) * inum;
    auto store = [&](int k, float fx, float fy, bool inward) {
        if (treated(hz, k)) store_edge(nl, k, edge_level(fx, fy, wave_speed(hz, k), inward), z2, dz2, hz);
    };
    if (j == w.jsta) {
        // South row without the corners, then the south-west and south-east
        // corners from the two fluxes on their faces toward the interior.
        for (int i = w.ista + 1; i <= w.iend - 1; ++i) {
            const int k = row + i;
            store(k, std::fabs(m1[k] + m1[k - 1]) * 0.5f, n1[k], n1[k] > 0.0f);
        }
        const int sw = row + w.ista, se = row + w.iend;
        store(sw, m1[sw], n1[sw], m1[sw] > 0.0f && n1[sw] > 0.0f);
        store(se, m1[se - 1], n1[se], m1[se - 1] < 0.0f && n1[se] > 0.0f);
    } else if (j == w.jend) {
        // North row without the corners, then the north-west and north-east corners.
        for (int i = w.ista + 1; i <= w.iend - 1; ++i) {
            const int k = row + i;
            const float fn = n1[k - inum];
            store(k, fn, std::fabs(m1[k] + m1[k - 1]) * 0.5f, fn < 0.0f);
        }
        const int nw = row + w.ista, ne = row + w.iend;
        store(nw, m1[nw], n1[nw - inum], m1[nw] > 0.0f && n1[nw - inum] < 0.0f);
        store(ne, m1[ne - 1], n1[ne - inum], m1[ne - 1] < 0.0f && n1[ne - inum] < 0.0f);
    } else {
        // The west and the east cell of an inner row.
        const int kw = row + w.ista, ke = row + w.iend;
        store(kw, std::fabs(n1[kw] + n1[kw - inum]) * 0.5f, m1[kw], m1[kw] > 0.0f);
        const float fm = m1[ke - 1];
        store(ke, fm, std::fabs(n1[ke] + n1[ke - inum]) * 0.5f, fm < 0.0f);
    }
}

void boundary(const CellWindow& w, float* z2, float* dz2, const float* m1, const float* n1, const float* hz,
              LongWave nl) {
    // Every edge cell is written once, from level-1 fluxes and depths that
    // no edge cell changes, so the rows may come in any order and go to
    // any thread.
    for_rows(w.jsta, w.jend, w.cells(), [&](int j) { boundary_row(w, j, z2, dz2, m1, n1, hz, nl); });
}

void sponge_row_z(const CellWindow& w, int j, float* z2) {
    for_band_cells_of_row(w, j, [&](int k, int i) { sponge_divide<true>(z2[k], i, j, w.inum, w.jnum); });
}

void sponge_row_mn(const CellWindow& w, int j, float* m2, float* n2) {
    for_band_cells_of_row(w, j, [&](int k, int i) {
        sponge_divide<false>(m2[k], i, j, w.inum, w.jnum);
        sponge_divide<false>(n2[k], i, j, w.inum, w.jnum);
    });
}

void sponge_boundary_z(const CellWindow& w, float* z2) {
    for_rows(w.jsta, w.jend, w.cells(), [&](int j) { sponge_row_z(w, j, z2); });
}

void sponge_boundary_mn(const CellWindow& w, float* m2, float* n2) {
    for_rows(w.jsta, w.jend, w.cells(), [&](int j) { sponge_row_mn(w, j, m2, n2); });
}

}  // namespace surge
