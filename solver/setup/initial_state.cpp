/*
 * Builds each region's time-0 state in a fixed order: topography, deformation and per-face wall
 * data first, then parent joins, the initial wave, the starting levels, the threshold and
 * land-record arrays and the face depths. The vrt and upz fields are scratch here: the time-0
 * increments are folded into hz and z, then both are cleared at the end. Cell arrays are indexed
 * from 1 as k = (j - 1) inum + i.
 */
#include "setup/initial_state.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "input/bin2d.h"
#include "nesting/nesting.h"
#include "nesting/sphere_nesting.h"
#include "rules/wet_dry.h"
#include "setup/region_alloc.h"
#include "state/constant.h"
#include "state/solver.h"
#include "stepping/face_depths.h"
#include "stepping/time_window.h"

namespace surge {

namespace {

// Applies region r's own window list at time 0, or takes the parent's
// increment when the region has none.
void increment_at_start(Solver& s, int r, Field RegionState::*field, int count, std::vector<time_window>& list,
                        char kind) {
    RegionState& rs = s.ts.region(r);
    // With no window list of its own, the region takes the increment from increment_without_list
    // instead.
    if (count == 0) {
        increment_without_list(s, r, kind);
        return;
    }
    bool changed = false;
    // Whether the list changed anything is not needed at time 0, so the flag is discarded.
    updatehzz(s, r, rs.cnum, (rs.*field).data(), count, list, 0.0f, rs.dt, changed, kind);
}

// Grids, still-water depth and deformation at time 0 of region r.
void read_region_grids(Solver& s, int r) {
    RegionState& rs = s.ts.region(r);
    const region_param& R = s.param.region(r);
    const int cnum = rs.cnum;
    read_bin2d_real(s, r, R.tpg_file, cnum, 1, rs.inum, rs.jnum, cnum, rs.tpg.data(), "tpg");
    // A Cartesian region measures depth from the tide level, any other from 0: with tidewl 1.5 and
    // tpg -10, hini is 11.5.
    for (int k = 1; k <= cnum; ++k)
        rs.hini[k] = rs.coordinate == Coordinates::cartesian ? s.common.tidewl - rs.tpg[k] : -rs.tpg[k];

    // hz is hini less the time-0 vertical deformation, so the same cell with vrt 0.3 gets hz 11.2.
    increment_at_start(s, r, &RegionState::vrt, rs.ndeform, rs.vrtdeform, 'V');
    for (int k = 1; k <= cnum; ++k) rs.hz[k] = rs.hini[k] - rs.vrt[k];

    if (!is_blank(R.lm_file)) {
        read_bin2d_real(s, r, R.lm_file, cnum, 1, rs.inum, rs.jnum, cnum, rs.lm.data(), "lm");
    } else {
        // Without a land-map file, a cell with hini at or below 0 counts as land (1) and any other
        // as sea (0).
        for (int k = 1; k <= cnum; ++k) rs.lm[k] = rs.hini[k] <= 0.0f ? 1.0f : 0.0f;
    }
    // Friction and walls are read only for non-linear regions; a linear region ends here.
    if (rs.nl != LongWave::nonlinear) return;

    if (!is_blank(R.fm_file))
        read_bin2d_real(s, r, R.fm_file, cnum, 1, rs.inum, rs.jnum, cnum, rs.fm.data(), "fm");
    else
        std::fill(rs.fm.begin() + 1, rs.fm.end(), 0.025f);
    // Without walls the ir, wbh and bt arrays are left untouched.
    if (!rs.walls) return;  // no face has a wall: no per-face arrays
    if (!is_blank(R.ir_file))
        read_bin2d_int(s, r, R.ir_file, cnum, 2, rs.inum, rs.jnum, rs.ir.data(), "ir");
    else
        std::fill(rs.ir.begin(), rs.ir.end(), 0);
    if (!is_blank(R.wbh_file)) {
        read_bin2d_real(s, r, R.wbh_file, cnum, 2, rs.inum, rs.jnum, 2 * cnum, rs.wbh.data(), "wbh");
        // Each cell owns faces 2k - 1 and 2k. A wall face's crest is measured like hini and
        // shifted by the cell's deformation: tidewl 1.5, wbh 3.0 and vrt 0.2 give bt -1.7.
        for (int k = 1; k <= cnum; ++k)
            for (const int f : {2 * k - 1, 2 * k})
                rs.bt[f] = rs.ir[f] >= 1 ? (s.common.tidewl - rs.wbh[f]) - rs.vrt[k] : 0.0f;
    } else {
        std::fill(rs.bt.begin(), rs.bt.end(), 0.0f);
    }
}

// Initial level and total depth of region r, its extremes and the
// two "region :" lines.
void initial_level(Solver& s, int r) {
    RegionState& rs = s.ts.region(r);
    float* z = rs.z[0].data();
    float* dz = rs.dz[0].data();
    for (int j = rs.jsta; j <= rs.jend; ++j)
        for (int i = rs.ista; i <= rs.iend; ++i) {
            const int k = (j - 1) * rs.inum + i;
            float w = rs.upz[k];
            if (rs.nl == LongWave::linear) {
                // A linear cell no deeper than the wall threshold keeps level 0, and tiny levels
                // are cut to 0.
                check_hz(wall, rs.hz[k], w);
                round_zero(gx, w);
                z[k] = w;
            } else if (rs.lm[k] == 0.0f || rs.lm[k] == 2.0f) {
                round_zero(gy, w);
                set_dz(gx, rs.hz[k], w, dz[k]);
                z[k] = w;
            } else {  // land that starts dry; any other land-map value counts as such
                z[k] = -rs.hz[k];
                dz[k] = 0.0f;
            }
        }
    // Both time levels start equal.
    rs.z[1] = rs.z[0];
    rs.dz[1] = rs.dz[0];

    // These bounds cover only sea cells (lm 0); with none they print as -9999 and 9999.
    float sea_max = -9999.0f, sea_min = 9999.0f;
    for (int j = rs.jsta; j <= rs.jend; ++j)
        for (int i = rs.ista; i <= rs.iend; ++i) {
            const int k = (j - 1) * rs.inum + i;
            const float v = rs.z[1][k];
            rs.zmax[k] = std::max(rs.zmax[k], v);
            rs.zmin[k] = std::min(rs.zmin[k], v);
            if (rs.lm[k] == 0.0f) {
                sea_max = std::max(sea_max, v);
                sea_min = std::min(sea_min, v);
            }
        }
    s.out << "region :" << fmt_i(r, 10) << '\n';
    s.out << "   max  z=" << fmt_f(sea_max, 12, 4) << "   min  z=" << fmt_f(sea_min, 12, 4) << '\n';
}

// Land records of the non-linear regions (the only ones that hold them),
// -999 on sea cells and 0 / -99 on land cells.
void preset_land_records(Solver& s) {
    const int nthr3 = s.common.arrival(id_arrtli).nthr;
    for (RegionState& rs : s.ts.regions) {
        // Only regions that allocated maxsd hold land records.
        if (rs.maxsd.empty()) continue;
        for (int j = rs.jsta; j <= rs.jend; ++j)
            for (int i = rs.ista; i <= rs.iend; ++i) {
                const int k = (j - 1) * rs.inum + i;
                const bool sea = rs.lm[k] == 0.0f;
                rs.maxsd[k] = sea ? -999.0f : 0.0f;
                rs.maxsdarrt[k] = sea ? -999.0f : -99.0f;
                // Each cell owns nthr3 consecutive entries, and the +1 keeps the 1-based
                // convention within the block.
                float* t = rs.sdarrt.data() + static_cast<long long>(k - 1) * nthr3;
                std::fill(t + 1, t + 1 + nthr3, sea ? -999.0f : -99.0f);
            }
    }
}

}  // namespace

void read_regions_and_initial_state(Solver& s) {
    Tsunami& ts = s.ts;
    alloc_window_work(s, ts.cmax);
    for (int r = 1; r <= ts.na; ++r) read_region_grids(s, r);

    // Joins run from the last region back to the first, and only between a region and its base
    // when both use the same coordinate system.
    for (int r = ts.na; r >= 1; --r) {
        const RegionState& rs = ts.region(r);
        if (rs.base != 0 && rs.coordinate == ts.region(rs.base).coordinate) jointh(s, r);
    }

    // Cleared first, so a region with no wave list of its own begins from zero before any
    // increment is taken.
    for (RegionState& rs : ts.regions) std::fill(rs.upz.begin(), rs.upz.end(), 0.0f);
    for (int r = 1; r <= ts.na; ++r) {
        RegionState& rs = ts.region(r);
        increment_at_start(s, r, &RegionState::upz, rs.nwave, rs.waveheight, 'Z');
    }

    for (int r = 1; r <= ts.na; ++r) initial_level(s, r);

    ts.maxnep = 0;
    for (const RegionState& rs : ts.regions) ts.maxnep = std::max(ts.maxnep, rs.nep);
    alloc_threshold_1d(s, ts.maxnep);
    alloc_threshold_2d(s);
    preset_land_records(s);

    // The device build computes face depths on the device instead.
    if (ts.host_face_depths)
        for (RegionState& rs : ts.regions) calhmn(rs);

    // The time-0 wave and deformation are now held in hz and the levels, so the scratch increments
    // are cleared.
    for (RegionState& rs : ts.regions) {
        std::fill(rs.upz.begin(), rs.upz.end(), 0.0f);
        std::fill(rs.vrt.begin(), rs.vrt.end(), 0.0f);
    }
}

}  // namespace surge
