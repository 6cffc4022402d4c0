/*
 * Carries the device's records into the host's calculation control and results.
 * update_cal_flag_gpu lends update_cal_flag a callback that fetches a waiting child's edge maximum
 * from the device, and record_arrivals_gpu passes the last region's time to the coastal and land
 * arrival kernels each step. At the end of a run, complete_shared_points and spread_land_points
 * work only on host arrays: the first copies records between coastal points on one cell, the
 * second scatters compact land records onto cell grids.
 */
#include "tsunami_gpu_output.h"

#include "deRariruv.h"
#include "nesting/calc_control.h"
#include "state/constant.h"

namespace surge {

void update_cal_flag_gpu(GpuSolver& g, int step) {
    Tsunami& ts = g.s.ts;
    update_cal_flag(g.s, step, [&ts](int r) {
        const RegionState& c = ts.region(r);
        const RegionState& p = ts.region(c.base);
        // The edge value stays 0 when the child and parent use different coordinates.
        float v = 0.0f;
        // A Cartesian child of a latitude-longitude parent is refused by the
        // reader; no other pairing has an edge test.
        if (p.coordinate == c.coordinate) deRariruvEdgeAbsMaxZCart(r, c.base, c.cnum, v);
        return v;
    });
}

void record_arrivals_gpu(GpuSolver& g, int step) {
    const int r = g.s.ts.na;
    if (r < 1) return;
    const RegionState& rs = g.s.ts.region(r);
    // Example: step 30, dt 0.5 and rt 60 give t = 15 / 60 = 0.25.
    const float t = (static_cast<float>(step) * rs.dt) / static_cast<float>(rs.rt);
    if (rs.nep != 0) deRariruvCalCoastArrivalTime(r, t);
    // The inundation depth is recorded whatever the threshold list holds:
    // its grid is written whenever the LandInundation output is on.
    if (rs.nl == 1 && g.gpu.nland[static_cast<size_t>(r - 1)] > 0) deRariruvCalLandArrivalTime(r, t);
}

void complete_shared_points(GpuSolver& g, int r) {
    RegionState& rs = g.s.ts.region(r);
    const int c1 = g.s.common.arrival(id_arrtch).nthr, c2 = g.s.common.arrival(id_arrtcrh).nthr;
    const auto at = [](int p) { return static_cast<size_t>(p); };
    for (int p = 1; p <= rs.nep; ++p) {
        // Only a point whose maximum level is still exactly -9999 looks for a donor; any other
        // point keeps its own records.
        if (rs.maxwlt[at(2 * p)] != -9999.0f) continue;
        for (int q = 1; q <= rs.nep; ++q) {
            // A donor stands on the same cell and holds a maximum above -9999, so p never donates
            // to itself; the break keeps the first donor in point order.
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
    const size_t q = static_cast<size_t>(na - 1);
    const std::vector<int32_t>& landp = g.gpu.landp[q];
    const std::vector<float>& maxsdt = g.gpu.maxsdt[q];
    const std::vector<float>& sdarrt1d = g.gpu.sdarrt1d[q];
    const int c3 = g.s.common.arrival(id_arrtli).nthr;
    for (int k = rs.csta; k <= rs.cnum; ++k) {
        const int p = landp[static_cast<size_t>(k)];
        if (p == 0) continue;
        // A land point that never held more than gx of water keeps 0 and -99.
        if (maxsdt[static_cast<size_t>(2 * p - 1)] > gx) {
            rs.maxsd[static_cast<size_t>(k)] = maxsdt[static_cast<size_t>(2 * p - 1)];
            rs.maxsdarrt[static_cast<size_t>(k)] = maxsdt[static_cast<size_t>(2 * p)];
        }
        for (int n = 1; n <= c3; ++n) {
            const float t = sdarrt1d[static_cast<size_t>(c3 * (p - 1) + n)];
            // With c3 = 2, cell k = 5 takes entries 9 and 10; negative times are skipped, leaving
            // those entries as they were.
            if (t >= 0.0f) rs.sdarrt[static_cast<size_t>(static_cast<long long>(k - 1) * c3 + n)] = t;
        }
    }
}

}  // namespace surge
