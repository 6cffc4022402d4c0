#include "stepping/boundary.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/error.h"
#include "rules/open_boundary.h"
#include "rules/sponge.h"
#include "state/constant.h"
#include "state/solver.h"
#include "threads/parallel.h"

namespace surge {

namespace {

// Writes the radiation level of ring cell k, of the given kind, from the
// fluxes through its faces: plain in a linear region, a magnitude below gy
// cut; with the wet/dry rule in a non-linear one, a level below gx cut. Only
// a cell deeper than wall_boundary is treated, in both kinds of region.
inline void radiate(RingCell kind, int k, const CellFluxes& f, LongWave nl, float* z2, float* dz2, const float* hz) {
    if (!radiates(hz[k], wall_boundary)) return;
    if (nl == LongWave::linear)
        z2[k] = radiation_level(kind, f, hz[k], gg, gy);
    else
        radiation_level_nl(kind, f, hz[k], gg, gx, gx, z2[k], dz2[k]);
}

// Sponge of cell (i, j): each division in double precision rounded back to
// single precision, a quotient below `cut` set to 0.
inline void sponge_cell(float& v, int i, int j, int inum, int jnum, float cut) {
    sponge_divide(
        v, i, j, inum, jnum, sposize, [](int d) { return sponge_coef[d]; }, cut);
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
    // Ring cell k of the given kind from the fluxes through its faces; the
    // west face of the first column and the south face of the first row are
    // outside the region and not read.
    auto cell = [&](RingCell kind, int k, bool west, bool south) {
        const CellFluxes f{m1[k], west ? m1[k - 1] : 0.0f, n1[k], south ? n1[k - inum] : 0.0f};
        radiate(kind, k, f, nl, z2, dz2, hz);
    };
    if (j == w.jsta) {
        // South row without the corners, then the south-west and south-east corners.
        for (int i = w.ista + 1; i <= w.iend - 1; ++i) cell(RingCell::south, row + i, true, false);
        cell(RingCell::south_west, row + w.ista, false, false);
        cell(RingCell::south_east, row + w.iend, true, false);
    } else if (j == w.jend) {
        // North row without the corners, then the north-west and north-east corners.
        for (int i = w.ista + 1; i <= w.iend - 1; ++i) cell(RingCell::north, row + i, true, true);
        cell(RingCell::north_west, row + w.ista, false, true);
        cell(RingCell::north_east, row + w.iend, true, true);
    } else {
        // The west and the east cell of an inner row.
        cell(RingCell::west, row + w.ista, false, true);
        cell(RingCell::east, row + w.iend, true, true);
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
    for_band_cells_of_row(w, j, [&](int k, int i) { sponge_cell(z2[k], i, j, w.inum, w.jnum, gx); });
}

void sponge_row_mn(const CellWindow& w, int j, float* m2, float* n2) {
    for_band_cells_of_row(w, j, [&](int k, int i) {
        sponge_cell(m2[k], i, j, w.inum, w.jnum, 0.0f);
        sponge_cell(n2[k], i, j, w.inum, w.jnum, 0.0f);
    });
}

void sponge_boundary_z(const CellWindow& w, float* z2) {
    for_rows(w.jsta, w.jend, w.cells(), [&](int j) { sponge_row_z(w, j, z2); });
}

void sponge_boundary_mn(const CellWindow& w, float* m2, float* n2) {
    for_rows(w.jsta, w.jend, w.cells(), [&](int j) { sponge_row_mn(w, j, m2, n2); });
}

}  // namespace surge
