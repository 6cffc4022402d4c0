// Okada half-space routines against published check values, superposition
// of point sources and the analytic limits of the solution.
#include "DC3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace {

using sourcegen::DC3D;
using sourcegen::DC3D0;
using sourcegen::Displacement;
using sourcegen::FiniteFault;
using sourcegen::PointSource;
using sourcegen::Station;

constexpr float kEqualLame = 2.0f / 3.0f;  // lambda = mu

struct Result {
    float u[3];
    float deriv[9];
    int iret;
};

// The routines' results in the tests' form: displacement, derivatives, code.
Result result_of(const Displacement& d) {
    return {{d.UX, d.UY, d.UZ}, {d.UXX, d.UYX, d.UZX, d.UXY, d.UYY, d.UZY, d.UXZ, d.UYZ, d.UZZ}, d.IRET};
}

Result fault(float alpha, const Station& at, const FiniteFault& f) { return result_of(DC3D(alpha, at, f)); }

Result point(float alpha, const Station& at, const PointSource& p) { return result_of(DC3D0(alpha, at, p)); }

void expect_derivatives_zero(const Result& r) {
    for (float v : r.deriv) EXPECT_EQ(v, 0.0f);
}

void expect_all_zero(const Result& r) {
    for (float v : r.u) EXPECT_EQ(v, 0.0f);
    expect_derivatives_zero(r);
}

double norm(const Result& r) {
    return std::sqrt(double(r.u[0]) * r.u[0] + double(r.u[1]) * r.u[1] + double(r.u[2]) * r.u[2]);
}

// Okada (1985), Table 2: lambda = mu, unit dislocation, L = 3, W = 2, the
// reference corner at depth 4; values to four significant figures.
struct CheckValue {
    const char* name;
    float dip, x, y;
    int kind;  // 0 strike-slip, 1 dip-slip, 2 tensile
    double ux, uy, uz;
};
void PrintTo(const CheckValue& c, std::ostream* os) { *os << c.name; }

class Okada1985 : public ::testing::TestWithParam<CheckValue> {};

// Agreement to the printed figures: half a unit of the fourth significant digit.
void expect_four_figures(float actual, double expected) {
    if (expected == 0.0) {
        EXPECT_NEAR(actual, 0.0, 1e-9);
        return;
    }
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 3);
    EXPECT_NEAR(actual, expected, 0.5 * unit);
}

TEST_P(Okada1985, SurfaceDisplacement) {
    const CheckValue& c = GetParam();
    Result r = fault(kEqualLame, {c.x, c.y, 0.0f},
                     {4.0f, c.dip, 0.0f, 3.0f, 0.0f, 2.0f, float(c.kind == 0), float(c.kind == 1), float(c.kind == 2)});
    EXPECT_EQ(r.iret, 0);
    expect_four_figures(r.u[0], c.ux);
    expect_four_figures(r.u[1], c.uy);
    expect_four_figures(r.u[2], c.uz);
    expect_derivatives_zero(r);
}

INSTANTIATE_TEST_SUITE_P(CheckValues, Okada1985,
                         ::testing::Values(CheckValue{"dip70_strike", 70, 2, 3, 0, -8.689e-3, -4.298e-3, -2.747e-3},
                                           CheckValue{"dip70_dip", 70, 2, 3, 1, -4.682e-3, -3.527e-2, -3.564e-2},
                                           CheckValue{"dip70_tensile", 70, 2, 3, 2, -2.660e-4, +1.056e-2, +3.214e-3},
                                           CheckValue{"dip90_strike", 90, 0, 0, 0, 0.0, +5.253e-3, 0.0},
                                           CheckValue{"dip90_dip", 90, 0, 0, 1, 0.0, 0.0, 0.0},
                                           CheckValue{"dip90_tensile", 90, 0, 0, 2, +1.223e-2, 0.0, -1.606e-2}),
                         [](const auto& p) { return std::string(p.param.name); });

// A fine midpoint sum of point sources over the fault plane must reproduce the
// finite fault at stations a few fault sizes away (linear superposition).
struct SumCase {
    const char* name;
    float alpha, dip;
    int kind;
};
void PrintTo(const SumCase& c, std::ostream* os) { *os << c.name; }

class PointSourceSum : public ::testing::TestWithParam<SumCase> {};

TEST_P(PointSourceSum, MatchesFiniteFault) {
    const SumCase& c = GetParam();
    const double L = 10.0, W = 6.0, depth = 5.0;  // reference point on the upper edge
    const int n = 120;
    const double dip = c.dip * 3.14159265358979323846 / 180.0;
    const double sd = std::sin(dip), cd = std::cos(dip);
    const float potency = static_cast<float>(L * W / (n * n));
    const float disl[3] = {c.kind == 0 ? 1.0f : 0.0f, c.kind == 1 ? 1.0f : 0.0f, c.kind == 2 ? 1.0f : 0.0f};

    const float stations[][2] = {{-15, 12}, {25, -20}, {5, 30}, {30, 3}, {-20, -25}};
    for (const auto& s : stations) {
        // The plane reaches L along the strike and W down the dip (AW1 = -W).
        Result finite = fault(c.alpha, {s[0], s[1], 0.0f},
                              {static_cast<float>(depth), c.dip, 0.0f, static_cast<float>(L), static_cast<float>(-W),
                               0.0f, disl[0], disl[1], disl[2]});
        ASSERT_EQ(finite.iret, 0);
        double sum[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const double xi = (i + 0.5) * L / n, down = (j + 0.5) * W / n;
                // Down the dip the plane moves towards -Y and deeper.
                Result p = point(
                    c.alpha, {float(s[0] - xi), float(s[1] + down * cd), 0.0f},
                    {float(depth + down * sd), c.dip, potency * disl[0], potency * disl[1], potency * disl[2], 0.0f});
                ASSERT_EQ(p.iret, 0);
                for (int k = 0; k < 3; ++k) sum[k] += p.u[k];
            }
        }
        const double scale = norm(finite);
        ASSERT_GT(scale, 1e-6);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(sum[k], finite.u[k], 1e-3 * scale) << "station " << s[0] << "," << s[1] << " component " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PointSourceSum,
    ::testing::Values(SumCase{"dip30_strike", kEqualLame, 30, 0}, SumCase{"dip30_dip", kEqualLame, 30, 1},
                      SumCase{"dip30_tensile", kEqualLame, 30, 2}, SumCase{"dip90_strike", kEqualLame, 90, 0},
                      SumCase{"dip90_dip", kEqualLame, 90, 1}, SumCase{"dip90_tensile", kEqualLame, 90, 2},
                      SumCase{"dip75_dip_poisson_other", 0.55f, 75, 1},
                      SumCase{"dip10_strike_poisson_other", 0.8f, 10, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// An isotropic source of moment M is three orthogonal tensile cracks of
// potency M / (3 lambda + 2 mu) each; the inflation potency is M / mu.
TEST(DC3D0, InflationIsThreeOrthogonalTensileCracks) {
    const float depth = 3.0f;
    const float stations[][2] = {{0.5f, 0.0f}, {2.0f, -1.0f}, {-4.0f, 3.0f}, {0.0f, 7.0f}};
    for (const auto& s : stations) {
        // lambda = mu: M / mu = 5 for unit crack potencies.
        Result inflate = point(kEqualLame, {s[0], s[1], 0.0f}, {depth, 45.0f, 0.0f, 0.0f, 0.0f, 5.0f});
        Result horizontal = point(kEqualLame, {s[0], s[1], 0.0f}, {depth, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f});
        Result normal_y = point(kEqualLame, {s[0], s[1], 0.0f}, {depth, 90.0f, 0.0f, 0.0f, 1.0f, 0.0f});
        // Normal along X: the same crack with X and Y exchanged (a strike 90 degrees on).
        Result normal_x = point(kEqualLame, {s[1], -s[0], 0.0f}, {depth, 90.0f, 0.0f, 0.0f, 1.0f, 0.0f});
        const double ux = double(horizontal.u[0]) + normal_y.u[0] - normal_x.u[1];
        const double uy = double(horizontal.u[1]) + normal_y.u[1] + normal_x.u[0];
        const double uz = double(horizontal.u[2]) + normal_y.u[2] + normal_x.u[2];
        const double scale = norm(inflate);
        EXPECT_NEAR(inflate.u[0], ux, 1e-5 * scale);
        EXPECT_NEAR(inflate.u[1], uy, 1e-5 * scale);
        EXPECT_NEAR(inflate.u[2], uz, 1e-5 * scale);
        EXPECT_GT(inflate.u[2], 0.0f);  // inflation lifts the surface
        // Radial displacement: u_r / u_z = r / d (Mogi's shape).
        const double r = std::hypot(s[0], s[1]);
        EXPECT_NEAR(std::hypot(inflate.u[0], inflate.u[1]) / inflate.u[2], r / depth, 1e-5 * (1 + r / depth));
    }
}

// Far from the source the surface displacement falls off as 1/r^2.
TEST(DC3D, FarFieldDecaysAsInverseSquare) {
    const float directions[][2] = {{1, 0}, {0.6f, 0.8f}, {-0.8f, 0.6f}, {0, -1}};
    for (int kind = 0; kind < 3; ++kind) {
        for (const auto& dir : directions) {
            auto at = [&](float r) {
                return fault(
                    kEqualLame, {5 + r * dir[0], r * dir[1], 0.0f},
                    {4.0f, 40.0f, 0.0f, 10.0f, -5.0f, 0.0f, float(kind == 0), float(kind == 1), float(kind == 2)});
            };
            const double near = norm(at(2000.0f)), far = norm(at(4000.0f));
            ASSERT_GT(near, 0.0);
            EXPECT_NEAR(far / near, 0.25, 0.25 * 1e-2) << "kind " << kind;
        }
    }
}

// The cos(dip) = 0 branch of a vertical fault is the limit of dipping ones.
TEST(DC3D, VerticalFaultIsTheLimitOfSteepOnes) {
    const float stations[][2] = {{-3, 2}, {4, -5}, {12, 1}, {5, 0.5f}};
    for (int kind = 0; kind < 3; ++kind) {
        for (const auto& s : stations) {
            Result v =
                fault(kEqualLame, {s[0], s[1], 0.0f},
                      {2.0f, 90.0f, 0.0f, 8.0f, -6.0f, 0.0f, float(kind == 0), float(kind == 1), float(kind == 2)});
            Result steep =
                fault(kEqualLame, {s[0], s[1], 0.0f},
                      {2.0f, 89.99f, 0.0f, 8.0f, -6.0f, 0.0f, float(kind == 0), float(kind == 1), float(kind == 2)});
            ASSERT_EQ(v.iret, 0);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.u[k], steep.u[k], 1e-3 * norm(v) + 1e-7) << "kind " << kind;
        }
    }
}

// The special cases: positive Z, singular points, the EPS snapping, and the
// strike extension of a surface-breaking edge, which stays finite.
struct SpecialCase {
    const char* name;
    float x, y, z, depth;
    int iret;
};
void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

class DC3DSpecial : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(DC3DSpecial, ReturnCodeAndOutputs) {
    const SpecialCase& c = GetParam();
    // A fault 10 long and 5 wide, dip 60, reaching up to its reference edge.
    Result r = fault(kEqualLame, {c.x, c.y, c.z}, {c.depth, 60.0f, 0.0f, 10.0f, -5.0f, 0.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(r.iret, c.iret);
    expect_derivatives_zero(r);
    if (c.iret != 0) {
        expect_all_zero(r);
    } else {
        for (float v : r.u) EXPECT_TRUE(std::isfinite(v));
        EXPECT_GT(norm(r), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DC3DSpecial,
                         ::testing::Values(SpecialCase{"positive_z", 3, 4, 0.1f, 2, 2},
                                           SpecialCase{"positive_z_on_edge", 5, 0, 0.1f, 0, 2},
                                           SpecialCase{"upper_edge_of_surface_fault", 5, 0, 0, 0, 1},
                                           SpecialCase{"corner_of_surface_fault", 0, 0, 0, 0, 1},
                                           SpecialCase{"far_corner_of_surface_fault", 10, 0, 0, 0, 1},
                                           SpecialCase{"within_eps_of_edge", 5, 5e-7f, 0, 0, 1},
                                           SpecialCase{"within_eps_beyond_corner", -5e-7f, 0, 0, 0, 1},
                                           // The float just above 10 is 9.5e-7 past the far corner.
                                           SpecialCase{"within_eps_beyond_far_corner", 10.000001f, 0, 0, 0, 1},
                                           SpecialCase{"just_off_edge", 5, 2e-6f, 0, 0, 0},
                                           SpecialCase{"strike_extension_behind", -3, 0, 0, 0, 0},
                                           SpecialCase{"strike_extension_ahead", 14, 0, 0, 0, 0},
                                           SpecialCase{"above_dipping_surface_fault", 5, -1, 0, 0, 0},
                                           SpecialCase{"buried_fault_above_edge", 5, 0, 0, 2, 0},
                                           SpecialCase{"inside_medium", 3, 4, -1, 2, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// On the extension of an edge (R + XI or R + ET vanishing at two corners) the
// alternative forms take over; the displacement there must still be the
// limit of that of nearby points, approached linearly.
struct ExtensionCase {
    const char* name;
    float x, y, depth, dip, aw1, aw2, al2;
};
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

class EdgeExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(EdgeExtension, IsContinuous) {
    const ExtensionCase& c = GetParam();
    auto at = [&](float x, float y) {
        return fault(kEqualLame, {x, y, 0.0f}, {c.depth, c.dip, 0.0f, c.al2, c.aw1, c.aw2, 1.0f, 1.0f, 1.0f});
    };
    Result on = at(c.x, c.y);
    ASSERT_EQ(on.iret, 0);
    const double scale = norm(on);
    ASSERT_TRUE(std::isfinite(scale));
    for (float h : {1e-2f, -1e-2f, 1e-3f, -1e-3f}) {
        for (Result near : {at(c.x + h, c.y), at(c.x, c.y + h)}) {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(on.u[k], near.u[k], 5.0 * std::fabs(h) * scale) << "h " << h;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeExtension,
                         ::testing::Values(
                             // Strike extensions of the trace of a surface-breaking fault.
                             ExtensionCase{"behind_trace_dip60", -3, 0, 0, 60, -5, 0, 10},
                             ExtensionCase{"ahead_of_trace_dip60", 14, 0, 0, 60, -5, 0, 10},
                             ExtensionCase{"behind_trace_dip90", -3, 0, 0, 90, -5, 0, 10},
                             ExtensionCase{"ahead_of_trace_dip90", 14, 0, 0, 90, -5, 0, 10},
                             // A buried fault dipping the other way (dip -60): its plane, continued
                             // up from the upper edge, meets the surface at Y = -4 cot 60; the
                             // stations lie on the continuations of the two edges along the dip.
                             ExtensionCase{"up_dip_of_first_edge", 0, -2.3094010767585f, 4, -60, -2, 0, 3},
                             ExtensionCase{"up_dip_of_second_edge", 3, -2.3094010767585f, 4, -60, -2, 0, 3}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(DC3D0, SpecialCases) {
    // Positive Z.
    Result r = point(kEqualLame, {1, 2, 0.1f}, {3, 45, 1, 1, 1, 1});
    EXPECT_EQ(r.iret, 2);
    expect_all_zero(r);
    // At the source itself, and within EPS of it.
    r = point(kEqualLame, {0, 0, 0}, {0, 45, 1, 1, 1, 1});
    EXPECT_EQ(r.iret, 1);
    expect_all_zero(r);
    r = point(kEqualLame, {5e-7f, -5e-7f, 0}, {5e-7f, 45, 1, 1, 1, 1});
    EXPECT_EQ(r.iret, 1);
    expect_all_zero(r);
    // A normal station: finite displacement, derivatives 0.
    r = point(kEqualLame, {1, 2, 0}, {3, 45, 1, 1, 1, 1});
    EXPECT_EQ(r.iret, 0);
    EXPECT_GT(norm(r), 0.0);
    expect_derivatives_zero(r);
}

}  // namespace
