// Kajiura filter of the initial heights: transfer of a cosine against the
// quadrature and the continuous 1/cosh(kh), unchanged shallow and dry cells,
// edges with and without a parent, the per-cell formula, and threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>

#include "Region.h"
#include "sg_test_util.h"

namespace {

using sgtest::captured;
using sourcegen::InstantVal2d;
using sourcegen::PARAM_REGION;
using sourcegen::Region;
using sourcegen::RType;

struct Geometry {
    int nx, ny;
    double x0, y0;
    float cell;
    int coordType = 0;
    std::size_t cells() const { return static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny); }
    double x(int i) const { return x0 + static_cast<double>(static_cast<float>(i) * cell); }
    double y(int j) const { return y0 + static_cast<double>(static_cast<float>(j) * cell); }
    std::size_t k(int i, int j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(ny) + static_cast<std::size_t>(j);
    }
};

// A field sampled at the cell centres, cell (i, j) at i*ny + j.
InstantVal2d sampled(const Geometry& g, const std::function<double(double, double)>& f) {
    InstantVal2d v(g.cells());
    for (int i = 0; i < g.nx; ++i)
        for (int j = 0; j < g.ny; ++j) v[g.k(i, j)] = static_cast<float>(f(g.x(i), g.y(j)));
    return v;
}

struct Parent {
    Geometry g;
    std::vector<InstantVal2d> vrt, hrz;
};

// Filters the windows over the topography, nested in `parent` when given;
// returns the filtered windows.
std::vector<InstantVal2d> filtered(const Geometry& g, std::vector<InstantVal2d> windows, const std::vector<float>& topo,
                                   const Parent* parent = nullptr) {
    Region r(RType::IWH, PARAM_REGION{2, "R02", parent ? 1 : 0, g.coordType, ""});
    r.Set2dStruct(g.nx, g.ny, g.x0, g.y0, g.cell);
    r.windows = std::move(windows);
    const std::vector<InstantVal2d> none;
    const sgtest::Outcome o = captured([&] {
        return parent ? r.KajiuraFilterNesting(topo, 1, parent->g.nx, parent->g.ny, parent->g.x0, parent->g.y0,
                                               parent->g.cell, parent->vrt, parent->hrz)
                      : r.KajiuraFilterNesting(topo, 0, 1, 1, 0.0, 0.0, 100.0f, none, none);
    });
    EXPECT_TRUE(o.ok) << o.err;
    EXPECT_EQ(o.out, "");
    return r.windows;
}

// Land (5 m up) everywhere but the listed cells, which get the depth h.
std::vector<float> dry_but(const Geometry& g, const std::vector<std::pair<int, int>>& wet, float h) {
    std::vector<float> t(g.cells(), 5.0f);
    for (const auto& [i, j] : wet) t[g.k(i, j)] = -h;
    return t;
}

// Amplitude ratio of cos(kx) at the crest, for kh = 0 .. 4: the filter's own
// quadrature and the continuous transfer function 1/cosh(kh).
constexpr double kKh[] = {0, 0.25, 0.5, 1, 1.5, 2, 3, 4};
constexpr double kQuadrature[] = {1.02292, 0.98879, 0.89710, 0.64471, 0.42577, 0.26632, 0.10011, 0.03683};
constexpr double kSech[] = {1, 0.96954, 0.88682, 0.64805, 0.42510, 0.26580, 0.09933, 0.03662};
constexpr float kDepth = 400.0f;

TEST(Kajiura, CosineFollowsQuadratureAndTransferFunction) {
    struct Case {
        float cell;  // 100 m puts every sample on a cell centre; 37 m interpolates
        bool alongY;
    };
    for (const Case c : {Case{100.0f, false}, Case{100.0f, true}, Case{37.0f, false}, Case{37.0f, true}}) {
        // The disc of radius 5h = 2000 m fits with room; the crest is on the centre cell, at 0.
        const int half = static_cast<int>(std::ceil(2000.0f / c.cell)) + 2;
        const Geometry g{2 * half + 1, 2 * half + 1, -half * static_cast<double>(c.cell),
                         -half * static_cast<double>(c.cell), c.cell};
        std::vector<InstantVal2d> windows;
        for (double kh : kKh)
            windows.push_back(
                sampled(g, [&](double x, double y) { return std::cos(kh / kDepth * (c.alongY ? y : x)); }));
        const auto out = filtered(g, windows, dry_but(g, {{half, half}}, kDepth));
        for (std::size_t w = 0; w < std::size(kKh); ++w) {
            const double ratio = out[w][g.k(half, half)];
            EXPECT_NEAR(ratio, kQuadrature[w], 1e-3) << c.cell << " " << c.alongY << " kh " << kKh[w];
            EXPECT_NEAR(ratio, kSech[w], 0.025) << c.cell << " " << c.alongY << " kh " << kKh[w];
        }
    }
}

TEST(Kajiura, LatitudeLongitudeTakesOffsetsInDegreesPerAxis) {
    // 0.0004 degree cells at 35 N: 44.5 m north-south, 36.5 m east-west.
    constexpr double R = 6371000.0, rad = M_PI / 180.0;
    const int half = 60;
    const float cell = 0.0004f;
    const Geometry g{2 * half + 1, 2 * half + 1, 140.0 - half * 0.0004, 35.0 - half * 0.0004, cell, 1};
    const double lon0 = g.x(half), lat0 = g.y(half);
    for (const bool alongY : {false, true}) {
        std::vector<InstantVal2d> windows;
        for (double kh : kKh)
            windows.push_back(sampled(g, [&](double lon, double lat) {
                const double east = R * std::cos(lat0 * rad) * (lon - lon0) * rad, north = R * (lat - lat0) * rad;
                return std::cos(kh / kDepth * (alongY ? north : east));
            }));
        const auto out = filtered(g, windows, dry_but(g, {{half, half}}, kDepth));
        for (std::size_t w = 0; w < std::size(kKh); ++w)
            EXPECT_NEAR(out[w][g.k(half, half)], kQuadrature[w], 1e-3) << alongY << " kh " << kKh[w];
    }
}

TEST(Kajiura, ShallowAndDryCellsKeepTheirValue) {
    const Geometry g{21, 21, 0.0, 0.0, 100.0f};
    std::vector<float> topo(g.cells(), -10.0f);
    struct Case {
        int i, j;
        float topography;
        float expect;  // from a field of 1: the quadrature of a uniform field
    };
    const Case cases[] = {
        {5, 5, -10.0f, 1.0f}, {6, 5, -5.0f, 1.0f},      {7, 5, 0.0f, 1.0f},
        {8, 5, 3.0f, 1.0f},   {9, 5, -10.5f, 1.02292f}, {10, 10, -12.0f, 1.02292f},
    };
    for (const Case& c : cases) topo[g.k(c.i, c.j)] = c.topography;
    const InstantVal2d ones(g.cells(), 1.0f), zeros(g.cells(), 0.0f);
    const auto out = filtered(g, {ones, zeros}, topo);
    for (const Case& c : cases) EXPECT_NEAR(out[0][g.k(c.i, c.j)], c.expect, 1e-5) << c.topography;
    std::size_t changed = 0;
    for (std::size_t k = 0; k < g.cells(); ++k) changed += out[0][k] != 1.0f;
    EXPECT_EQ(changed, 2u);
    EXPECT_EQ(out[1], zeros);
    EXPECT_TRUE(filtered(g, {}, topo).empty());
}

TEST(Kajiura, TopLevelRegionTakesZeroOutside) {
    // h = 400 m: the disc reaches 20 cells of 100 m.
    const Geometry g{45, 45, 0.0, 0.0, 100.0f};
    const auto out = filtered(g, {InstantVal2d(g.cells(), 2.0f)}, std::vector<float>(g.cells(), -kDepth));
    const double interior = out[0][g.k(22, 22)];
    EXPECT_NEAR(interior, 2.0 * 1.02292, 2e-5);
    // Half the disc, and a quarter, lies outside at an edge and a corner.
    EXPECT_GT(out[0][g.k(0, 22)], 0.45 * interior);
    EXPECT_LT(out[0][g.k(0, 22)], 0.6 * interior);
    EXPECT_GT(out[0][g.k(0, 0)], 0.2 * interior);
    EXPECT_LT(out[0][g.k(0, 0)], 0.35 * interior);
}

// A parent of 100 m cells over 8 km and a child of 20 m cells inside it.
const Geometry kParent{81, 81, 0.0, 0.0, 100.0f};

double linear_field(double x, double y) { return 1.0 + 2e-4 * (x - 3000.0) + 1e-4 * (y - 3000.0); }

TEST(Kajiura, ChildOverParentLosesNothingAtItsEdge) {
    // h = 100 m: the disc reaches 500 m, beyond the child's edges but within the parent.
    const Geometry child{51, 51, 3000.0, 3000.0, 20.0f};
    const InstantVal2d f = sampled(kParent, linear_field);
    const InstantVal2d threeQuarters = sampled(kParent, [](double x, double y) { return 0.75 * linear_field(x, y); });
    const InstantVal2d quarter = sampled(kParent, [](double x, double y) { return 0.25 * linear_field(x, y); });
    const Parent parents[] = {{kParent, {f}, {}}, {kParent, {threeQuarters}, {quarter}}};
    const std::vector<float> topo(child.cells(), -100.0f);
    for (const Parent& parent : parents) {
        const auto out = filtered(child, {sampled(child, linear_field)}, topo, &parent);
        // A linear field is reproduced times the quadrature of a uniform one, on every cell.
        for (int i = 0; i < child.nx; ++i)
            for (int j = 0; j < child.ny; ++j)
                ASSERT_NEAR(out[0][child.k(i, j)], 1.02292 * linear_field(child.x(i), child.y(j)), 3e-5)
                    << parent.hrz.size() << " " << i << " " << j;
    }
    // Without the parent the corner loses about three quarters of its disc.
    const auto alone = filtered(child, {sampled(child, linear_field)}, topo);
    EXPECT_LT(alone[0][child.k(0, 0)], 0.4 * 1.02292 * linear_field(child.x(0), child.y(0)));
}

TEST(Kajiura, ParentSamplesOutsideTheParentCountZero) {
    // The child shares the parent's south-west corner: its corner cell's disc
    // reaches past both grids.
    const Geometry child{51, 51, 0.0, 0.0, 20.0f};
    const Parent parent{kParent, {InstantVal2d(kParent.cells(), 1.0f)}, {}};
    const std::vector<float> topo(child.cells(), -100.0f);
    const auto nested = filtered(child, {InstantVal2d(child.cells(), 1.0f)}, topo, &parent);
    const auto alone = filtered(child, {InstantVal2d(child.cells(), 1.0f)}, topo);
    EXPECT_NEAR(nested[0][child.k(0, 0)], alone[0][child.k(0, 0)], 1e-6);
    EXPECT_LT(nested[0][child.k(0, 0)], 0.4f);
    // The north-east corner lies inside the parent and keeps its whole disc.
    EXPECT_NEAR(nested[0][child.k(50, 50)], 1.02292, 1e-5);
}

// Varying depths and a rough field.
std::vector<float> varied_depth(const Geometry& g, float deepest) {
    std::vector<float> t(g.cells());
    for (int i = 0; i < g.nx; ++i)
        for (int j = 0; j < g.ny; ++j)
            t[g.k(i, j)] = -(11.0f + (deepest - 11.0f) * static_cast<float>(0.5 + 0.5 * std::sin(0.7 * i + 1.3 * j)));
    return t;
}

double rough(double x, double y) {
    return std::sin(0.013 * x) * std::cos(0.021 * y) + 0.3 * std::sin(0.11 * x + 0.05 * y);
}

TEST(Kajiura, EqualsThePerCellQuadrature) {
    const Geometry g{30, 24, 500.0, 700.0, 10.0f};
    const InstantVal2d field = sampled(g, rough);
    const std::vector<float> topo = varied_depth(g, 80.0f);
    const auto out = filtered(g, {field}, topo);
    // The filter's evaluation: for each cell, samples every quarter depth
    // over a disc of five depths, Kajiura's kernel for that depth.
    auto value = [&](double xs, double ys) {
        const double u = (xs - g.x0) / g.cell, v = (ys - g.y0) / g.cell;
        const double i0 = std::floor(u), j0 = std::floor(v);
        if (i0 < 0 || i0 + 1 >= g.nx || j0 < 0 || j0 + 1 >= g.ny) return 0.0;
        const double fx = u - i0, fy = v - j0;
        auto W = [&](double i, double j) {
            return static_cast<double>(field[g.k(static_cast<int>(i), static_cast<int>(j))]);
        };
        return (1 - fx) * ((1 - fy) * W(i0, j0) + fy * W(i0, j0 + 1)) + fx * (1 - fy) * W(i0 + 1, j0) +
               fx * fy * W(i0 + 1, j0 + 1);
    };
    for (int i = 0; i < g.nx; ++i)
        for (int j = 0; j < g.ny; ++j) {
            const double h = -topo[g.k(i, j)], s = 0.25 * h;
            double sum = 0.0;
            for (int di = -20; di <= 20; ++di)
                for (int dj = -20; dj <= 20; ++dj) {
                    if (di * di + dj * dj > 400) continue;
                    const double rho2 = (di * di + dj * dj) * s * s;
                    double S = 0.0;
                    for (int n = 0; n <= 10; ++n) {
                        const double c = (n % 2 ? -1.0 : 1.0) * (2 * n + 1);
                        S += c / std::pow(c * c * h * h + rho2, 1.5);
                    }
                    sum += value(g.x(i) + di * s, g.y(j) + dj * s) * s * s * S;
                }
            ASSERT_NEAR(out[0][g.k(i, j)], h * sum / M_PI, 2e-6) << i << " " << j;
        }
}

TEST(Kajiura, ThreadsGiveTheSameBits) {
    const Geometry child{120, 90, 1000.0, 1500.0, 25.0f};
    const Parent parent{kParent,
                        {sampled(kParent, rough), sampled(kParent, linear_field)},
                        {sampled(kParent, linear_field), sampled(kParent, rough)}};
    const std::vector<InstantVal2d> windows = {sampled(child, rough), sampled(child, linear_field)};
    const std::vector<float> topo = varied_depth(child, 300.0f);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const auto serial = filtered(child, windows, topo, &parent);
    omp_set_num_threads(4);
    const auto parallel = filtered(child, windows, topo, &parent);
    omp_set_num_threads(threads);
    ASSERT_EQ(serial.size(), 2u);
    EXPECT_NE(serial[0], windows[0]);
    for (std::size_t w = 0; w < serial.size(); ++w)
        for (std::size_t k = 0; k < child.cells(); ++k)
            ASSERT_EQ(std::memcmp(&serial[w][k], &parallel[w][k], sizeof(float)), 0) << w << " " << k;
}

}  // namespace
