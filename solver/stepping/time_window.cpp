/*
 * Adds the due grids of one region's time-window list into an increment field, either whole at
 * their valid time or spread over their rise time. updatehzz reads each due entry's grid into the
 * shared work array sized by alloc_window_work and adds all or part of it. Entries are marked used
 * by setting their valid time to -1.
 */
#include "stepping/time_window.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "console/error.h"
#include "input/bin2d.h"
#include "nesting/calc_control.h"
#include "state/constant.h"
#include "state/solver.h"
#include "threads/parallel.h"

namespace surge {

namespace {

bool whole_entry(const Solver& s, const time_window& w) { return s.common.upztype == 0 || !(w.rise_time > 0.0f); }

// Share of a spread entry that its rise reaches by t + dt, clamped to 0..1.
float spread_target(const time_window& w, float t, float dt) {
    // For example, valid time 10 s, rise time 20 s, t 15 s and dt 5 s give (20 - 10) / 20 = 0.5 of
    // the grid.
    const float target = (t + dt - w.valid_time) / w.rise_time;
    return std::clamp(target, 0.0f, 1.0f);
}

// A used entry carries valid time -1; any negative valid time counts as used.
bool is_due(const Solver& s, const time_window& w, float t, float dt) {
    if (w.valid_time < 0.0f) return false;
    if (whole_entry(s, w)) return w.valid_time <= t;
    return spread_target(w, t, dt) > w.applied;
}

const char* grid_label(char kind) { return kind == 'Z' ? "iwh" : kind == 'V' ? "vrt" : "non"; }

}  // namespace

void alloc_window_work(Solver& s, int cells) {
    Field& work = s.ts.window_work;
    // Indices run 1..cells, so the array needs cells + 1 slots; it only grows, so a later, smaller
    // region reuses it.
    if (work.size() >= static_cast<size_t>(cells) + 1) return;
    try {
        work.assign(static_cast<size_t>(cells) + 1, 0.0f);
    } catch (const std::bad_alloc&) {
        plain_stop(s.out, "memory allocation error! (updatehzz tmp)");
    } catch (const std::length_error&) {
        plain_stop(s.out, "memory allocation error! (updatehzz tmp)");
    }
}

void updatehzz(Solver& s, int r, int cells, float* field, int count, std::vector<time_window>& list, float t, float dt,
               bool& changed, char kind) {
    for (int w = 0; w < count; ++w)
        if (is_due(s, list[static_cast<size_t>(w)], t, dt)) changed = true;
    // changed may already be true from an earlier call; the field is then zeroed below even when
    // no entry of this list is due.
    if (!changed) return;

    std::fill(field + 1, field + 1 + cells, 0.0f);
    alloc_window_work(s, cells);
    float* work = s.ts.window_work.data();
    RegionState& rs = s.ts.region(r);
    const bool control = kind == 'Z' && s.common.calctrl == 1;
    const bool fork = cells >= kParallelMinCells;

    for (int w = 0; w < count; ++w) {
        time_window& e = list[static_cast<size_t>(w)];
        if (!is_due(s, e, t, dt)) continue;
        read_bin2d_real(s, r, e.file, cells, 1, rs.inum, rs.jnum, cells, work, grid_label(kind));
        // Each cell adds its own share: the cells go to the threads.
        if (whole_entry(s, e)) {
#pragma omp parallel for schedule(static) if (fork)
            for (int k = 1; k <= cells; ++k) field[k] += work[k];
            e.valid_time = -1.0f;
        } else {
            const float target = spread_target(e, t, dt);
            // Only the part not yet added goes in: with applied 0.5 and target 0.75, a quarter of
            // the grid is added, so the parts sum to the whole grid once.
            const float share = target - e.applied;
#pragma omp parallel for schedule(static) if (fork)
            for (int k = 1; k <= cells; ++k) field[k] += work[k] * share;
            e.applied = target;
            if (target >= 1.0f) e.valid_time = -1.0f;
        }
        // Checked after each entry, so the region switches on as soon as the running sum passes
        // ctrlzth.
        if (control && areal_absmaxz(field, rs.lm.data(), rs.ista, rs.inum, rs.jsta, rs.jnum) > s.common.ctrlzth)
            rs.calc = CalcState::calculate;
    }
}

}  // namespace surge
