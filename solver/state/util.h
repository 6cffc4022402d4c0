// Small procedures the solver shares: timers, console lines, checked
// allocation, wet/dry helpers and geometry helpers for nesting.
#pragma once

#include <cmath>
#include <cstdint>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/error.h"
#include "rules/wet_dry.h"
#include "state/region_kind.h"

namespace surge {

// ---- Timers (32-bit tick counts of a millisecond clock) -------------------
void start_timer(int32_t& t);
void stop_timer(float& seconds, int32_t t0);
// The elapsed seconds between two counts of a clock with the given rate and
// largest count, allowing one wrap of the counter.
float elapsed_seconds(int32_t t0, int32_t now, int32_t rate, int32_t largest);

// ---- Console lines ----------------------------------------------------------
void output_line(std::ostream& out, std::string_view text);
void output_lf(std::ostream& out);
void output_sp_plus_line(std::ostream& out, int n, std::string_view text);

// ---- Checked allocation -------------------------------------------------------
// Asks the kernel to back a large block, not yet touched, with huge pages
// (fewer page faults and TLB misses on grids of millions of cells).
void advise_huge_pages(void* p, size_t bytes);

// Gives v exactly n elements set to `fill`, replacing what it held. A request
// the system refuses (or whose byte count overflows) ends the run through
// check_allocation with the label.
template <class T>
void alloc_checked(std::ostream& out, std::vector<T>& v, long long n, std::string_view label, T fill = T{}) {
    int status = 0;
    try {
        if (n < 0) n = 0;
        if (static_cast<unsigned long long>(n) > v.max_size()) throw std::length_error("size");
        std::vector<T>().swap(v);
        v.reserve(static_cast<size_t>(n));
        advise_huge_pages(v.data(), static_cast<size_t>(n) * sizeof(T));
        v.assign(static_cast<size_t>(n), fill);
    } catch (const std::bad_alloc&) {
        status = 1;
    } catch (const std::length_error&) {
        status = 1;
    }
    check_allocation(out, status, label);
}

// Nearest integer of a single-precision value, halves away from zero.
inline int nint(float v) { return static_cast<int>(std::lround(v)); }

// ---- Geometry helpers ---------------------------------------------------------
// Differences below 1e-5 in magnitude become -1e-5 (negative) or +1e-5.
float guarded(float d);
void diff(float a, float b, float& d);
void dist_inverse(float x1, float y1, float x2, float y2, float& d, float& dinv);
void line_slope(float x1, float y1, float x2, float y2, float& dx, float& dy, float& slope);
// Weights of (x, y) in the quadrilateral of corners SW, SE, NE, NW.
void bilinear_coef(std::ostream& out, float x, float y, float x1, float y1, float x2, float y2, float x3, float y3,
                   float x4, float y4, float& w1, float& w2, float& w3, float& w4);
// Column and row of cell k of a region whose rows hold inum cells.
void get_ij(int k, int inum, int first, int& i, int& j);
// New level of cell k when wet, else 0 (two-level arrays given by level 2).
void get_z(LongWave nl, const float* hz, const float* z2, const float* dz2, int k, float& value);
void get_origin(float x0, float y0, float dx, float dy, int i, int j, double xy[2]);
void calc_grid_ratio(int ignored, int a, float d1, int p, int b, float d2, int& ratio);
// Extents of a window (Cartesian: metres; latitude-longitude: degrees projected to UTM 54).
void get_org_sw_ne(std::ostream& out, double x0, double y0, Coordinates coordinate, float dx, float dy, int ista,
                   int iend, int jsta, int jend, double xr[2], double yr[2]);

struct Window {
    double x0, y0;
    Coordinates coordinate;
    float dx, dy;
    int ista, iend, jsta, jend;
};
// True when a corner of window A lies strictly inside window B.
void check_inclusion(std::ostream& out, const Window& a, const Window& b, double xa[2], double ya[2], double xb[2],
                     double yb[2], bool& inside);

}  // namespace surge
