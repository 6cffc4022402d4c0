// Station time series: the unified series of the 1D station file (Time
// Series BINARY files) and the per-gauge series of the regions' gauge lists.
// Rows are held in memory for the whole run and written after the loop.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "output/recording.h"
#include "state/alloc.h"
#include "state/constant.h"
#include "state/solver.h"

namespace surge {

int station_interval(const Solver& s) { return std::max(1, s.ts.o1dintervalstep); }

bool station_step_due(const Solver& s, int step) {
    return step == 0 || (step % station_interval(s) == 0 && step >= s.ts.o1dstartstep);
}

namespace {

// Row (1-based) of a recording step; 0 when the step lies beyond the rows.
int station_row(const Solver& s, int step) {
    const int row = step / station_interval(s) + 1;
    return row <= s.ts.ntu ? row : 0;
}

bool station_counts(const Common& c, size_t u) { return c.uogi[u] > 0 && c.uogj[u] > 0; }

int station_cell(const Common& c, const RegionState& rs, size_t u) { return (c.uogj[u] - 1) * rs.inum + c.uogi[u]; }

// One Time Series BINARY file: station and row counts, the 32-byte names,
// the row times, the initial depths (D file only), then row by row the
// values of every station.
void write_series(Solver& s, const char* name, const std::vector<float>& values, bool depths) {
    const Common& c = s.common;
    const Tsunami& ts = s.ts;
    const long long S = c.nuog, T = ts.ntu;
    const long long bytes = 8 + 32 * S + 4 * T + (depths ? 8 * S : 0) + 4 * T * S;
    std::vector<unsigned char> rec;
    alloc_checked(s.out, rec, bytes, "odata", static_cast<unsigned char>(' '));
    unsigned char* p = rec.data();
    // Copies the bytes of v (none when it is empty) and moves past them.
    auto put = [&p](const auto& v) {
        const size_t n = v.size() * sizeof(v[0]);
        if (n > 0) std::memcpy(p, v.data(), n);
        p += n;
    };
    put(std::array<int32_t, 2>{c.nuog, ts.ntu});
    for (const std::string& id : c.uogid) {
        std::memcpy(p, id.data(), std::min<size_t>(id.size(), kMaxStationName));
        p += kMaxStationName;
    }
    put(ts.buffer1dt);
    if (depths) put(ts.predepth);
    put(values);
    write_result_file(s, output_path(s, name), rec.data(), rec.size());
}

}  // namespace

void tsunami_binout1b_unify_alloc(Solver& s, int ke) {
    const Common& c = s.common;
    Tsunami& ts = s.ts;
    ts.ntu = ke / station_interval(s) + 1;
    output_line(s.out, "bin station num= " + fmt_i0(c.nuog));
    output_line(s.out, "bin step num   = " + fmt_i0(ts.ntu));
    const long long cells = static_cast<long long>(c.nuog) * ts.ntu;
    alloc_checked(s.out, ts.buffer1dt, ts.ntu, "buffer1dt", nodata);
    alloc_checked(s.out, ts.buffer1dz, cells, "buffer1dz", nodata);
    alloc_checked(s.out, ts.buffer1dd, cells, "buffer1dd", nodata);
    alloc_checked(s.out, ts.buffer1dm, cells, "buffer1dm", nodata);
    alloc_checked(s.out, ts.buffer1dn, cells, "buffer1dn", nodata);
    alloc_checked(s.out, ts.predepth, c.nuog, "predepth", static_cast<double>(nodata));
    for (size_t u = 0; u < static_cast<size_t>(c.nuog); ++u) {
        if (!station_counts(c, u)) continue;
        const RegionState& rs = ts.region(c.uogrn[u]);
        const int k = station_cell(c, rs, u);
        ts.predepth[u] = static_cast<double>(rs.hz[k] + rs.z[0][k]);
    }
}

void tsunami_binout1b_unify(Solver& s, int step) {
    if (!station_step_due(s, step)) return;
    const int row = station_row(s, step);
    if (row == 0) return;
    const Common& c = s.common;
    Tsunami& ts = s.ts;
    const float t = static_cast<float>(step) * ts.dtmin;
    const size_t first = static_cast<size_t>(row - 1) * static_cast<size_t>(c.nuog);
    for (size_t u = 0; u < static_cast<size_t>(c.nuog); ++u) {
        if (!station_counts(c, u)) continue;
        const RegionState& rs = ts.region(c.uogrn[u]);
        const int k = station_cell(c, rs, u);
        const int level = rs.new_level();
        const float z = rs.z[level][k];
        ts.buffer1dt[static_cast<size_t>(row - 1)] = t;
        ts.buffer1dz[first + u] = rs.coordinate == Coordinates::cartesian ? z + c.tidewl : z;
        const double depth =
            rs.nl == LongWave::linear ? static_cast<double>(z + rs.hz[k]) : static_cast<double>(rs.dz[level][k]);
        ts.buffer1dd[first + u] = static_cast<float>(depth - ts.predepth[u]);
        ts.buffer1dm[first + u] = rs.m[level][k];
        ts.buffer1dn[first + u] = rs.n[level][k];
    }
}

void tsunami_binout1b_flush_unify(Solver& s) {
    if (s.common.dump(id_dump1d_z).flag == 1) write_series(s, "Dump1dUni_Z.bin", s.ts.buffer1dz, false);
    if (s.common.dump(id_dump1d_mn).flag == 1) {
        write_series(s, "Dump1dUni_M.bin", s.ts.buffer1dm, false);
        write_series(s, "Dump1dUni_N.bin", s.ts.buffer1dn, false);
    }
}

void tsunami_binout1b_flush_unify_dz(Solver& s) {
    if (s.common.dump(id_dump1d_d).flag == 1) write_series(s, "Dump1dUni_D.bin", s.ts.buffer1dd, true);
}

// ---- Per-gauge series ----------------------------------------------------------
// buffer1d holds, gauge after gauge (numbered on across the regions), ntu
// rows of four values: region time, level (or total depth), x-flux, y-flux.

void tsunami_binout1b_alloc(Solver& s, int ke) {
    Tsunami& ts = s.ts;
    ts.ntu = ke / station_interval(s) + 1;
    long long gauges = 0;
    for (const RegionState& rs : ts.regions) gauges += rs.nog;
    alloc_checked(s.out, ts.buffer1d, 4 * gauges * ts.ntu, "buffer1d", nodata);
}

void tsunami_binout1b(Solver& s, int step) {
    if (!station_step_due(s, step)) return;
    const int row = station_row(s, step);
    if (row == 0) return;
    Tsunami& ts = s.ts;
    size_t gauge = 0;
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rs = ts.region(r);
        const float t = (static_cast<float>(step) * rs.dt) / static_cast<float>(rs.rt);
        const int level = step % rs.rt <= rs.rt / 2 ? rs.new_level() : 0;
        const float tide = rs.coordinate == Coordinates::cartesian ? s.common.tidewl : 0.0f;
        for (int g = 0; g < rs.nog; ++g, ++gauge) {
            const auto& cell = rs.og[static_cast<size_t>(g)];
            const int k = (cell[1] - 1) * rs.inum + cell[0];
            float* v = &ts.buffer1d[4 * (gauge * static_cast<size_t>(ts.ntu) + static_cast<size_t>(row - 1))];
            v[0] = t;
            // A region without total depths (a linear one) has 0 there.
            v[1] = rs.hz[k] > 0.0f ? rs.z[level][k] + tide : (rs.dz[level].empty() ? 0.0f : rs.dz[level][k]);
            v[2] = rs.m[rs.new_level()][k];
            v[3] = rs.n[rs.new_level()][k];
        }
    }
}

std::string gauge_name(int region, int column, int row) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d_%04d_%04d.bin", region, column, row);
    return buf;
}

void tsunami_binout1b_flush(const Solver& s) {
    const Tsunami& ts = s.ts;
    const size_t rows = static_cast<size_t>(ts.ntu);
    size_t gauge = 0;
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rs = ts.region(r);
        for (int g = 0; g < rs.nog; ++g, ++gauge) {
            const auto& cell = rs.og[static_cast<size_t>(g)];
            write_result_file(s, output_path(s, gauge_name(r, cell[0], cell[1])), &ts.buffer1d[4 * gauge * rows],
                              16 * rows);
        }
    }
}

}  // namespace surge
