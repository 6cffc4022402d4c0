// Arrival times and maxima of the coastal points and of the land cells of
// the last region, updated at every loop step from the new time level.
#include "rules/arrival.h"

#include "output/recording.h"
#include "state/constant.h"
#include "state/solver.h"
#include "threads/parallel.h"

namespace surge {

namespace {

// First arrival of each threshold (cm): a threshold of 0 or above is reached
// by rising to it, a negative one by falling to it. times[q] (1-based) below
// 0 means not reached yet.
void first_arrivals(int nq, const float* thr, float value, float t, float* times) {
    for (int q = 1; q <= nq; ++q) {
        if (!(times[q] < 0.0f)) continue;
        if (threshold_reached(thr[q - 1] * 0.01f, value)) times[q] = t;
    }
}

void coastal_points(const Common& c, RegionState& rs, float t) {
    const arrival_setting& l1 = c.arrival(id_arrtch);
    const arrival_setting& l2 = c.arrival(id_arrtcrh);
    const int c1 = l1.nthr, c2 = l2.nthr;
    const float* z2 = rs.z[rs.new_level()].data();
    for (int p = 1; p <= rs.nep; ++p) {
        const auto& cell = rs.ep[static_cast<size_t>(p - 1)];
        const int k = (cell[1] - 1) * rs.inum + cell[0];
        if (rs.lm[k] != 0.0f) continue;
        const float wl = z2[k] + c.tidewl;
        const float rh = rs.hz[k] - rs.hini[k] + wl;
        first_arrivals(c1, l1.thr.data(), wl, t, rs.wlarrt.data() + c1 * (p - 1));
        keep_maximum(wl, t, &rs.maxwlt[static_cast<size_t>(2 * p - 1)]);
        first_arrivals(c2, l2.thr.data(), rh, t, rs.rharrt.data() + c2 * (p - 1));
        keep_maximum(rh, t, &rs.maxrht[static_cast<size_t>(2 * p - 1)]);
    }
}

// Inundation of the land cells: the greatest total depth with its time and
// the first arrival of each land threshold.
void land_cells(const arrival_setting& l3, RegionState& rs, float t) {
    const int c3 = l3.nthr;
    const float* dz2 = rs.dz[rs.new_level()].data();
    const float* lm = rs.lm.data();
    float* maxsd = rs.maxsd.data();
    float* maxsdarrt = rs.maxsdarrt.data();
    // Each cell's records are its own: the cells are shared among threads.
    const int last = rs.cnum;
    for_rows(rs.csta, last, last - rs.csta + 1, [&](int k) {
        const float d = dz2[k];
        if (!(lm[k] >= 1.0f) || !(d > 0.0f)) return;
        if (d > maxsd[k]) {
            maxsd[k] = d;
            maxsdarrt[k] = t;
        }
        first_arrivals(c3, l3.thr.data(), d, t, rs.sdarrt.data() + static_cast<long long>(k - 1) * c3);
    });
}

}  // namespace

void tsunami_cal_arrivaltime(Solver& s, int step) {
    for (int r = 1; r <= s.ts.na; ++r) {
        RegionState& rs = s.ts.region(r);
        const float t = (rs.dt * static_cast<float>(step)) / static_cast<float>(rs.rt);
        coastal_points(s.common, rs, t);
        // Only a region with total depths and land records (a non-linear
        // one) can flood land.
        if (r == s.ts.na && !rs.dz[1].empty() && !rs.maxsd.empty()) land_cells(s.common.arrival(id_arrtli), rs, t);
    }
}

}  // namespace surge
