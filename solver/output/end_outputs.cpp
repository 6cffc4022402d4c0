// End-of-run outputs: the extreme-value grids of every region, the four
// coastal CSV files and the land inundation grids of the last region.
#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "output/recording.h"
#include "state/constant.h"
#include "state/solver.h"

namespace surge {

namespace {

// The whole part of a value (fraction dropped) in at least `width`
// characters, zero-padded; never "-0".
std::string whole_part(float v, int width) {
    char buf[64];
    // The value is truncated toward zero and padded to `width` characters, the sign counting in
    // the width: 12.7 at width 4 gives "0012" and -50.9 gives "-050". Adding 0.0 turns the -0.0
    // from truncating -0.4 into +0.0, so it prints "0000".
    std::snprintf(buf, sizeof buf, "%0*.0f", width, std::trunc(static_cast<double>(v)) + 0.0);
    return buf;
}

std::string region_digits(int region, int width) {
    char buf[32];
    // A region number zero-padded, e.g. 3 at width 2 gives "03" and at width 4 gives "0003".
    std::snprintf(buf, sizeof buf, "%0*d", width, region);
    return buf;
}

std::string land_stem(const char* kind, const RegionState& rs, int region) {
    // The whole part of the region's first cell size and the region number, e.g. cell size 10.0 in
    // region 3 gives "Land-InundationDepth-M0010-R0003".
    return std::string("Land-") + kind + "-M" + whole_part(rs.dxy[0], 4) + "-R" + region_digits(region, 4);
}

// Appends the lines of the coastal points of every region, in region order
// and in the order of each region's point list.
template <class Fields>
void point_lines(const Solver& s, std::string& text, Fields fields) {
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& rs = s.ts.region(r);
        for (int p = 1; p <= rs.nep; ++p) {
            // Each line starts with the point's trimmed ID; the callback appends the fields, and
            // trailing blanks are dropped before the newline.
            std::string line = trim(rs.epid[static_cast<size_t>(p - 1)]);
            fields(rs, p, line);
            text += trim_right(line);
            text += '\n';
        }
    }
}

}  // namespace

std::string land_depth_name(const RegionState& rs, int region) {
    return land_stem("InundationDepth", rs, region) + ".bin";
}

std::string land_arrival_stem(const RegionState& rs, int region) { return land_stem("ArrivalTime", rs, region); }

std::string land_threshold_suffix(float thr_cm) { return "_H" + whole_part(thr_cm, 4) + ".bin"; }

void csvout1d_maxarrivaltime(const Solver& s, std::string_view header, const std::string& file,
                             Field RegionState::*values) {
    std::string text = trim(header) + '\n';
    point_lines(s, text, [values](const RegionState& rs, int p, std::string& line) {
        const Field& v = rs.*values;
        // Each point owns a 1-based pair in the field: the maximum at 2p-1 (the slot arrival.cpp
        // passes to keep_maximum) and its time at 2p, printed as the two columns of the header.
        line += ',' + fmt_f(v[static_cast<size_t>(2 * p - 1)], 9, 3);
        line += ',' + fmt_f(v[static_cast<size_t>(2 * p)], 8, 1);
    });
    write_result_file(s, file, text.data(), text.size());
}

void csvout1d_arrivaltime(const Solver& s, const std::string& file, int nq, const std::vector<float>& thr,
                          Field RegionState::*values) {
    std::string text = "SiteID";
    for (int q = 0; q < nq; ++q) {
        const float v = thr[static_cast<size_t>(q)];
        // Positive thresholds get a "+": 50 gives ",+ 50cm", -20 gives ", -20cm" (whole_part
        // supplies the minus) and 0 gives ", 0cm".
        text += v > 0.0f ? ",+ " : ", ";
        text += whole_part(v, 1) + "cm";
    }
    text += '\n';
    point_lines(s, text, [values, nq](const RegionState& rs, int p, std::string& line) {
        const Field& v = rs.*values;
        // The same 1-based layout that first_arrivals fills, nq slots per point: with nq = 3,
        // point 2's second threshold is index 5. A threshold never reached keeps its negative
        // value in the file.
        for (int q = 1; q <= nq; ++q) line += ',' + fmt_f(v[static_cast<size_t>(nq * (p - 1) + q)], 8, 1);
    });
    write_result_file(s, file, text.data(), text.size());
}

void tsunami_out_end(Solver& s) {
    const Common& c = s.common;
    Tsunami& ts = s.ts;
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rs = ts.region(r);
        const std::string rr = region_digits(r, 2);
        if (c.dump(id_dump2d_z).flag == 1) {
            // Only a Cartesian region's levels are shifted by the tide level.
            const float tide = rs.coordinate == Coordinates::cartesian ? c.tidewl : 0.0f;
            float* grid = work_grid(s, rs);
            // The highest level decides whether a cell was wet, for both grids.
            fill_level_grid(rs, rs.zmax.data(), rs.zmax.data(), tide, grid);
            binout2d_region(s, output_path(s, "ZMAX" + rr + ".bin"), rs, grid);
            // The ZMAX grid must be written before this fill reuses the same work grid for ZMIN.
            fill_level_grid(rs, rs.zmax.data(), rs.zmin.data(), tide, grid);
            binout2d_region(s, output_path(s, "ZMIN" + rr + ".bin"), rs, grid);
        }
        if (c.dump(id_dump2d_mn).flag == 1) {
            binout2d_region(s, output_path(s, "MMAX" + rr + ".bin"), rs, rs.mmax.data());
            binout2d_region(s, output_path(s, "MMIN" + rr + ".bin"), rs, rs.mmin.data());
            binout2d_region(s, output_path(s, "NMAX" + rr + ".bin"), rs, rs.nmax.data());
            binout2d_region(s, output_path(s, "NMIN" + rr + ".bin"), rs, rs.nmin.data());
        }
    }
    if (c.dump(id_dumpch).flag == 1)
        csvout1d_maxarrivaltime(s, "SiteID,MaxAbsHeight,MaxArrivalTime", output_path(s, "Coastal-MaxAbsHeight.csv"),
                                &RegionState::maxwlt);
    if (c.dump(id_dumpcrh).flag == 1)
        csvout1d_maxarrivaltime(s, "SiteID,MaxRelativeHeight,MaxArrivalTime",
                                output_path(s, "Coastal-MaxRelativeHeight.csv"), &RegionState::maxrht);
    const arrival_setting& ch = c.arrival(id_arrtch);
    if (ch.flag == 1)
        csvout1d_arrivaltime(s, output_path(s, "Coastal-ArrivalTimeHeight.csv"), ch.nthr, ch.thr, &RegionState::wlarrt);
    const arrival_setting& crh = c.arrival(id_arrtcrh);
    if (crh.flag == 1)
        csvout1d_arrivaltime(s, output_path(s, "Coastal-ArrivalTimeTsunami.csv"), crh.nthr, crh.thr,
                             &RegionState::rharrt);

    // Land grids: the last region only, and only when it is non-linear (a
    // linear region keeps no total depth).
    const int na = ts.na;
    // Guards against an empty region list before region(na) is read.
    if (na < 1 || ts.region(na).nl != LongWave::nonlinear) return;
    const RegionState& rs = ts.region(na);
    if (c.dump(id_dumpli).flag == 1) binout2d_region(s, output_path(s, land_depth_name(rs, na)), rs, rs.maxsd.data());
    const arrival_setting& li = c.arrival(id_arrtli);
    // Returns before the work grid is taken when no land arrival times are wanted.
    if (li.flag != 1) return;
    const std::string stem = land_arrival_stem(rs, na);
    float* grid = work_grid(s, rs);
    const int n3 = li.nthr;
    for (int q = 1; q <= n3; ++q) {
        // Only the cells inside the region's window are copied; binout2d writes 0.0 outside the
        // window anyway.
        for (int j = rs.jsta; j <= rs.jnum; ++j) {
            const int row = (j - 1) * rs.inum;
            for (int k = row + rs.ista; k <= row + rs.inum; ++k)
                grid[k] = rs.sdarrt[static_cast<size_t>(static_cast<long long>(k - 1) * n3 + q)];
        }
        // Each threshold has its own file; tsunami_out_alloc has already refused thresholds whose
        // suffixes would coincide.
        binout2d_region(s, output_path(s, stem + land_threshold_suffix(li.thr[static_cast<size_t>(q - 1)])), rs, grid);
    }
    // The last grid holds the time at which each cell reached its greatest total depth.
    binout2d_region(s, output_path(s, stem + "_HMAX.bin"), rs, rs.maxsdarrt.data());
}

}  // namespace surge
