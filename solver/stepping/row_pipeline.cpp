#include "stepping/row_pipeline.h"

#include "state/solver.h"
#include "stepping/boundary.h"
#include "stepping/level_change.h"
#include "stepping/linear.h"
#include "threads/parallel.h"

namespace surge {

bool row_pipeline_fits(const Solver& s, int r) {
    if (s.ts.plain_order || s.common.calctrl == 1) return false;
    const RegionState& rg = s.ts.region(r);
    if (rg.coordinate != Coordinates::cartesian || rg.nl != LongWave::linear || rg.dispersive != 0 || rg.base != 0)
        return false;
    // The flux sponge of a top-level region acts on level 2 in every loop
    // step, also in steps where the region does not advance: a region that
    // keeps one level has none, so only a region due in every step fits.
    if (rg.rt != 1) return false;
    if (rg.ista != 1 || rg.iend != rg.inum || rg.jsta != 1 || rg.jend != rg.jnum) return false;
    if (!rg.ir.empty()) return false;  // its face depths are the cells' means: no walls
    for (const RegionState& c : s.ts.regions)
        if (c.base == r) return false;
    return true;
}

void row_pipeline_prepare(RegionState& rg) {
    if (rg.single_level) return;
    // From now on the region keeps one time level; level 1 holds the
    // current state (level 2 equals it after the set-up or a change).
    rg.single_level = true;
    for (Field2* f : {&rg.z, &rg.m, &rg.n}) Field().swap((*f)[1]);
}

void row_pipeline_step(Solver& s, int r, bool raised) {
    row_pipeline_prepare(s.ts.region(r));
    row_pipeline_rows(s, r, raised);
}

void row_pipeline_rows(Solver& s, int r, bool raised) {
    RegionState& rg = s.ts.region(r);
    const CellWindow w = rg.window();
    const bool sponge = s.common.is_valid_sponge == 1;
    const float cx = rg.dt / rg.dxy[0], cy = rg.dt / rg.dxy[1];
    const MomentumCoef mc = momentum_coef(rg.dt, rg.dxy[0], rg.dxy[1], s.common.loading_coef);
    float* z = rg.z[0].data();
    float* m = rg.m[0].data();
    float* n = rg.n[0].data();
    const float* upz = raised ? rg.upz.data() : nullptr;

    // The new level of row j, final once its edge cells are set. The edge
    // cells read the old fluxes of rows j and j-1, not yet replaced.
    const auto level_row = [&](int j) {
        mass_row(w, j, z, z, m, rg.m_wst.data(), n, rg.n_sth.data(), upz, rg.hz.data(), cx, cy);
        if (sponge) sponge_row_z(w, j, z);
        boundary_row(w, j, z, nullptr, m, n, rg.hz.data(), rg.nl);
    };
    // The new fluxes of row j (which read the new levels of rows j and j+1)
    // folded into the extremes with its levels, after row j+1's continuity
    // has read row j's old north fluxes.
    const auto flux_row = [&](int j) {
        if (sponge) {  // the flux sponge comes between the momentum and the extremes
            momentum_row(w, j, mc, rg.hm.data(), rg.hn.data(), z, m, m, n, n);
            sponge_row_mn(w, j, m, n);
            fold_row(rg, j);
        } else {
            momentum_fold_row(rg, j, mc);
        }
    };

    // Every thread of the team comes to the barrier, also one without rows.
    const auto sweep = [&] {
        const RowBlock b = row_block(w.jsta, w.jend, rg.cnum);
        for (int j = b.first; j <= b.last; ++j) {
            level_row(j);
            if (j > b.first) flux_row(j - 1);
        }
#pragma omp barrier
        if (b.first <= b.last) flux_row(b.last);
    };
    if (in_team()) {
        sweep();
        return;
    }
    const int threads = team_for(rg.cnum);
#pragma omp parallel num_threads(threads) if (threads > 1)
    sweep();
}

}  // namespace surge
