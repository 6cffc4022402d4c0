// The per-step drivers of the device build: the order of the solver's
// drivers, with every operation on the fields done on the device, and the
// schedule that copies fields back to the host one region step ahead of
// the steps whose monitor lines, station rows or snapshots read them.
#include "gpu_stepping.h"

#include "console/console.h"
#include "gpu_exchange.h"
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
    // The levels are asked for at the end of the driver, after the sponge,
    // the open boundary and the feedback have acted on them.
    if (rg.coordinate == Coordinates::cartesian && rg.nl == LongWave::linear)
        g.layer.deRariruvMassL(r, rg.cnum, raised, sync);
    else if (rg.coordinate == Coordinates::cartesian && rg.nl == LongWave::nonlinear)
        g.layer.deRariruvMassNL(r, rg.cnum, raised, sync);
    else if (rg.coordinate == Coordinates::latlon)
        g.layer.deRariruvMassSpher(r, rg.cnum, raised, sync);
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
        case MomentumScheme::linear: g.layer.deRariruvMomentumL(r, rg.cnum, sync); break;
        case MomentumScheme::linear_dispersive: g.layer.deRariruvMomentumDisp(r, rg.cnum, sync); break;
        case MomentumScheme::nonlinear:
            g.layer.deRariruvCalDMN(r);
            g.layer.deRariruvMomentumNL(r, rg.cnum, wall_changed, sync);
            break;
        case MomentumScheme::nonlinear_dispersive:
            g.layer.deRariruvCalDMN(r);
            g.layer.deRariruvMomentumDispNL(r, rg.cnum, wall_changed, sync);
            break;
        case MomentumScheme::spherical: g.layer.deRariruvMomentumSpher(r, rg.cnum, sync); break;
        case MomentumScheme::spherical_dispersive: g.layer.deRariruvMomentumDispSpher(r, rg.cnum, sync); break;
        case MomentumScheme::none: break;
    }
}

// Whether the driver asks for region r's new fields at the end of its
// advance this step: a due, calculating region whose copy-back flag is set.
bool copies_back(const GpuSolver& g, int r, int step) {
    const RegionState& rg = g.s.ts.region(r);
    return region_due(step, rg.rt) && rg.calculating() && g.gpu.get_device_val[static_cast<size_t>(r)] != 0;
}

// What the monitor's scan reads of every region: the new fields and a
// child's inflows.
constexpr HostFields kMonitorReads = HostField::new_levels | HostField::fluxes | HostField::inflows;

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
    }
    if (s.common.calctrl == 1) gpu_update_cal_flag(g, step);
    clear_increments(s, deformed, raised);
    for (int r = ts.na; r >= 1; --r) {
        const RegionState& rg = ts.region(r);
        if (rg.base != 0 && region_due(step, rg.rt) && rg.calculating()) gpu_level_feedback(g, r);
    }
    for (int r = 1; r <= ts.na; ++r)
        if (copies_back(g, r, step)) g.layer.bring_host_copies(r, HostField::new_levels);
}

void tsunami_momentum_gpu(GpuSolver& g, int step) {
    Tsunami& ts = g.s.ts;
    bool wall_changed = false;
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rg = ts.region(r);
        if (!region_due(step, rg.rt) || !rg.calculating()) continue;
        momentum_kernel(g, r, wall_changed);
    }
    // A broken wall changes the face depths of its region.
    if (wall_changed)
        for (int r = 1; r <= ts.na; ++r) g.layer.deRariruvCalH(r, ts.region(r).cnum, to_int(ts.region(r).nl), false);
    if (g.s.common.is_valid_sponge == 1)
        for (int r = 1; r <= ts.na; ++r)
            if (ts.region(r).base == 0) g.layer.deRariruvSpongeBoundMN(r);
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rg = ts.region(r);
        if (rg.base != 0 && rg.calculating()) gpu_boundary_fluxes(g, r, step);
    }
    for (int r = 1; r <= ts.na; ++r)
        if (copies_back(g, r, step)) g.layer.bring_host_copies(r, HostField::fluxes);
}

void tsunami_change_gpu(GpuSolver& g, int step) {
    Solver& s = g.s;
    if (monitor_scans(s, step))
        for (int r = 1; r <= s.ts.na; ++r) g.layer.bring_host_copies(r, kMonitorReads);
    monitor_or_check(s, step);
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& rg = s.ts.region(r);
        if (!region_due(step, rg.rt)) continue;
        if (!(s.common.calctrl == 1 && rg.calc == CalcState::not_yet)) g.layer.deRariruvChange(r, to_int(rg.nl));
        schedule_copy_back(g, r, step);
    }
    // The station rows of the step, written next, read the new fields; a
    // region's own gauges read its old level in the second half of its step.
    if (!station_step_due(s, step)) return;
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& rg = s.ts.region(r);
        if (!has_stations(s, r)) continue;
        const bool old_level = s.common.monolithic == 0 && step % rg.rt > rg.rt / 2;
        g.layer.bring_host_copies(r, (old_level ? kHostLevels : HostField::new_levels) | HostField::fluxes);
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
