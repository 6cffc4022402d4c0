/*
 * Copies each new time level onto the old one while folding values into running maxima and minima,
 * and finds the largest and smallest values of a region for the monitor. Row routines let callers
 * do the change one row at a time. region_extremes splits rows into bands scanned in parallel and
 * merges them in band order, so the result matches a single serial scan.
 */
#include "stepping/level_change.h"

#include <algorithm>

#include "rules/wet_dry.h"
#include "state/constant.h"
#include "threads/parallel.h"

namespace surge {

float get_z(LongWave nl, const float* hz, const float* z2, const float* dz2, int k) {
    // A linear region tests its still-water depth against wall, a non-linear one its total depth
    // against gx.
    if (nl == LongWave::linear) return is_wet(hz[k], wall) ? z2[k] : 0.0f;
    return is_wet(dz2[k], gx) ? z2[k] : 0.0f;
}

void change_cells(int first, int last, const float* __restrict level2, float* __restrict level1, float* __restrict vmax,
                  float* __restrict vmin) {
    for (int k = first; k <= last; ++k) {
        const float v = level2[k];
        level1[k] = v;
        vmax[k] = std::max(vmax[k], v);
        vmin[k] = std::min(vmin[k], v);
    }
}

void fold_cells(int first, int last, const float* __restrict v, float* __restrict vmax, float* __restrict vmin) {
    for (int k = first; k <= last; ++k) {
        vmax[k] = std::max(vmax[k], v[k]);
        vmin[k] = std::min(vmin[k], v[k]);
    }
}

void change_level(int cnum, const float* level2, float* level1, float* vmax, float* vmin) {
    // When either running array is missing, the level is copied without folding.
    if (vmax != nullptr && vmin != nullptr)
        change_cells(1, cnum, level2, level1, vmax, vmin);
    else
        std::copy(level2 + 1, level2 + cnum + 1, level1 + 1);
}

void change_row(RegionState& rg, int j) {
    // For example, inum 10 and j 3 give cells 21..30.
    const int first = (j - 1) * rg.inum + 1, last = j * rg.inum;
    change_cells(first, last, rg.z[1].data(), rg.z[0].data(), rg.zmax.data(), rg.zmin.data());
    change_cells(first, last, rg.m[1].data(), rg.m[0].data(), rg.mmax.data(), rg.mmin.data());
    change_cells(first, last, rg.n[1].data(), rg.n[0].data(), rg.nmax.data(), rg.nmin.data());
    // dz has no running extremes; its level 1 exists only in regions that keep total depths.
    if (!rg.dz[0].empty()) std::copy(rg.dz[1].data() + first, rg.dz[1].data() + last + 1, rg.dz[0].data() + first);
}

void fold_row(RegionState& rg, int j) {
    const int first = (j - 1) * rg.inum + 1, last = j * rg.inum;
    // Folds level 1, which a one-level region has already updated.
    fold_cells(first, last, rg.z[0].data(), rg.zmax.data(), rg.zmin.data());
    fold_cells(first, last, rg.m[0].data(), rg.mmax.data(), rg.mmin.data());
    fold_cells(first, last, rg.n[0].data(), rg.nmax.data(), rg.nmin.data());
}

void change_levels(RegionState& rg) {
    for_rows(1, rg.jnum, rg.cnum, [&](int j) { change_row(rg, j); });
}

namespace {

void offer_rows(ExtremePair& e, const CellWindow& w, int j0, int j1, const float* v, const float* lm) {
    for (int j = j0; j <= j1; ++j) {
        const int row = (j - 1) * w.inum;
        // Columns run from ista to inum, past iend.
        for (int i = w.ista; i <= w.inum; ++i) {
            const int k = row + i;
            // A land cell only competes for the land extreme, never for the sea maximum or
            // minimum.
            if (lm != nullptr && lm[k] != 0.0f) {
                e.offer_land(v[k], i, j);
                continue;
            }
            e.offer(v[k], i, j);
        }
    }
}

}  // namespace

ExtremePair region_extremes(const CellWindow& w, const float* v, const float* lm) {
    // The rows fall into a fixed number of consecutive bands, each scanned
    // on its own (on any thread); the bands' extremes are then taken in band
    // order, each only when strictly beyond the extreme so far. A band's
    // extreme is its first cell holding it, so the first such cell of the
    // whole scan wins as in one pass, whatever the thread count.
    constexpr int kBands = 64;
    const int rows = w.jnum - w.jsta + 1;
    const long long cells = static_cast<long long>(w.inum) * w.jnum;
    // An empty row range or a small region is scanned in one serial pass.
    if (rows <= 0 || cells < kParallelMinCells) {
        ExtremePair e;
        offer_rows(e, w, w.jsta, w.jnum, v, lm);
        return e;
    }
    // At most one band per row, so every band holds at least one row. For example, 100 rows in 64
    // bands give band 1 rows jsta + 1..jsta + 2, since 100 * 1 / 64 = 1 and 100 * 2 / 64 - 1 = 2.
    const int bands = std::min(kBands, rows);
    ExtremePair part[kBands];
#pragma omp parallel for schedule(static)
    for (int b = 0; b < bands; ++b)
        offer_rows(part[b], w, w.jsta + rows * b / bands, w.jsta + rows * (b + 1) / bands - 1, v, lm);
    ExtremePair e;
    for (int b = 0; b < bands; ++b) {
        // Strict comparisons keep the earlier band on a tie.
        if (part[b].max.value > e.max.value) e.max = part[b].max;
        if (part[b].min.value < e.min.value) e.min = part[b].min;
        // Taken only while no non-finite value is held, so the first band that has one wins. A
        // band without one copies its default and leaves e finite.
        if (e.finite()) e.nonfinite = part[b].nonfinite;
        if (std::fabs(part[b].land.value) > std::fabs(e.land.value)) e.land = part[b].land;
    }
    return e;
}

}  // namespace surge
