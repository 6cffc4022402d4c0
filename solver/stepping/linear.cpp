#include "stepping/linear.h"

#include <algorithm>

#include "rules/continuity.h"
#include "rules/face_depth.h"
#include "rules/gravity.h"
#include "rules/linear_face.h"
#include "state/constant.h"
#include "stepping/level_change.h"
#include "threads/parallel.h"

namespace surge {

namespace {

// The row loops take row-based pointers (entry i is column i of the row)
// declared __restrict: the arrays of one call never overlap where written,
// and telling the compiler so lets it keep the loops in vector registers.

// New levels of columns i0..i1 of one row; `west` is the flux through the
// west face of column i0. Without an increment (Raised false) upz is not
// read: 0 + z1 differs from z1 only in the sign of a zero level, and every
// zero result leaves round_zero as +0, so the bits are the same. In place,
// z1 is not read: each cell's old level is read from z2 just before it is
// replaced.
template <bool Raised, bool InPlace>
void mass_cells(int i0, int i1, float west, const float* __restrict z1, float* __restrict z2,
                const float* __restrict m1, const float* __restrict n1, const float* __restrict south,
                const float* __restrict upz, const float* __restrict hz, float cx, float cy) {
    auto cell = [&](int i, float mw) {
        const float old = InPlace ? z2[i] : z1[i];
        const float v = continuity_level(old, Raised ? upz[i] : 0.0f, m1[i], mw, n1[i], south[i], cx, cy);
        z2[i] = linear_cell_level(v, hz[i], wall, gx);
    };
    cell(i0, west);
    for (int i = i0 + 1; i <= i1; ++i) cell(i, m1[i - 1]);
}

// New fluxes of columns i0..i1 of one row from the level slope toward the
// next level entry (the east neighbour for m, the north one for n). In
// place, f1 is not read: each face's old flux is read from f2 just before it
// is replaced.
template <bool InPlace>
void flux_cells(int i0, int i1, int next, float coef, const float* __restrict h, const float* __restrict z2,
                const float* __restrict f1, float* __restrict f2) {
    for (int i = i0; i <= i1; ++i)
        f2[i] = linear_face_flux(h[i], wall, coef, InPlace ? f2[i] : f1[i], z2[i + next] - z2[i]);
}

// The same in place on a region without walls, whose face depths are the
// means of their cells' depths: each depth is formed from hz here as the
// set-up forms hm and hn (the same bits), and each new flux is folded into
// the running extremes in the same pass.
void flux_fold_cells(int i0, int i1, int next, float coef, const float* __restrict hz, const float* __restrict z,
                     float* __restrict f, float* __restrict fmax, float* __restrict fmin) {
    for (int i = i0; i <= i1; ++i) {
        const float v = linear_face_flux(mean_face_depth(hz[i], hz[i + next]), wall, coef, f[i], z[i + next] - z[i]);
        f[i] = v;
        fmax[i] = std::max(fmax[i], v);
        fmin[i] = std::min(fmin[i], v);
    }
}

template <bool InPlace>
void mass_row_cells(const CellWindow& w, int j, const float* z1, float* z2, const float* m1, const float* m_wst,
                    const float* n1, const float* n_sth, const float* upz, const float* hz, float cx, float cy) {
    const int row = (j - 1) * w.inum;
    // Flux through the south faces of this row, indexed by column: the
    // edge inflow on the first row, the row below's north faces otherwise.
    const float* south = (j == w.jsta) ? n_sth : n1 + (row - w.inum);
    const float* old = InPlace ? nullptr : z1 + row;
    if (upz != nullptr)
        mass_cells<true, InPlace>(w.ista, w.iend, m_wst[j], old, z2 + row, m1 + row, n1 + row, south, upz + row,
                                  hz + row, cx, cy);
    else
        mass_cells<false, InPlace>(w.ista, w.iend, m_wst[j], old, z2 + row, m1 + row, n1 + row, south, nullptr,
                                   hz + row, cx, cy);
}

template <bool InPlace>
void momentum_row_faces(const CellWindow& w, int j, MomentumCoef c, const float* hm, const float* hn, const float* z2,
                        const float* m1, float* m2, const float* n1, float* n2) {
    const int ilast = std::min(w.iend, w.inum - 1);  // last column with an inner east face
    const int row = (j - 1) * w.inum;
    flux_cells<InPlace>(w.ista, ilast, 1, c.cx, hm + row, z2 + row, InPlace ? nullptr : m1 + row, m2 + row);
    if (w.iend >= w.inum) m2[row + w.inum] = 0.0f;
    if (j < w.jnum)
        flux_cells<InPlace>(w.ista, w.iend, w.inum, c.cy, hn + row, z2 + row, InPlace ? nullptr : n1 + row, n2 + row);
    else
        std::fill(n2 + row + w.ista, n2 + row + w.iend + 1, 0.0f);
}

}  // namespace

void mass_row(const CellWindow& w, int j, const float* z1, float* z2, const float* m1, const float* m_wst,
              const float* n1, const float* n_sth, const float* upz, const float* hz, float cx, float cy) {
    if (w.ista > w.iend) return;
    if (z1 == z2)
        mass_row_cells<true>(w, j, z1, z2, m1, m_wst, n1, n_sth, upz, hz, cx, cy);
    else
        mass_row_cells<false>(w, j, z1, z2, m1, m_wst, n1, n_sth, upz, hz, cx, cy);
}

void mass(const CellWindow& w, const float* z1, float* z2, const float* m1, const float* m_wst, const float* n1,
          const float* n_sth, const float* upz, const float* hz, float cx, float cy) {
    for_rows(w.jsta, w.jend, w.cells(), [&](int j) { mass_row(w, j, z1, z2, m1, m_wst, n1, n_sth, upz, hz, cx, cy); });
}

MomentumCoef momentum_coef(float dt, float dx, float dy, float loading_coef) {
    const float g = effective_gravity(gg, loading_coef);
    return {linear_slope_factor(g, dt, dx), linear_slope_factor(g, dt, dy)};
}

void momentum_row(const CellWindow& w, int j, MomentumCoef c, const float* hm, const float* hn, const float* z2,
                  const float* m1, float* m2, const float* n1, float* n2) {
    if (m1 == m2 && n1 == n2)
        momentum_row_faces<true>(w, j, c, hm, hn, z2, m1, m2, n1, n2);
    else
        momentum_row_faces<false>(w, j, c, hm, hn, z2, m1, m2, n1, n2);
}

void momentum_fold_row(RegionState& rg, int j, MomentumCoef c) {
    const int inum = rg.inum, row = (j - 1) * inum, first = row + 1, last = row + inum;
    const float* z = rg.z[0].data();
    float* m = rg.m[0].data();
    float* n = rg.n[0].data();
    flux_fold_cells(1, inum - 1, 1, c.cx, rg.hz.data() + row, z + row, m + row, rg.mmax.data() + row,
                    rg.mmin.data() + row);
    m[last] = 0.0f;
    fold_cells(last, last, m, rg.mmax.data(), rg.mmin.data());
    if (j < rg.jnum) {
        flux_fold_cells(1, inum, inum, c.cy, rg.hz.data() + row, z + row, n + row, rg.nmax.data() + row,
                        rg.nmin.data() + row);
    } else {
        std::fill(n + first, n + last + 1, 0.0f);
        fold_cells(first, last, n, rg.nmax.data(), rg.nmin.data());
    }
    fold_cells(first, last, z, rg.zmax.data(), rg.zmin.data());
}

void momentum(const CellWindow& w, float dt, float dx, float dy, float loading_coef, const float* hm, const float* hn,
              const float* z2, const float* m1, float* m2, const float* n1, float* n2) {
    const MomentumCoef c = momentum_coef(dt, dx, dy, loading_coef);
    for_rows(w.jsta, w.jend, w.cells(), [&](int j) { momentum_row(w, j, c, hm, hn, z2, m1, m2, n1, n2); });
}

}  // namespace surge
