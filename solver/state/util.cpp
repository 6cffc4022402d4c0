/*
 * Implements the helpers the solver shares: a huge-page hint for large fresh blocks, a millisecond
 * timer whose 32-bit count wraps, console line writers, and geometry routines for nesting. The
 * geometry routines pass differences through guarded, so every divisor has a magnitude of at least
 * 1e-5. Cell numbering follows the region fields: k counts cells row by row. Window extents come
 * from get_org_sw_ne, which check_inclusion then compares corner by corner.
 */
#include "state/util.h"

#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <cstdint>

#include "console/console.h"
#include "input/mapproject.h"

namespace surge {

// Only whole 2 MiB pages inside the block are advised, and blocks under 8 MiB are skipped:
// p=0x100000 with 10 MiB rounds to 0x200000..0xA00000, so 8 MiB is advised.
void advise_huge_pages(void* p, size_t bytes) {
    constexpr uintptr_t huge = 2u << 20;
    if (bytes < 4 * huge) return;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + huge - 1) & ~(huge - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(huge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

namespace {
constexpr int32_t kTickRate = 1000;
constexpr int32_t kLargestCount = INT32_MAX;

// Monotonic milliseconds folded into 0..INT32_MAX by the modulo, so the count wraps to 0 rather
// than going negative.
int32_t clock_count() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    long long ms = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    return static_cast<int32_t>(ms % (static_cast<long long>(kLargestCount) + 1));
}
}  // namespace

void start_timer(int32_t& t) { t = clock_count(); }

// A count below t0 is taken as one wrap, ticks = largest - t0 + now. Two or more wraps cannot be
// told apart from one.
float elapsed_seconds(int32_t t0, int32_t now, int32_t rate, int32_t largest) {
    long long ticks = now >= t0 ? static_cast<long long>(now) - t0 : static_cast<long long>(largest) - t0 + now;
    return static_cast<float>(ticks) / static_cast<float>(rate);
}

void stop_timer(float& seconds, int32_t t0) { seconds = elapsed_seconds(t0, clock_count(), kTickRate, kLargestCount); }

void output_line(std::ostream& out, std::string_view text) { out << trim(text) << '\n'; }

void output_lf(std::ostream& out) { out << '\n'; }

void output_sp_plus_line(std::ostream& out, int n, std::string_view text) {
    out << std::string(static_cast<size_t>(std::max(n, 0)), ' ') << trim(text) << '\n';
}

// A zero difference (either sign) becomes +1e-5, and 3e-6 becomes 1e-5.
float guarded(float d) {
    if (std::fabs(d) < 1e-5f) return d < 0.0f ? -1e-5f : 1e-5f;
    return d;
}

void diff(float a, float b, float& d) { d = guarded(b - a); }

// The distance is floored at 1e-5, so dinv never exceeds 1e5.
void dist_inverse(float x1, float y1, float x2, float y2, float& d, float& dinv) {
    float dx = x2 - x1, dy = y2 - y1;
    d = std::max(1e-5f, std::sqrt(dx * dx + dy * dy));
    dinv = 1.0f / d;
}

void line_slope(float x1, float y1, float x2, float y2, float& dx, float& dy, float& slope) {
    dx = guarded(x2 - x1);
    dy = guarded(y2 - y1);
    slope = dy / dx;
}

void bilinear_coef(std::ostream& out, float x, float y, float x1, float y1, float x2, float y2, float x3, float y3,
                   float x4, float y4, float& w1, float& w2, float& w3, float& w4) {
    // The line through (x, y) parallel to the south edge meets the west edge at fraction t from
    // corner 1 toward 4. It meets the east edge at fraction u from 2 toward 3, and s places x
    // between those two points. Unit square, point (0.25, 0.5): t = u = 0.5, s = 0.25, weights
    // 0.375, 0.125, 0.125, 0.375.
    const float s12 = guarded(y2 - y1) / guarded(x2 - x1);
    const float s23 = guarded(y3 - y2) / guarded(x3 - x2);
    const float s41 = guarded(y1 - y4) / guarded(x1 - x4);
    float xa, t;
    // A vertical west edge has no usable slope, so t is taken from y instead.
    if (x4 != x1) {
        xa = (y - y4 - s12 * x + s41 * x4) / guarded(s41 - s12);
        t = guarded(xa - x1) / -guarded(x1 - x4);
    } else {
        xa = x1;
        t = (y - y1 + s12 * guarded(x1 - x)) / -guarded(y1 - y4);
    }
    float xb, u;
    if (x2 != x3) {
        xb = (y - y2 - s12 * x + s23 * x2) / guarded(s23 - s12);
        u = guarded(xb - x2) / guarded(x3 - x2);
    } else {
        xb = x2;
        u = (y - y2 + s12 * guarded(x2 - x)) / guarded(y3 - y2);
    }
    float s;
    if (xb != xa) {
        s = guarded(x - xa) / guarded(xb - xa);
    } else {
        // With xa equal to xb, s = 0 puts all the weight on the west edge.
        out << " bilinear_coef:ERROR\n";
        s = 0.0f;
    }
    w1 = (1.0f - t) * (1.0f - s);
    w2 = (1.0f - u) * s;
    w3 = u * s;
    w4 = t * (1.0f - s);
}

// With inum=10 and first=1, k=25 gives (5, 3) and k=30 gives (10, 3). A k below first gives (0,
// 0).
void get_ij(int k, int inum, int first, int& i, int& j) {
    if (k < first) {
        i = j = 0;
        return;
    }
    i = k % inum;
    if (i == 0) i = inum;
    j = (k - i) / inum + first;
}

void get_z(LongWave nl, const float* hz, const float* z2, const float* dz2, int k, float& value) {
    value = 0.0f;
    if (nl == LongWave::linear) {
        // Linear regions test the still-water depth against 2.5; non-linear ones test the total
        // depth against 1e-5.
        if (hz[k] > 2.5f) value = z2[k];
    } else {
        if (dz2[k] > 1e-5f) value = z2[k];
    }
}

void get_origin(float x0, float y0, float dx, float dy, int i, int j, double xy[2]) {
    xy[0] = static_cast<double>(x0) + static_cast<double>(static_cast<float>(i - 1) * dx);
    xy[1] = static_cast<double>(y0) + static_cast<double>(static_cast<float>(j - 1) * dy);
}

// The first argument is not read. q is truncated: d2/d1 = 9 or 6 gives 3, 4 gives 2, and 5 gives
// 1.
void calc_grid_ratio(int, int a, float d1, int p, int b, float d2, int& ratio) {
    ratio = 1;
    if (p != 0 && a == 0 && b == 0) {
        int q = static_cast<int>(d2 / d1);
        if (q % 3 == 0)
            ratio = 3;
        else if (q % 2 == 0)
            ratio = 2;
        else
            ratio = 1;
    }
}

void get_org_sw_ne(std::ostream& out, double x0, double y0, Coordinates coordinate, float dx, float dy, int ista,
                   int iend, int jsta, int jend, double xr[2], double yr[2]) {
    if (coordinate == Coordinates::cartesian) {
        xr[0] = x0;
        xr[1] = x0 + static_cast<double>(static_cast<float>(iend - ista) * dx);
        yr[0] = y0;
        yr[1] = y0 + static_cast<double>(static_cast<float>(jend - jsta) * dy);
    } else {
        MapProjection proj;
        proj.initialize(out, 4612, 3100);
        // Both corners are projected, and the minimum and maximum are taken so the extents come
        // out ordered.
        double lon[2] = {x0, x0 + static_cast<double>(static_cast<float>(iend - 1) * dx)};
        double lat[2] = {y0, y0 + static_cast<double>(static_cast<float>(jend - 1) * dx)};
        double e[2], n[2];
        proj.ll2xy(2, lon, lat, e, n);
        xr[0] = std::min(e[0], e[1]);
        xr[1] = std::max(e[0], e[1]);
        yr[0] = std::min(n[0], n[1]);
        yr[1] = std::max(n[0], n[1]);
    }
}

// Both windows' extents are also returned to the caller. A corner on B's border does not count,
// and A enclosing B with no corner inside gives false.
void check_inclusion(std::ostream& out, const Window& a, const Window& b, double xa[2], double ya[2], double xb[2],
                     double yb[2], bool& inside) {
    get_org_sw_ne(out, a.x0, a.y0, a.coordinate, a.dx, a.dy, a.ista, a.iend, a.jsta, a.jend, xa, ya);
    get_org_sw_ne(out, b.x0, b.y0, b.coordinate, b.dx, b.dy, b.ista, b.iend, b.jsta, b.jend, xb, yb);
    auto in_b = [&](double x, double y) { return xb[0] < x && x < xb[1] && yb[0] < y && y < yb[1]; };
    inside = in_b(xa[0], ya[0]) || in_b(xa[1], ya[0]) || in_b(xa[1], ya[1]) || in_b(xa[0], ya[1]);
}

}  // namespace surge
