// The result grid writer and the water-level and flux snapshots.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "output/recording.h"
#include "rules/wet_dry.h"
#include "state/alloc.h"
#include "state/constant.h"
#include "state/solver.h"

namespace surge {

static_assert(std::endian::native == std::endian::little, "result files are written in the machine's byte order");

void binout2d(Solver& s, const std::string& file, const std::array<double, 2>& origin, int ista, int iend, int inum,
              int jsta, int jend, int jnum, float cell, const float* values) {
    const long long cells = static_cast<long long>(inum) * jnum;
    std::vector<uint32_t>& rec = s.ts.odata;
    if (static_cast<long long>(rec.size()) < cells + 7) alloc_checked(s.out, rec, cells + 7, "odata", uint32_t{0});
    // Header of 7 words: x and y of the south-west cell centre, nx, ny, cell size.
    std::memcpy(&rec[0], origin.data(), 16);
    std::memcpy(&rec[4], &inum, 4);
    std::memcpy(&rec[5], &jnum, 4);
    std::memcpy(&rec[6], &cell, 4);
    // Cell k is word 7 + k (1-based): index 6 + k.
    std::fill(rec.begin() + 7, rec.begin() + 7 + cells, uint32_t{0});
    if (iend >= ista) {
        for (int j = jsta; j <= jend; ++j) {
            const long long k = static_cast<long long>(j - 1) * inum + ista;
            std::memcpy(&rec[static_cast<size_t>(6 + k)], values + k, static_cast<size_t>(iend - ista + 1) * 4);
        }
    }
    write_result_file(s, file, rec.data(), static_cast<size_t>(cells + 7) * 4);
}

void binout2d_region(Solver& s, const std::string& file, const RegionState& rs, const float* values) {
    binout2d(s, file, rs.origin, rs.ista, rs.iend, rs.inum, rs.jsta, rs.jend, rs.jnum, rs.dxy[0], values);
}

void fill_level_grid(const RegionState& rs, const float* decide, const float* value, float tide, float* out) {
    std::fill(out + 1, out + 1 + rs.cnum, nodata);
    const float* hz = rs.hz.data();
    for (int j = rs.jsta; j <= rs.jnum; ++j) {
        const int row = (j - 1) * rs.inum;
        if (rs.nl == LongWave::linear) {
            for (int k = row + rs.ista; k <= row + rs.inum; ++k)
                if (is_wet(hz[k], wall)) out[k] = value[k] + tide;
        } else {
            for (int k = row + rs.ista; k <= row + rs.inum; ++k)
                if (is_wet(hz[k] + decide[k], gx)) out[k] = value[k] + tide;
        }
    }
}

std::string snapshot_name(char kind, int region, int seconds) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c%02d_t%06d.bin", kind, region, seconds);
    return buf;
}

// An output is due at region time t when it is on, t has reached its start,
// the nearest whole second is a multiple of its whole-second interval and t
// lies within half a region step of that second. An interval that rounds to
// 0 s is taken as 1 s, the finest the file names tell apart.
bool snapshot_due(const dump_setting& d, float t, float dt) {
    if (d.flag != 1 || !(t >= d.start)) return false;
    const int second = nint(t);
    const int every = std::max(1, nint(d.interval));
    return second % every == 0 && std::fabs(t - static_cast<float>(second)) <= 0.5f * dt;
}

namespace {

// The highest level of the window, at least 0.
float level_peak(const RegionState& rs, const float* z) {
    float peak = 0.0f;
    for (int j = rs.jsta; j <= rs.jnum; ++j) {
        const int row = (j - 1) * rs.inum;
        for (int k = row + rs.ista; k <= row + rs.inum; ++k) peak = std::max(peak, z[k]);
    }
    return peak;
}

}  // namespace

void tsunami_out_snapshot(Solver& s, int step) {
    const Common& c = s.common;
    const dump_setting& dz = c.dump(id_dump2d_z);
    const dump_setting& dmn = c.dump(id_dump2d_mn);
    for (int r = 1; r <= s.ts.na; ++r) {
        RegionState& rs = s.ts.region(r);
        if (c.calctrl == 1 && c.dumpctrl == 1 && rs.calc == CalcState::not_yet) continue;
        const float t = (static_cast<float>(step) * rs.dt) / static_cast<float>(rs.rt);
        // Level 2 (new) over the first half of the region's step cycle, level 1 after it.
        const float* z = rs.z[step % rs.rt <= rs.rt / 2 ? rs.new_level() : 0].data();
        const bool due_z = snapshot_due(dz, t, rs.dt);
        const bool due_mn = snapshot_due(dmn, t, rs.dt);
        if (!due_z && !due_mn) continue;
        if (c.dumpctrl == 1 && level_peak(rs, z) < c.ctrlzth) continue;
        const int second = nint(t);
        if (due_z) {
            const float tide = rs.coordinate == Coordinates::cartesian ? c.tidewl : 0.0f;
            float* grid = work_grid(s, rs);
            fill_level_grid(rs, z, z, tide, grid);
            binout2d_region(s, output_path(s, snapshot_name('Z', r, second)), rs, grid);
        }
        if (due_mn) {
            binout2d_region(s, output_path(s, snapshot_name('M', r, second)), rs, rs.m[rs.new_level()].data());
            binout2d_region(s, output_path(s, snapshot_name('N', r, second)), rs, rs.n[rs.new_level()].data());
        }
    }
}

}  // namespace surge
