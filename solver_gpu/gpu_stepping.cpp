// The per-step drivers of the device build: the order of the solver's
// drivers, with every operation on the fields done on the device, and the
// schedule that copies fields back to the host one region step ahead of
// the steps whose monitor lines, station rows or snapshots read them.
#include "gpu_stepping.h"

#include "console/console.h"
#include "gpu_hooks.h"
#include "nesting/calc_control.h"
#include "output/recording.h"
#include "stepping/stepping.h"

namespace surge {

namespace {

// The continuity kernel of one due, calculating region, then the level
// sponge and the open boundary of a top-level region.
void mass_kernel(GpuSolver& g, int r, bool raised) {
    const RegionState& rg = g.s.ts.region(r);
    const bool sync = g.gpu.output_maxmin[static_cast<size_t>(r)] != 0;
    // The levels are copied back at the end of the driver, after the sponge,
    // the open boundary and the feedback have acted on them.
    if (rg.coordinate == Coordinates::cartesian && rg.nl == LongWave::linear)
        g.layer.deRariruvMassL(r, rg.cnum, raised, false, sync);
    else if (rg.coordinate == Coordinates::cartesian && rg.nl == LongWave::nonlinear)
        g.layer.deRariruvMassNL(r, rg.cnum, raised, false, sync);
    else if (rg.coordinate == Coordinates::latlon)
        g.layer.deRariruvMassSpher(r, rg.cnum, raised, false, sync);
    if (rg.base == 0) {
        if (g.s.common.is_valid_sponge == 1) g.layer.deRariruvSpongeBoundZ(r);
        g.layer.deRariruvBound(r, to_int(rg.nl));
    }
}

// The momentum kernel of one due, calculating region: the CPU driver's
// choice (momentum_scheme), so a region the CPU gives no momentum step (a
// non-linear latitude-longitude one) takes none here either.
void momentum_kernel(GpuSolver& g, int r, bool& wall_changed) {
    const RegionState& rg = g.s.ts.region(r);
    const bool sync = g.gpu.output_maxmin[static_cast<size_t>(r)] != 0;
    switch (momentum_scheme(rg.nl, rg.coordinate, rg.dispersive != 0)) {
        case MomentumScheme::linear: g.layer.deRariruvMomentumL(r, rg.cnum, false, sync); break;
        case MomentumScheme::linear_dispersive: g.layer.deRariruvMomentumDisp(r, rg.cnum, false, sync); break;
        case MomentumScheme::nonlinear:
            g.layer.deRariruvCalDMN(r);
            g.layer.deRariruvMomentumNL(r, rg.cnum, wall_changed, false, sync);
            break;
        case MomentumScheme::nonlinear_dispersive:
            g.layer.deRariruvCalDMN(r);
            g.layer.deRariruvMomentumDispNL(r, rg.cnum, wall_changed, false, sync);
            break;
        case MomentumScheme::spherical: g.layer.deRariruvMomentumSpher(r, rg.cnum, false, sync); break;
        case MomentumScheme::spherical_dispersive: g.layer.deRariruvMomentumDispSpher(r, rg.cnum, false, sync); break;
        case MomentumScheme::none: break;
    }
}

bool copy_back(const GpuSolver& g, int r) { return g.gpu.get_device_val[static_cast<size_t>(r)] != 0; }

void copy_levels(GpuSolver& g, int r) {
    const RegionState& rg = g.s.ts.region(r);
    g.layer.deRariruvGetLevels(r, rg.cnum, to_int(rg.nl));
    g.gpu.lag_of(r).new_levels = g.gpu.lag_of(r).old_levels = false;
}

void copy_fluxes(GpuSolver& g, int r) {
    g.layer.deRariruvGetFluxes(r, g.s.ts.region(r).cnum);
    g.gpu.lag_of(r).fluxes = false;
}

// Whether the output `d` reads a region of time step dt at region time t.
// The snapshots keep their writer's test; an interval of the other outputs
// that rounds to 0 s marks no step.
bool output_due(const dump_setting& d, int id, float t, float dt) {
    if (id != id_dump2d_z && id != id_dump2d_mn && nint(d.interval) == 0) return false;
    return snapshot_due(d, t, dt);
}

// Whether the station rows read region r: the unified stations that lie in
// it, or its own gauges.
bool has_stations(const Solver& s, int r) {
    if (s.common.monolithic == 0) return s.ts.region(r).nog > 0;
    for (int u = 0; u < s.common.nuog; ++u)
        if (s.common.uogrn[static_cast<size_t>(u)] == r) return true;
    return false;
}

}  // namespace

void tsunami_mass_gpu(GpuSolver& g, int step) {
    Solver& s = g.s;
    Tsunami& ts = s.ts;
    bool deformed = false;  // a vertical-deformation window was taken
    bool raised = false;    // an initial-height window was taken
    time_window_input(s, step, deformed, raised);
    if (hand_down_increments(s, deformed, raised)) {
        // The device takes the still-water depths as the host's pass left
        // them: each region's increment, the children's depths joined into
        // their parents' footprints.
        for (int r = 1; r <= ts.na; ++r) g.layer.deRariruvCalH(r, ts.region(r).cnum, to_int(ts.region(r).nl), true);
    }
    if (s.common.calctrl == 1) update_calctrl_flag(s);
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rg = ts.region(r);
        if (!region_due(step, rg.rt) || !rg.calculating()) continue;
        mass_kernel(g, r, raised);
        g.gpu.lag_of(r).new_levels = true;
    }
    if (s.common.calctrl == 1) gpu_update_cal_flag(g, step);
    clear_increments(s, deformed, raised);
    for (int r = ts.na; r >= 1; --r) {
        const RegionState& rg = ts.region(r);
        if (rg.base != 0 && region_due(step, rg.rt) && rg.calculating()) gpu_level_feedback(g, r);
    }
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rg = ts.region(r);
        if (region_due(step, rg.rt) && rg.calculating() && copy_back(g, r)) copy_levels(g, r);
    }
}

void tsunami_momentum_gpu(GpuSolver& g, int step) {
    Tsunami& ts = g.s.ts;
    bool wall_changed = false;
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rg = ts.region(r);
        if (!region_due(step, rg.rt) || !rg.calculating()) continue;
        momentum_kernel(g, r, wall_changed);
        g.gpu.lag_of(r).fluxes = true;
    }
    // A broken wall changes the face depths of its region.
    if (wall_changed)
        for (int r = 1; r <= ts.na; ++r) g.layer.deRariruvCalH(r, ts.region(r).cnum, to_int(ts.region(r).nl), false);
    if (g.s.common.is_valid_sponge == 1)
        for (int r = 1; r <= ts.na; ++r)
            if (ts.region(r).base == 0) {
                g.layer.deRariruvSpongeBoundMN(r);
                g.gpu.lag_of(r).fluxes = true;
            }
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rg = ts.region(r);
        if (rg.base != 0 && rg.calculating()) gpu_boundary_fluxes(g, r, step);
    }
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rg = ts.region(r);
        if (region_due(step, rg.rt) && rg.calculating() && copy_back(g, r)) copy_fluxes(g, r);
    }
}

void bring_copies_up_to_date(GpuSolver& g, int r, CopyNeeds needs) {
    HostCopyLag& lag = g.gpu.lag_of(r);
    if (lag.new_levels || (needs.old_levels && lag.old_levels)) copy_levels(g, r);
    if (lag.fluxes) copy_fluxes(g, r);
    if (needs.inflows && lag.inflows) {
        g.layer.deRariruvGetInflows(r);
        lag.inflows = false;
    }
}

void tsunami_change_gpu(GpuSolver& g, int step) {
    Solver& s = g.s;
    // The monitor's scan reads every region's new fields and a child's
    // inflows.
    if (monitor_scans(s, step))
        for (int r = 1; r <= s.ts.na; ++r) bring_copies_up_to_date(g, r, {.inflows = true});
    monitor_or_check(s, step);
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& rg = s.ts.region(r);
        if (!region_due(step, rg.rt)) continue;
        if (!(s.common.calctrl == 1 && rg.calc == CalcState::not_yet)) {
            g.layer.deRariruvChange(r, to_int(rg.nl));
            g.gpu.lag_of(r).old_levels = true;
        }
        schedule_copy_back(g, r, step);
    }
    // The station rows of the step, written next, read the new fields; a
    // region's own gauges read its old level in the second half of its step.
    if (!station_step_due(s, step)) return;
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& rg = s.ts.region(r);
        if (has_stations(s, r))
            bring_copies_up_to_date(g, r, {.old_levels = s.common.monolithic == 0 && step % rg.rt > rg.rt / 2});
    }
}

void schedule_copy_back(GpuSolver& g, int r, int step) {
    const Solver& s = g.s;
    const RegionState& rg = s.ts.region(r);
    const size_t q = static_cast<size_t>(r);
    const bool stations = has_stations(s, r);
    uint8_t get = 0, sync = 0;
    // The fine steps from the region's next advance up to the one before its
    // following advance read the copies that the next advance makes.
    for (int k = step + rg.rt; k <= step + 2 * rg.rt - 1; ++k) {
        const float t = static_cast<float>(k) * rg.dt / static_cast<float>(rg.rt);
        for (int id = id_dump1d_z; id <= id_dumpli; ++id)
            if (output_due(s.common.dump(id), id, t, rg.dt)) get = 1;
        // Station rows are taken by step count.
        if (stations && station_step_due(s, k)) get = 1;
        if (k % 100 == 0) get = sync = 1;  // monitor lines
        if (k == s.param.ke) get = 1;      // the last step's check of finite values
    }
    g.gpu.get_device_val[q] = get;
    g.gpu.output_maxmin[q] = sync;
}

}  // namespace surge
