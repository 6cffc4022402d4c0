// The recording and result output of the device build: the same passes as
// the CPU solver's, with the field work on the device and the device's
// fields and records brought to the host only where a file is written from
// them.
#include "gpu_hooks.h"

#include "output/recording.h"
#include "rules/wet_dry.h"
#include "state/constant.h"

namespace surge {

void tsunami_cal_arrivaltime_gpu(GpuSolver& g, int step) {
    const int r = g.s.ts.na;
    if (r < 1) return;
    const RegionState& rs = g.s.ts.region(r);
    const float t = (static_cast<float>(step) * rs.dt) / static_cast<float>(rs.rt);
    if (rs.nep != 0) g.layer.deRariruvCalCoastArrivalTime(r, t);
    // The inundation depth is recorded whatever the threshold list holds:
    // its grid is written whenever the LandInundation output is on.
    if (rs.nl == LongWave::nonlinear && g.gpu.region_points(r).nland > 0) g.layer.deRariruvCalLandArrivalTime(r, t);
}

void tsunami_out_snapshot_gpu(GpuSolver& g, int step) {
    Solver& s = g.s;
    // A snapshot shows the device's fields as they stand after the step's
    // last kernel (boundary, sponge and the exchange with the children
    // included), both levels, so the writer picks the level the CPU build
    // picks: each region with a snapshot due asks for them.
    if (step > 0) {
        const dump_setting& dz = s.common.dump(id_dump2d_z);
        const dump_setting& dmn = s.common.dump(id_dump2d_mn);
        for (int r = 1; r <= s.ts.na; ++r) {
            const RegionState& rs = s.ts.region(r);
            const float t = (static_cast<float>(step) * rs.dt) / static_cast<float>(rs.rt);
            if (snapshot_due(dz, t, rs.dt) || snapshot_due(dmn, t, rs.dt))
                g.layer.bring_host_copies(r, kHostLevels | HostField::fluxes);
        }
    }
    tsunami_out_snapshot(s, step);
}

void complete_shared_points(GpuSolver& g, int r) {
    RegionState& rs = g.s.ts.region(r);
    const int c1 = g.s.common.arrival(id_arrtch).nthr, c2 = g.s.common.arrival(id_arrtcrh).nthr;
    const auto at = [](int p) { return static_cast<size_t>(p); };
    for (int p = 1; p <= rs.nep; ++p) {
        if (rs.maxwlt[at(2 * p)] != -9999.0f) continue;
        for (int q = 1; q <= rs.nep; ++q) {
            if (rs.ep[at(q - 1)] != rs.ep[at(p - 1)] || !(rs.maxwlt[at(2 * q)] > -9999.0f)) continue;
            for (const int e : {-1, 0}) {
                rs.maxwlt[at(2 * p + e)] = rs.maxwlt[at(2 * q + e)];
                rs.maxrht[at(2 * p + e)] = rs.maxrht[at(2 * q + e)];
            }
            for (int n = 1; n <= c1; ++n) rs.wlarrt[at(c1 * (p - 1) + n)] = rs.wlarrt[at(c1 * (q - 1) + n)];
            for (int n = 1; n <= c2; ++n) rs.rharrt[at(c2 * (p - 1) + n)] = rs.rharrt[at(c2 * (q - 1) + n)];
            break;
        }
    }
}

void spread_land_points(GpuSolver& g) {
    const int na = g.s.ts.na;
    RegionState& rs = g.s.ts.region(na);
    const RegionPointMaps& points = g.gpu.region_points(na);
    const std::vector<int32_t>& landp = points.landp;
    const std::vector<float>& maxsdt = points.maxsdt;
    const std::vector<float>& sdarrt1d = points.sdarrt1d;
    const int c3 = g.s.common.arrival(id_arrtli).nthr;
    for (int k = rs.csta; k <= rs.cnum; ++k) {
        const int p = landp[static_cast<size_t>(k)];
        if (p == 0) continue;
        // A land point that never held more than gx of water keeps 0 and -99.
        if (is_wet(maxsdt[static_cast<size_t>(2 * p - 1)], gx)) {
            rs.maxsd[static_cast<size_t>(k)] = maxsdt[static_cast<size_t>(2 * p - 1)];
            rs.maxsdarrt[static_cast<size_t>(k)] = maxsdt[static_cast<size_t>(2 * p)];
        }
        for (int n = 1; n <= c3; ++n) {
            const float t = sdarrt1d[static_cast<size_t>(c3 * (p - 1) + n)];
            if (t >= 0.0f) rs.sdarrt[static_cast<size_t>(static_cast<long long>(k - 1) * c3 + n)] = t;
        }
    }
}

void tsunami_out_end_gpu(GpuSolver& g) {
    Solver& s = g.s;
    const int na = s.ts.na;
    for (int r = 1; r <= na; ++r) g.layer.bring_host_copies(r, HostField::extremes);
    for (int r = 1; r <= na; ++r) {
        const RegionState& rs = s.ts.region(r);
        if (r == na && rs.nep > 0) g.layer.bring_host_copies(r, HostField::coast);
        if (rs.nep > 0) complete_shared_points(g, r);
    }
    if (na >= 1 && s.ts.region(na).nl == LongWave::nonlinear) {
        g.layer.bring_host_copies(na, HostField::land);
        spread_land_points(g);
    }
    tsunami_out_end(s);
}

}  // namespace surge
