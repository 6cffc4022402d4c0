/*
 * Supplies the plane geometry that nesting setup builds on. guarded pushes tiny differences away
 * from zero, so the slopes and ratios formed by line_slope and bilinear_coef stay finite. get_ij
 * and get_origin turn a 1-based cell number into a column, a row and a position. get_org_sw_ne and
 * check_inclusion compare window extents, projecting a latitude-longitude window before the
 * comparison.
 */
#include "nesting/geometry.h"

#include <algorithm>
#include <cmath>

#include "input/mapproject.h"

namespace surge {

// Exactly 0 is not negative, so it becomes +1e-5. For example, -3e-6 becomes -1e-5, 2e-6 becomes
// +1e-5, and 0.5 passes unchanged.
float guarded(float d) {
    if (std::fabs(d) < 1e-5f) return d < 0.0f ? -1e-5f : 1e-5f;
    return d;
}

float diff(float a, float b) { return guarded(b - a); }

Distance dist_inverse(Point a, Point b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    // The floor keeps the inverse finite: two coincident points give d = 1e-5 and an inverse of
    // 1e5.
    const float d = std::max(1e-5f, std::sqrt(dx * dx + dy * dy));
    return {d, 1.0f / d};
}

Slope line_slope(Point a, Point b) {
    const float dx = guarded(b.x - a.x);
    const float dy = guarded(b.y - a.y);
    // Because dx is guarded, an upright edge (dx = 0) gives slope dy / 1e-5, which is large but
    // finite.
    return {dx, dy, dy / dx};
}

// Draws the line through p parallel to the south edge and finds where it meets the west edge (xa,
// fraction t from sw to nw) and the east edge (xb, fraction u from se to ne). s is p's fraction
// from xa to xb. Unit square, p = (0.25, 0.5): t ≈ u ≈ 0.5 and s = 0.25, giving weights 0.375,
// 0.125, 0.125, 0.375.
Weights bilinear_coef(std::ostream& out, Point p, const Quad& q) {
    const float x = p.x, y = p.y;
    const float x1 = q.sw.x, y1 = q.sw.y, x2 = q.se.x, y2 = q.se.y, x3 = q.ne.x, y3 = q.ne.y, x4 = q.nw.x, y4 = q.nw.y;
    const float s12 = guarded(y2 - y1) / guarded(x2 - x1);
    const float s23 = guarded(y3 - y2) / guarded(x3 - x2);
    const float s41 = guarded(y1 - y4) / guarded(x1 - x4);
    float xa, t;
    // An upright west edge has no usable slope, so xa is that edge's x and t is measured in y
    // along it.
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
    // When xa equals xb, no fraction across the cell can be formed, so s = 0 and the weight falls
    // on the west edge's two corners.
    if (xb != xa) {
        s = guarded(x - xa) / guarded(xb - xa);
    } else {
        out << " bilinear_coef:ERROR\n";
        s = 0.0f;
    }
    return {(1.0f - t) * (1.0f - s), (1.0f - u) * s, u * s, t * (1.0f - s)};
}

// Example with inum 10 and first 1: k = 23 gives (3, 3), and k = 20 gives i = 0, which is taken as
// 10, so (10, 2).
CellIJ get_ij(int k, int inum, int first) {
    if (k < first) return {0, 0};
    int i = k % inum;
    if (i == 0) i = inum;
    return {i, (k - i) / inum + first};
}

std::array<double, 2> get_origin(float x0, float y0, float dx, float dy, int i, int j) {
    return {static_cast<double>(x0) + static_cast<double>(static_cast<float>(i - 1) * dx),
            static_cast<double>(y0) + static_cast<double>(static_cast<float>(j - 1) * dy)};
}

// The quotient is truncated. For d1 = 10: d2 = 30 gives 3, 60 gives 3 (6 is a multiple of 3), 20
// gives 2, and 50 gives 1.
int calc_grid_ratio(int, int a, float d1, int p, int b, float d2) {
    if (p == 0 || a != 0 || b != 0) return 1;
    const int q = static_cast<int>(d2 / d1);
    if (q % 3 == 0) return 3;
    if (q % 2 == 0) return 2;
    return 1;
}

// The projected branch orders each axis with min and max, because the two projected corners need
// not keep the order of the lon/lat input.
Extent get_org_sw_ne(std::ostream& out, const Window& w) {
    Extent e;
    if (w.coordinate == Coordinates::cartesian) {
        e.x = {w.x0, w.x0 + static_cast<double>(static_cast<float>(w.iend - w.ista) * w.dx)};
        e.y = {w.y0, w.y0 + static_cast<double>(static_cast<float>(w.jend - w.jsta) * w.dy)};
    } else {
        MapProjection proj;
        proj.initialize(out, 4612, 3100);
        double lon[2] = {w.x0, w.x0 + static_cast<double>(static_cast<float>(w.iend - 1) * w.dx)};
        double lat[2] = {w.y0, w.y0 + static_cast<double>(static_cast<float>(w.jend - 1) * w.dx)};
        double east[2], north[2];
        proj.ll2xy(2, lon, lat, east, north);
        e.x = {std::min(east[0], east[1]), std::max(east[0], east[1])};
        e.y = {std::min(north[0], north[1]), std::max(north[0], north[1])};
    }
    return e;
}

// Only a's four corners are tested, with strict bounds. A corner on b's border counts as outside,
// and a window that encloses b without any corner inside it reports false.
Inclusion check_inclusion(std::ostream& out, const Window& a, const Window& b) {
    Inclusion r{get_org_sw_ne(out, a), get_org_sw_ne(out, b)};
    auto in_b = [&](double x, double y) { return r.b.x[0] < x && x < r.b.x[1] && r.b.y[0] < y && y < r.b.y[1]; };
    r.inside =
        in_b(r.a.x[0], r.a.y[0]) || in_b(r.a.x[1], r.a.y[0]) || in_b(r.a.x[1], r.a.y[1]) || in_b(r.a.x[0], r.a.y[1]);
    return r;
}

}  // namespace surge
