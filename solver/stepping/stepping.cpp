// The per-step drivers: they own the order of the kernels, boundaries,
// time-window input and nesting exchange within one main-loop step.
#include "stepping/stepping.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "console/console.h"
#include "nesting/calc_control.h"
#include "nesting/nesting.h"
#include "nesting/nesting_flux.h"
#include "nesting/sphere_nesting.h"
#include "state/constant.h"
#include "state/solver.h"
#include "stepping/boundary.h"
#include "stepping/dispersive.h"
#include "stepping/face_depths.h"
#include "stepping/level_change.h"
#include "stepping/linear.h"
#include "stepping/nonlinear.h"
#include "stepping/row_pipeline.h"
#include "stepping/spherical.h"
#include "stepping/stability.h"
#include "stepping/time_window.h"
#include "threads/parallel.h"

namespace surge {

// ---- Mass step phases ----------------------------------------------------

void time_window_input(Solver& s, int step, bool& deformed, bool& raised) {
    for (int r = 1; r <= s.ts.na; ++r) {
        RegionState& rg = s.ts.region(r);
        if (!region_due(step, rg.rt)) continue;
        const float t = static_cast<float>(rg.rt + step - rg.rt / 2 - 1) * rg.dt / static_cast<float>(rg.rt);
        updatehzz(s, r, rg.cnum, rg.vrt.data(), rg.ndeform, rg.vrtdeform, t, rg.dt, deformed, 'V');
        updatehzz(s, r, rg.cnum, rg.upz.data(), rg.nwave, rg.waveheight, t, rg.dt, raised, 'Z');
    }
}

bool hand_down_increments(Solver& s, bool deformed, bool raised) {
    if (!deformed && !raised) return false;
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& rg = s.ts.region(r);
        if (deformed && rg.ndeform == 0) increment_without_list(s, r, 'V');
        if (rg.nwave == 0) increment_without_list(s, r, 'Z');
    }
    if (!deformed) return false;
    for (RegionState& rg : s.ts.regions) {
        float* hz = rg.hz.data();
        const float* vrt = rg.vrt.data();
        const int cnum = rg.cnum;
#pragma omp parallel for schedule(static) if (cnum >= kParallelMinCells)
        for (int k = 1; k <= cnum; ++k) hz[k] = hz[k] - vrt[k];
    }
    for (int r = s.ts.na; r >= 1; --r) {
        const RegionState& rg = s.ts.region(r);
        if (rg.base != 0 && rg.coordinate != Coordinates::latlon &&
            s.ts.region(rg.base).coordinate != Coordinates::latlon)
            jointh(s, r);
    }
    // A deeper sea carries a faster wave: the step that was stable may no
    // longer be.
    check_stability(s);
    return true;
}

void clear_increments(Solver& s, bool deformed, bool raised) {
    for (RegionState& rg : s.ts.regions) {
        if (deformed) std::fill(rg.vrt.begin(), rg.vrt.end(), 0.0f);
        if (raised) std::fill(rg.upz.begin(), rg.upz.end(), 0.0f);
    }
}

namespace {

// The face depths of every region, from the current still-water depths and walls.
void recompute_face_depths(Solver& s) {
    for (RegionState& rg : s.ts.regions) calhmn(rg);
}

// The mass kernel of one due, calculating region, then the level
// sponge and the open boundary of a top-level region. Without an increment
// in this step (`raised` false) every upz is 0 and the linear kernel skips it.
void mass_kernel(Solver& s, int r, bool raised) {
    RegionState& rg = s.ts.region(r);
    if (rg.coordinate == Coordinates::cartesian && rg.nl == LongWave::linear) {
        mass(rg.window(), rg.z[0].data(), rg.z[1].data(), rg.m[0].data(), rg.m_wst.data(), rg.n[0].data(),
             rg.n_sth.data(), raised ? rg.upz.data() : nullptr, rg.hz.data(), rg.dt / rg.dxy[0], rg.dt / rg.dxy[1]);
    } else if (rg.coordinate == Coordinates::cartesian && rg.nl == LongWave::nonlinear) {
        nlmass(s, r, raised);
    } else if (rg.coordinate == Coordinates::latlon) {
        mass_spher(s, r);
    }
    if (rg.base == 0) {
        if (s.common.is_valid_sponge == 1) sponge_boundary_z(rg.window(), rg.z[1].data());
        boundary(rg.window(), rg.z[1].data(), rg.dz[1].data(), rg.m[0].data(), rg.n[0].data(), rg.hz.data(), rg.nl);
    }
}

// The children's new levels into their parents, deepest first.
void level_feedback(Solver& s, int step) {
    for (int r = s.ts.na; r >= 1; --r) {
        const RegionState& rg = s.ts.region(r);
        if (rg.base == 0 || !region_due(step, rg.rt) || !rg.calculating()) continue;
        const Coordinates parent_coordinate = s.ts.region(rg.base).coordinate;
        if (rg.coordinate == parent_coordinate)
            jointz(s, r);
        else if (parent_coordinate == Coordinates::latlon && rg.coordinate == Coordinates::cartesian)
            interpolate_c2s_boundary(s, r);
    }
}

// ---- Momentum step phases ------------------------------------------------

void momentum_kernel(Solver& s, int r) {
    RegionState& rg = s.ts.region(r);
    switch (momentum_scheme(rg.nl, rg.coordinate, rg.dispersive != 0)) {
        case MomentumScheme::linear:
            momentum(rg.window(), rg.dt, rg.dxy[0], rg.dxy[1], s.common.loading_coef, rg.hm.data(), rg.hn.data(),
                     rg.z[1].data(), rg.m[0].data(), rg.m[1].data(), rg.n[0].data(), rg.n[1].data());
            break;
        case MomentumScheme::linear_dispersive: momentum_disp(s, r); break;
        case MomentumScheme::nonlinear:
            caldmn(s, r);
            nlmomentum(s, r);
            overflow(s, r);
            break;
        case MomentumScheme::nonlinear_dispersive:
            caldmn(s, r);
            nlmomentum_disp(s, r);
            overflow(s, r);
            break;
        case MomentumScheme::spherical: momentum_spher(s, r); break;
        case MomentumScheme::spherical_dispersive: momentum_disp_spher(s, r); break;
        case MomentumScheme::none: break;
    }
}

void boundary_fluxes(Solver& s, int r, int step) {
    RegionState& rg = s.ts.region(r);
    RegionState& pa = s.ts.region(rg.base);
    if (rg.coordinate == pa.coordinate) {
        jointmn(pa, rg, pa.rxy / rg.rxy, pa.rt / rg.rt, step, rg.rt);
    } else if (pa.coordinate == Coordinates::latlon) {
        interpolate_s2c_boundary(s, r);
    }
}

// ---- Monitor -------------------------------------------------------------

const char* calstate(CalcState calc) {
    switch (calc) {
        case CalcState::start_next: return "Waiting...(Start Next Step)";
        case CalcState::not_yet: return "Not Calculate";
        case CalcState::calculate: return "Calculate";
    }
    return "";
}

void extreme_line(std::ostream& out, const char* label, const Extreme& e) {
    out << FreeLine().text(label).r(e.value).i(e.i).i(e.j).str() << '\n';
}

}  // namespace

namespace {

// The extremes of region r that the monitor reports: the new level over sea
// cells, the new fluxes with the edge inflows. A non-finite value met on the
// way, or else a level beyond kLevelBound on any cell, ends the run at
// `step`, before anything else is written.
struct MonitorExtremes {
    ExtremePair z, m, n;
};
MonitorExtremes scan_region(Solver& s, int r, int step) {
    const RegionState& rg = s.ts.region(r);
    const CellWindow w = rg.window();
    const int level = rg.new_level();
    MonitorExtremes e{region_extremes(w, rg.z[level].data(), rg.lm.data()),
                      region_extremes(w, rg.m[level].data(), nullptr), region_extremes(w, rg.n[level].data(), nullptr)};
    for (int j = rg.jsta; j <= rg.jnum; ++j) e.m.offer(rg.m_wst[j], 0, j);
    for (int i = rg.ista; i <= rg.inum; ++i) e.n.offer(rg.n_sth[i], i, 0);
    const std::pair<const char*, const ExtremePair*> fields[] = {{"z", &e.z}, {"m", &e.m}, {"n", &e.n}};
    for (const auto& [name, f] : fields)
        if (!f->finite()) diverged_stop(s, r, step, name, f->nonfinite.i, f->nonfinite.j, f->nonfinite.value);
    if (const Extreme p = e.z.peak(); std::fabs(p.value) > kLevelBound)
        level_beyond_stop(s, r, step, p.i, p.j, p.value);
    return e;
}

}  // namespace

void tsunami_monitor(Solver& s, int step) {
    std::ostream& out = s.out;
    output_line(out, "step=" + fmt_i(step, 10));
    for (int r = 1; r <= s.ts.na; ++r) {
        const MonitorExtremes e = scan_region(s, r, step);
        output_line(out, "region :" + fmt_i(r, 10) + "  " + calstate(s.ts.region(r).calc));
        extreme_line(out, " max z=", e.z.max);
        extreme_line(out, " min z=", e.z.min);
        extreme_line(out, " max m=", e.m.max);
        extreme_line(out, " min m=", e.m.min);
        extreme_line(out, " max n=", e.n.max);
        extreme_line(out, " min n=", e.n.min);
    }
}

void check_finite(Solver& s, int step) {
    for (int r = 1; r <= s.ts.na; ++r) scan_region(s, r, step);
}

void tsunami_mass(Solver& s, int step) {
    bool deformed = false;  // a vertical-deformation window was applied
    bool raised = false;    // an initial-height window was applied
    time_window_input(s, step, deformed, raised);
    if (hand_down_increments(s, deformed, raised)) recompute_face_depths(s);
    if (s.common.calctrl == 1) update_calctrl_flag(s);
    // Which regions step and how is settled before the team starts.
    long long cells = 0;
    for (int r = 1; r <= s.ts.na; ++r) {
        RegionState& rg = s.ts.region(r);
        rg.stepped_whole = false;
        if (!region_due(step, rg.rt) || rg.calc == CalcState::not_yet) continue;
        if (row_pipeline_fits(s, r)) {
            row_pipeline_prepare(rg);
            rg.stepped_whole = true;
        }
        cells += rg.cnum;
    }
    // Each region's continuity reads only its own old levels and fluxes, and
    // its sponge and open boundary touch the rows its continuity gave the
    // same thread: one team runs every region with no barrier between them.
    const int team = team_for(cells);
#pragma omp parallel num_threads(team) if (team > 1)
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& rg = s.ts.region(r);
        if (!region_due(step, rg.rt) || rg.calc == CalcState::not_yet) continue;
        if (rg.stepped_whole)
            row_pipeline_rows(s, r, raised);
        else
            mass_kernel(s, r, raised);
    }
    if (s.common.calctrl == 1) update_cal_flag(s, step);
    clear_increments(s, deformed, raised);
    level_feedback(s, step);
}

namespace {

bool momentum_due(const RegionState& rg, int step) {
    return region_due(step, rg.rt) && rg.calculating() && !rg.stepped_whole;
}

bool sponged(const Solver& s, const RegionState& rg) {
    return s.common.is_valid_sponge == 1 && rg.base == 0 && !rg.stepped_whole;
}

// The flux sponge of every top-level region, also of one that does not
// step in this loop step; after every momentum kernel.
void flux_sponge(Solver& s) {
    for (RegionState& rg : s.ts.regions)
        if (sponged(s, rg)) sponge_boundary_mn(rg.window(), rg.m[1].data(), rg.n[1].data());
}

bool nonlinear_cartesian(const RegionState& rg) {
    return rg.coordinate == Coordinates::cartesian && rg.nl == LongWave::nonlinear;
}
bool linear_cartesian(const RegionState& rg) {
    return rg.coordinate == Coordinates::cartesian && rg.nl == LongWave::linear;
}

// The momentum step of every region in one team, when no due region is
// dispersive (the dispersive solve forks teams of its own). A face's new
// flux reads only its region's old fluxes, new levels and face depths, so
// the regions' loops follow one another without a barrier, and the flux
// sponge of a linear Cartesian region takes the rows its momentum gave the
// same thread. Barriers stand only where data crosses threads: a non-linear
// region's face depths before its fluxes (a face reads its neighbours'),
// all its fluxes before the overflow of its walls (which replaces some of
// them and changes wall types the fluxes read), and every other region's
// fluxes before its sponge.
bool momentum_in_one_team(Solver& s, int step) {
    long long cells = 0;
    bool nonlinear = false, late_sponge = false;
    for (const RegionState& rg : s.ts.regions) {
        const bool due = momentum_due(rg, step);
        if (due && rg.dispersive != 0) return false;
        if (due || sponged(s, rg)) cells += rg.cnum;
        if (due && nonlinear_cartesian(rg)) nonlinear = true;
        if (sponged(s, rg) && !linear_cartesian(rg)) late_sponge = true;
    }
    const int team = team_for(cells);
#pragma omp parallel num_threads(team) if (team > 1)
    {
        for (int r = 1; r <= s.ts.na; ++r) {
            RegionState& rg = s.ts.region(r);
            const bool due = momentum_due(rg, step);
            if (due && nonlinear_cartesian(rg))
                caldmn(s, r);
            else if (due)
                momentum_kernel(s, r);
            if (sponged(s, rg) && linear_cartesian(rg)) sponge_boundary_mn(rg.window(), rg.m[1].data(), rg.n[1].data());
        }
        if (nonlinear) {
#pragma omp barrier
            for (int r = 1; r <= s.ts.na; ++r)
                if (momentum_due(s.ts.region(r), step) && nonlinear_cartesian(s.ts.region(r))) nlmomentum(s, r);
#pragma omp barrier
            for (int r = 1; r <= s.ts.na; ++r)
                if (momentum_due(s.ts.region(r), step) && nonlinear_cartesian(s.ts.region(r))) overflow(s, r);
        }
        if (late_sponge) {
            // The fluxes of these regions came from loops split otherwise.
#pragma omp barrier
            for (RegionState& rg : s.ts.regions)
                if (sponged(s, rg) && !linear_cartesian(rg))
                    sponge_boundary_mn(rg.window(), rg.m[1].data(), rg.n[1].data());
        }
    }
    return true;
}

}  // namespace

void tsunami_momentum(Solver& s, int step) {
    s.ts.wall_changed = false;
    if (!momentum_in_one_team(s, step)) {
        for (int r = 1; r <= s.ts.na; ++r)
            if (momentum_due(s.ts.region(r), step)) momentum_kernel(s, r);
        flux_sponge(s);
    }
    // The face depths change only where a wall broke; the sponge reads none.
    if (s.ts.wall_changed) recompute_face_depths(s);
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& rg = s.ts.region(r);
        if (rg.base != 0 && rg.calculating()) boundary_fluxes(s, r, step);
    }
}

namespace {
bool monitor_lines(int step) { return step == 1 || step % 100 == 0; }
}  // namespace

bool monitor_scans(const Solver& s, int step) { return monitor_lines(step) || step == s.param.ke; }

void monitor_or_check(Solver& s, int step) {
    if (monitor_lines(step))
        tsunami_monitor(s, step);
    else if (step == s.param.ke)
        check_finite(s, step);
}

void tsunami_change(Solver& s, int step) {
    monitor_or_check(s, step);
    // A region stepped whole changed row by row within its step.
    const auto changes = [&](const RegionState& rg) {
        return !rg.stepped_whole && region_due(step, rg.rt) &&
               !(s.common.calctrl == 1 && rg.calc == CalcState::not_yet);
    };
    long long cells = 0;
    for (const RegionState& rg : s.ts.regions)
        if (changes(rg)) cells += rg.cnum;
    // Every region's rows in one team, none waiting for another region.
    const int team = team_for(cells);
#pragma omp parallel num_threads(team) if (team > 1)
    for (RegionState& rg : s.ts.regions)
        if (changes(rg)) change_levels(rg);
    for (RegionState& rg : s.ts.regions) rg.stepped_whole = false;
}

}  // namespace surge
