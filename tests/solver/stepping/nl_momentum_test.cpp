// Non-linear momentum: friction decay, flux-depth thresholds, run-up faces,
// the flow and Froude limits, edge faces, hand-computed advection and the
// independence from the number of threads.
#include "stepping/nl_momentum.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "region_fixture.h"
#include "state/constant.h"

using namespace surge;
using fixture::cell;

namespace {

void step(RegionState& rg, NlMomentumSettings set = {}) {
    std::ostringstream out;
    alloc_nlmomentum_work(out, rg);
    nlmomentum(rg, set);
}

}  // namespace

TEST(NlMomentum, FrictionOnlyDecay) {
    // Still level, uniform flux q over uniform depth: the advection terms
    // cancel and only friction acts, M = q (1 - F) / (1 + F) with
    // F = (g/2) dt n^2 |q| / D^(7/3) (Manning, semi-implicit).
    struct Case {
        float q, depth, n, dt;
    } cases[] = {{2.0f, 3.0f, 0.025f, 0.5f}, {-1.5f, 0.8f, 0.03f, 0.2f}, {0.25f, 0.05f, 0.025f, 0.1f}};
    for (const Case& c : cases) {
        RegionState rg = fixture::flat_region(7, 7, c.depth, c.dt, 10.0f, 10.0f);
        std::fill(rg.m[0].begin() + 1, rg.m[0].end(), c.q);
        std::fill(rg.n[0].begin() + 1, rg.n[0].end(), c.q);
        std::fill(rg.fm.begin() + 1, rg.fm.end(), c.n);
        step(rg);
        const double F = 4.9 * c.dt * c.n * c.n * std::fabs(c.q) / std::pow(double(c.depth), 7.0 / 3.0);
        for (int j = 1; j <= 6; ++j)
            for (int i = 1; i <= 6; ++i) {
                // Interior faces see the same cross flux in all four places:
                // east faces get sqrt(Nb^2 + m^2) with Nb = q.
                const int k = cell(rg, i, j);
                const bool east_interior = i >= 2 && i <= 5 && j >= 3 && j <= 5;
                const double Fe = east_interior ? F * std::sqrt(2.0) : F;
                EXPECT_NEAR(rg.m[1][k], c.q * (1.0 - Fe) / (1.0 + Fe), 2e-6 * std::fabs(c.q)) << i << "," << j;
                const bool north_interior = i >= 3 && i <= 5 && j >= 2 && j <= 5;
                const double Fn = north_interior ? F * std::sqrt(2.0) : F;
                EXPECT_NEAR(rg.n[1][k], c.q * (1.0 - Fn) / (1.0 + Fn), 2e-6 * std::fabs(c.q)) << i << "," << j;
            }
    }
}

TEST(NlMomentum, FrictionDecayWithoutCrossFlux) {
    // Only x-fluxes: each step multiplies the flux by (1 - F)/(1 + F).
    RegionState rg = fixture::flat_region(7, 7, 2.0f, 0.5f, 10.0f, 10.0f);
    std::fill(rg.m[0].begin() + 1, rg.m[0].end(), 1.0f);
    std::fill(rg.fm.begin() + 1, rg.fm.end(), 0.025f);
    const int k = cell(rg, 3, 4);
    double want = 1.0;
    for (int s = 0; s < 5; ++s) {
        for (int kk = 1; kk <= rg.cnum; ++kk) rg.m[1][kk] = 0.0f;
        step(rg);
        const double F = 4.9 * 0.5 * 0.025 * 0.025 * std::fabs(want) / std::pow(2.0, 7.0 / 3.0);
        want = want * (1.0 - F) / (1.0 + F);
        EXPECT_NEAR(rg.m[1][k], want, 1e-6);
        // Uniform everywhere along each row: the next step starts from it.
        for (int j = 1; j <= 7; ++j)
            for (int i = 1; i <= 6; ++i) rg.m[0][cell(rg, i, j)] = rg.m[1][k];
    }
    EXPECT_LT(want, 1.0);
}

TEST(NlMomentum, FrictionDepthHeldAtGz) {
    // Below 0.01 m the friction depth is 0.01 m: a 0.005 m face and a 0.01 m
    // face give the same flux; a 0.02 m face less friction.
    auto flux_at = [](float depth) {
        RegionState rg = fixture::flat_region(3, 3, depth, 0.1f, 10.0f, 10.0f);
        rg.m[0][cell(rg, 1, 2)] = 0.001f;
        std::fill(rg.fm.begin() + 1, rg.fm.end(), 0.025f);
        step(rg);
        return rg.m[1][cell(rg, 1, 2)];
    };
    EXPECT_EQ(flux_at(0.005f), flux_at(0.01f));
    EXPECT_LT(flux_at(0.01f), 0.001f);
    EXPECT_GT(flux_at(0.02f), flux_at(0.01f));
}

TEST(NlMomentum, FluxDepthThresholdDiffersByFace) {
    // Face depth exactly gx between two wet cells with a level step: the
    // east face needs more than gx and carries nothing, the north face
    // accepts gx and carries -p D dz.
    struct Case {
        float d, want_m_zero, want_n_zero;
    } cases[] = {{gx, 1.0f, 0.0f}, {2e-5f, 0.0f, 0.0f}, {0.5e-5f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        RegionState rg = fixture::flat_region(2, 2, 1.0f, 1.0f, 1.0f, 1.0f);
        rg.z[1][cell(rg, 1, 1)] = 0.5f;
        std::fill(rg.dm[1].begin(), rg.dm[1].end(), c.d);
        std::fill(rg.dn[1].begin(), rg.dn[1].end(), c.d);
        step(rg);
        const float m = rg.m[1][cell(rg, 1, 1)];
        const float n = rg.n[1][cell(rg, 1, 1)];
        EXPECT_EQ(m == 0.0f, c.want_m_zero == 1.0f) << c.d << " m=" << m;
        EXPECT_EQ(n == 0.0f, c.want_n_zero == 1.0f) << c.d << " n=" << n;
        if (n != 0.0f) {
            EXPECT_FLOAT_EQ(n, 9.8f * c.d * 0.5f);
        }
    }
}

TEST(NlMomentum, HighGroundAndDeepCrest) {
    RegionState rg = fixture::flat_region(3, 3, 1.0f, 1.0f, 1.0f, 1.0f);
    rg.z[1][cell(rg, 2, 2)] = 0.5f;
    for (int k = 1; k <= rg.cnum; ++k) rg.m[1][k] = rg.n[1][k] = 7.0f;  // level-2 values before the step
    rg.hz[cell(rg, 1, 2)] = -100.5f;                                    // never-wet cell: both faces untouched
    rg.hm[cell(rg, 2, 2)] = -100.0f;                                    // face exactly at hmax: flux 0
    step(rg);
    EXPECT_EQ(rg.m[1][cell(rg, 1, 2)], 7.0f);
    EXPECT_EQ(rg.n[1][cell(rg, 1, 2)], 7.0f);
    EXPECT_EQ(rg.m[1][cell(rg, 2, 2)], 0.0f);
    // The faces of the last column (east) and row (north) are never written.
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(rg.m[1][cell(rg, 3, j)], 7.0f);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(rg.n[1][cell(rg, i, 3)], 7.0f);
    // An ordinary face is written: (2,1) north face between still cells.
    EXPECT_EQ(rg.n[1][cell(rg, 2, 1)], -9.8f * 1.0f * 0.5f);
}

TEST(NlMomentum, RunupFaceDepth) {
    // Wet cell at level 0.5 beside a dry cell whose still-water depth is
    // -0.25 (ground 0.25 m up): D = 0.25 and the slope drives water onto the
    // land, M = -g D (z_b - z_a) dt/dx = -9.8 * 0.25 * (0.25 - 0.5).
    // With ground 0.75 m up D = 0 and the flux is 0.
    struct Case {
        float hb, want;
    } cases[] = {{-0.25f, 9.8f * 0.25f * 0.25f}, {-0.75f, 0.0f}};
    for (const Case& c : cases) {
        RegionState rg = fixture::flat_region(2, 1, 1.0f, 1.0f, 1.0f, 1.0f);
        rg.hz[1] = 1.0f;
        rg.z[1][1] = 0.5f;
        rg.dz[1][1] = 1.5f;
        rg.hz[2] = c.hb;
        rg.z[1][2] = -c.hb;
        rg.dz[1][2] = 0.0f;
        rg.hm[1] = 0.0f;
        rg.dm[1][1] = 0.75f;  // the mean of the new depths: not used for a wet/dry face
        step(rg);
        EXPECT_EQ(rg.m[1][1], c.want) << c.hb;
    }
}

TEST(NlMomentum, FlowAndFroudeLimits) {
    // Edge face (1,2) of a still 3x3 region: no slope, no friction, no
    // advection, so the new flux is the old one unless a limit applies.
    struct Case {
        float flow, froude, depth, q, want;
    } cases[] = {
        {0.0f, 0.0f, 0.5f, 3.0f, 3.0f},  // both limits off
        {2.0f, 0.0f, 0.5f, 3.0f, 1.0f},  // 2 m/s over 0.5 m
        {2.0f, 0.0f, 0.5f, -3.0f, -1.0f},
        {1e-5f, 0.0f, 0.5f, 3.0f, 3.0f},  // a limit of exactly gx is off
        {0.0f, 1.0f, 10.0f, 200.0f, 10.0f * std::sqrt(98.0f)},
        {0.0f, 1.0f, 10.0f, -200.0f, -10.0f * std::sqrt(98.0f)},
        {20.0f, 1.0f, 10.0f, 50.0f, 50.0f},
    };
    for (const Case& c : cases) {
        RegionState rg = fixture::flat_region(3, 3, c.depth, 1.0f, 1.0f, 1.0f);
        rg.m[0][cell(rg, 1, 2)] = c.q;
        NlMomentumSettings set;
        set.flow_lim = c.flow;
        set.froude_lim = c.froude;
        step(rg, set);
        EXPECT_EQ(rg.m[1][cell(rg, 1, 2)], c.want) << c.flow << " " << c.froude << " " << c.q;
    }
    EXPECT_NEAR(10.0f * std::sqrt(98.0f), 98.99f, 0.01f);
}

TEST(NlMomentum, SmallFluxRoundsToZero) {
    RegionState rg = fixture::flat_region(3, 3, 1.0f, 1.0f, 1.0f, 1.0f);
    rg.m[0][cell(rg, 1, 2)] = 0.9e-10f;
    rg.m[0][cell(rg, 2, 2)] = 1e-10f;
    step(rg);
    EXPECT_EQ(rg.m[1][cell(rg, 1, 2)], 0.0f);
    EXPECT_EQ(rg.m[1][cell(rg, 2, 2)], 1e-10f);
}

TEST(NlMomentum, HandComputedAdvection) {
    // 6x6 region, depth 10 m everywhere, still level, no friction,
    // dt/dx = dt/dy = 0.5. Interior east face of cell (3,3) with m = 2, its
    // upwind neighbour m(2,3) = 1 and one cross flux n(3,3) = 0.4:
    //   Nb = 0.4/4 = 0.1 > 0
    //   T1 = 0.5 (2^2/10 - 1^2/10) = 0.15
    //   T2 = 0.5 (Nb m / D - 0) = 0.5 (0.1 * 2 / 10) = 0.01
    //   M = 2 - 0.15 - 0.01 = 1.84
    // With a wall on the upwind face (east face of (2,3)) the upwind flux
    // counts as 0: T1 = 0.5 * 0.4 = 0.2, M = 1.79. The mirror image for the
    // north face of (3,3) gives the same numbers. An edge face (1,3) with
    // the same fluxes keeps its flux: no cross flux, no advection.
    struct Case {
        const char* what;
        bool north, wall;
        int i, j;
        float want;
    } cases[] = {
        {"east interior", false, false, 3, 3, 1.84f},   {"east upwind wall", false, true, 3, 3, 1.79f},
        {"north interior", true, false, 3, 3, 1.84f},   {"north upwind wall", true, true, 3, 3, 1.79f},
        {"east edge column", false, false, 1, 3, 2.0f}, {"east second row", false, false, 3, 2, 2.0f},
        {"north edge row", true, false, 3, 1, 2.0f},    {"north second column", true, false, 2, 3, 2.0f},
    };
    for (const Case& c : cases) {
        RegionState rg = fixture::flat_region(6, 6, 10.0f, 1.0f, 2.0f, 2.0f);
        // Along the flux: this face and the upwind one; across: one flux.
        auto at = [&](int along, int across) {
            return c.north ? cell(rg, c.i + across, c.j + along) : cell(rg, c.i + along, c.j + across);
        };
        Field& q = c.north ? rg.n[0] : rg.m[0];
        Field& x = c.north ? rg.m[0] : rg.n[0];
        q[at(0, 0)] = 2.0f;
        if ((c.north ? c.j : c.i) > 1) q[at(-1, 0)] = 1.0f;  // the upwind face, where there is one
        x[at(0, 0)] = 0.4f;
        if (c.wall) rg.ir[2 * at(-1, 0) - (c.north ? 1 : 0)] = 1;
        step(rg);
        const Field& q2 = c.north ? rg.n[1] : rg.m[1];
        EXPECT_NEAR(q2[at(0, 0)], c.want, 2e-6f) << c.what;
    }
}

namespace {

using Face = const fixture::FaceView&;

// The flux patterns of the face table: along the flux (q > 0 with a
// smaller upwind flux, q < 0 with a smaller one downstream), and across it
// (q uniform along; Nb > 0 with a slower face below, Nb < 0 with a faster
// face above).
void along_positive(Face f) { f.q(0, 0) = 2.0f, f.q(-1, 0) = 1.0f; }
void along_negative(Face f) { f.q(0, 0) = -2.0f, f.q(1, 0) = -1.0f; }
void across_positive(Face f) {
    f.q(0, 0) = f.q(-1, 0) = 2.0f, f.q(0, -1) = 0.5f;
    f.x(0, 0) = f.x(1, 0) = 0.4f, f.x(0, -2) = f.x(1, -2) = 0.8f;
}
void across_negative(Face f) {
    f.q(0, 0) = f.q(-1, 0) = 2.0f, f.q(0, 1) = 3.0f;
    f.x(0, 0) = f.x(1, 0) = f.x(0, 1) = f.x(1, 1) = -0.4f;
}

}  // namespace

TEST(NlMomentum, FacesWorkedByHand) {
    // The face of cell (4,4) of a 7 x 7 region, depth 10 m, still level, no
    // friction, dt/dx = dt/dy = 0.5, as an east face and as a north face (the
    // same case turned by a quarter). q: fluxes of the face's orientation at
    // (along, across) offsets, x: the other orientation's. With
    // Q(e) = q(e)^2 / d1(e), Nb(e) the mean of x at the four faces around
    // face e and P(e) = Nb(e) q(e) / d1(e):
    //   M = ((1 - F) q - 4.9 D dz - T1 - T2) / (1 + F),
    //   T1 = 0.5 (Q(k) - Q(k-1)) for q > 0, 0.5 (Q(k+1) - Q(k)) for q < 0,
    //   T2 = 0.5 (P(k) - P(k-b)) for Nb > 0, 0.5 (P(k+b) - P(k)) for Nb < 0,
    //   F = 4.9 dt n^2 sqrt(Nb^2 + q^2) / max(D, 0.01)^(7/3).
    // Walls of any type >= 1 stop the upwind value or the across term; a
    // failed wall (-1) is no wall. Along: T1 = 0.5 (4/10 - 1/10) = 0.15, with
    // a wall upwind 0.5 * 4/10 = 0.2 (its flux counts as 0), and the mirror
    // for q < 0. Across, Nb > 0: Nb = 0.2, Nb(k-b) = 0.4, q(k-b) = 0.5,
    // T2 = 0.5 (0.2 * 2/10 - 0.4 * 0.5/10) = 0.01; Nb < 0: Nb = -0.2,
    // Nb(k+b) = -0.4, q(k+b) = 3, T2 = 0.5 (-0.4 * 3/10 + 0.2 * 2/10) = -0.04.
    struct Case {
        float want_east, want_north;
        const char* what;
        void (*edit)(Face);
        NlMomentumSettings set = {};
    } cases[] = {
        {1.85f, 1.85f, "along, q > 0", [](Face f) { along_positive(f); }},
        {1.8f, 1.8f, "along, q > 0, wall type 1 upwind", [](Face f) { along_positive(f), f.wall(-1, 0) = 1; }},
        {1.8f, 1.8f, "along, q > 0, wall type 2 upwind", [](Face f) { along_positive(f), f.wall(-1, 0) = 2; }},
        {1.8f, 1.8f, "along, q > 0, wall type 100 upwind", [](Face f) { along_positive(f), f.wall(-1, 0) = 100; }},
        {1.8f, 1.8f, "along, q > 0, wall type 3 upwind", [](Face f) { along_positive(f), f.wall(-1, 0) = 3; }},
        {1.85f, 1.85f, "along, q > 0, failed wall upwind", [](Face f) { along_positive(f), f.wall(-1, 0) = -1; }},
        {2.0f, 2.0f, "along, q > 0, upwind depth < gx", [](Face f) { along_positive(f), f.d1(-1, 0) = 0.5e-5f; }},
        {2.0f, 2.0f, "along, q > 0, upwind cell dry", [](Face f) { along_positive(f), f.dz2(-1, 0) = 0.0f; }},
        {-1.85f, -1.85f, "along, q < 0", [](Face f) { along_negative(f); }},
        {-1.8f, -1.8f, "along, q < 0, wall type 100 ahead", [](Face f) { along_negative(f), f.wall(1, 0) = 100; }},
        {-1.8f, -1.8f, "along, q < 0, wall type 1 ahead", [](Face f) { along_negative(f), f.wall(1, 0) = 1; }},
        {-2.0f, -2.0f, "along, q < 0, second cell ahead dry", [](Face f) { along_negative(f), f.dz2(2, 0) = 0.0f; }},
        {1.99f, 1.99f, "across, Nb > 0", [](Face f) { across_positive(f); }},
        {2.0f, 2.0f, "across, Nb > 0, wall 1 below", [](Face f) { across_positive(f), f.cross_wall(0, -1) = 1; }},
        {2.0f, 2.0f, "across, Nb > 0, wall 2 below ahead", [](Face f) { across_positive(f), f.cross_wall(1, -1) = 2; }},
        {1.99f, 1.99f, "across, Nb > 0, failed wall", [](Face f) { across_positive(f), f.cross_wall(0, -1) = -1; }},
        {2.04f, 2.04f, "across, Nb < 0", [](Face f) { across_negative(f); }},
        {2.0f, 2.0f, "across, Nb < 0, wall 100", [](Face f) { across_negative(f), f.cross_wall(0, 0) = 100; }},
        {2.0f, 2.0f, "across, Nb < 0, wall 3 ahead", [](Face f) { across_negative(f), f.cross_wall(1, 0) = 3; }},
        {2.0f, 2.0f, "across, Nb < 0, a far cell dry", [](Face f) { across_negative(f), f.dz2(1, 2) = 0.0f; }},
        // Face depth 1 m, n = 0.1: F = 4.9 * 0.01 * sqrt(1.5^2 + 2^2) = 0.1225;
        // Nb = 1.5 and q(k-b) = 0 give T2 = 0.5 * 1.5 * 2/10 = 0.15;
        // M = ((1 - F) 2 - 0.15) / (1 + F) = 1.4298441.
        {1.4298441f, 1.4298441f, "friction with cross flux and advection",
         [](Face f) {
             f.q(0, 0) = f.q(-1, 0) = 2.0f, f.x(0, 0) = f.x(1, 0) = f.x(0, -1) = f.x(1, -1) = 1.5f;
             f.d2(0, 0) = 1.0f, f.fm(0, 0) = 0.1f;
         }},
        // Face depth 0.005 m counts as 0.01 m: F = 0.049 * 1e-4 / 0.01^(7/3)
        // = 0.22743785, M = 1e-4 (1 - F) / (1 + F).
        {6.2941040e-5f, 6.2941040e-5f, "friction depth held at 0.01 m",
         [](Face f) { f.q(0, 0) = f.q(-1, 0) = 1e-4f, f.d2(0, 0) = 0.005f, f.fm(0, 0) = 0.1f; }},
        // Slope with loading coefficient 0.2: -0.5 * 9.8 * 0.8 * 10 * 0.1.
        {-3.92f, -3.92f, "slope with loading", [](Face f) { f.z2(1, 0) = 0.1f; }, {0.2f, 0.0f, 0.0f}},
        // Run-up: the wet cell's level 0.5 over ground 0.3 m up: D = 0.2,
        // M = -4.9 * 0.2 * (0.3 - 0.5) = 0.196; with the dry cell first,
        // -0.196; ground 0.7 m up: D = 0, no flux.
        {0.196f, 0.196f, "run-up, dry cell ahead", [](Face f) { f.z2(0, 0) = 0.5f, f.dry(1, 0, -0.3f); }},
        {-0.196f, -0.196f, "run-up, dry cell behind", [](Face f) { f.z2(1, 0) = 0.5f, f.dry(0, 0, -0.3f); }},
        {0.0f, 0.0f, "run-up, ground above the level",
         [](Face f) { f.q(0, 0) = 2.0f, f.z2(0, 0) = 0.5f, f.dry(1, 0, -0.7f); }},
        {0.0f, 0.0f, "run-up, both cells dry",
         [](Face f) { f.q(0, 0) = 2.0f, f.dry(0, 0, -0.3f), f.dry(1, 0, -0.1f); }},
        // Run-up depth exactly 1e-5 m (level 1e-5 beside ground at the tide
        // level): an east face needs more, a north face carries its flux (no
        // time-centred depth: no advection).
        {0.0f, 1e-3f, "run-up depth exactly gx",
         [](Face f) { f.q(0, 0) = 1e-3f, f.d1(0, 0) = 0.0f, f.z2(0, 0) = 1e-5f, f.dry(1, 0, 0.0f); }},
    };
    for (const Case& c : cases)
        for (const bool north : {false, true}) {
            RegionState rg = fixture::flat_region(7, 7, 10.0f, 1.0f, 2.0f, 2.0f);
            const fixture::FaceView f{rg, north, 4, 4};
            c.edit(f);
            step(rg, c.set);
            const float want = north ? c.want_north : c.want_east;
            EXPECT_NEAR(f.result(), want, 1e-6f * std::max(std::fabs(want), 1e-3f))
                << c.what << (north ? " (north face)" : " (east face)");
        }
}

TEST(NlMomentum, StillFluxCarriesNoAdvection) {
    // 6x6 region, depth 10 m, still level, no friction, dt/dx = dt/dy = 0.5.
    // A term upwinded by a flux that is exactly 0 has nothing to carry: a
    // still face beside a moving one stays still (it does not take its
    // downstream neighbour's momentum flux, 0.5 * 2^2/10 = 0.2), and a
    // face whose mean cross flux is 0 gets no across term (with m = 1 and
    // the upwind face still: T1 = 0.5 * 1/10 = 0.05, M = 0.95; the
    // neighbour across would add 0.5 * (0.1 * 2/10) = 0.01). The north
    // faces are the mirror image.
    struct Case {
        const char* what;
        bool north;
        float q, q_down, q_side, x_side, want;
    } cases[] = {
        {"east face, still, flux downstream", false, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f},
        {"north face, still, flux downstream", true, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f},
        {"east face, no cross flux, flux beside", false, 1.0f, 0.0f, 2.0f, 0.4f, 0.95f},
        {"north face, no cross flux, flux beside", true, 1.0f, 0.0f, 2.0f, 0.4f, 0.95f},
    };
    for (const Case& c : cases) {
        RegionState rg = fixture::flat_region(6, 6, 10.0f, 1.0f, 2.0f, 2.0f);
        auto at = [&](int along, int across) {
            return c.north ? cell(rg, 3 + across, 3 + along) : cell(rg, 3 + along, 3 + across);
        };
        Field& q = c.north ? rg.n[0] : rg.m[0];
        Field& x = c.north ? rg.m[0] : rg.n[0];
        q[at(0, 0)] = c.q;
        q[at(1, 0)] = c.q_down;  // the next face downstream along the flux
        q[at(0, 1)] = c.q_side;  // the parallel face beside it
        x[at(0, 1)] = c.x_side;  // a cross flux that reaches only the face beside
        step(rg);
        const Field& q2 = c.north ? rg.n[1] : rg.m[1];
        EXPECT_NEAR(q2[at(0, 0)], c.want, 2e-6f) << c.what;
    }
}

namespace {

// The mirror image of a region's state east-west (flip_x) or north-south:
// cell fields move with their cells; a face field of the flipped direction
// moves to the face on the other side of the mirrored cell, and a flux
// across the mirror changes sign. The last column's east faces and the
// last row's north faces have no image and are set to 0.
RegionState mirrored(const RegionState& a, bool flip_x) {
    RegionState b = a;
    const int ni = a.inum, nj = a.jnum;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            const int k = cell(a, i, j);
            const int src = flip_x ? cell(a, ni + 1 - i, j) : cell(a, i, nj + 1 - j);
            // The face of this cell's flipped direction on the other side.
            const bool edge = flip_x ? i == ni : j == nj;
            const int face = flip_x ? cell(a, ni - i, j) : cell(a, i, nj - j);
            for (Field RegionState::*f : {&RegionState::hz, &RegionState::fm}) (b.*f)[k] = (a.*f)[src];
            for (int l = 0; l < 2; ++l) {
                b.z[l][k] = a.z[l][src];
                b.dz[l][k] = a.dz[l][src];
            }
            // East faces (m, dm, hm, ir 2k) and north faces (n, dn, hn, ir 2k-1).
            const int me = flip_x ? face : src, ne = flip_x ? src : face;
            const bool m_edge = flip_x && edge, n_edge = !flip_x && edge;
            for (int l = 0; l < 2; ++l) {
                b.m[l][k] = m_edge ? 0.0f : (flip_x ? -a.m[l][me] : a.m[l][me]);
                b.n[l][k] = n_edge ? 0.0f : (flip_x ? a.n[l][ne] : -a.n[l][ne]);
                b.dm[l][k] = m_edge ? 0.0f : a.dm[l][me];
                b.dn[l][k] = n_edge ? 0.0f : a.dn[l][ne];
            }
            b.hm[k] = m_edge ? 0.0f : a.hm[me];
            b.hn[k] = n_edge ? 0.0f : a.hn[ne];
            b.ir[2 * k] = m_edge ? 0 : a.ir[2 * me];
            b.ir[2 * k - 1] = n_edge ? 0 : a.ir[2 * ne - 1];
        }
    return b;
}

}  // namespace

TEST(NlMomentum, MirroredStateGivesMirroredFluxes) {
    // The kernel prefers no direction: stepping the mirror image of a state
    // gives the mirror image of the new fluxes, bit for bit (mirroring only
    // swaps the operands of sums and flips signs, both exact).
    const RegionState a0 = fixture::rough_coast(41, 31, true);
    RegionState a = a0;
    step(a, {0.0f, 20.0f, 2.0f});
    int moving = 0;
    for (int k = 1; k <= a.cnum; ++k) moving += a.m[1][k] != 0.0f;
    ASSERT_GT(moving, 300);
    for (bool flip_x : {true, false}) {
        RegionState b = mirrored(a0, flip_x);
        step(b, {0.0f, 20.0f, 2.0f});
        const RegionState want = mirrored(a, flip_x);
        int differ = 0;
        for (int k = 1; k <= b.cnum; ++k) {
            const bool m_edge = flip_x ? (k - 1) % b.inum == 0 : (k - 1) % b.inum == b.inum - 1;
            const bool n_edge = flip_x ? k > b.cnum - b.inum : k <= b.inum;
            // Faces whose image is an edge face the kernel never writes.
            if (!m_edge && std::memcmp(&b.m[1][k], &want.m[1][k], sizeof(float)) != 0 &&
                !(b.m[1][k] == 0.0f && want.m[1][k] == 0.0f))
                if (++differ <= 5) ADD_FAILURE() << "m at " << k << ": " << b.m[1][k] << " vs " << want.m[1][k];
            if (!n_edge && std::memcmp(&b.n[1][k], &want.n[1][k], sizeof(float)) != 0 &&
                !(b.n[1][k] == 0.0f && want.n[1][k] == 0.0f))
                if (++differ <= 5) ADD_FAILURE() << "n at " << k << ": " << b.n[1][k] << " vs " << want.n[1][k];
        }
        EXPECT_EQ(differ, 0) << (flip_x ? "east-west" : "north-south");
    }
}

TEST(NlMomentum, AcrossTermNeedsWetNeighbours) {
    // The across term of the interior east face (3,3) with Nb > 0 reads the
    // rows below; a dry cell among them drops the term (M = 2 - 0.15).
    RegionState rg = fixture::flat_region(6, 6, 10.0f, 1.0f, 2.0f, 2.0f);
    rg.m[0][cell(rg, 3, 3)] = 2.0f;
    rg.m[0][cell(rg, 2, 3)] = 1.0f;
    rg.n[0][cell(rg, 3, 3)] = 0.4f;
    rg.dz[1][cell(rg, 4, 1)] = 0.0f;  // k - 2 inum + 1
    step(rg);
    EXPECT_NEAR(rg.m[1][cell(rg, 3, 3)], 1.85f, 2e-6f);
}

TEST(NlMomentum, ThreadCountDoesNotChangeResults) {
    // A rough coastal field with dry land, walls and friction, stepped with
    // 1, 3 and all threads: the new fluxes are bit-identical.
    auto make = [] { return fixture::rough_coast(81, 61, false); };
    const int saved = omp_get_max_threads();
    std::vector<RegionState> runs;
    for (int threads : {1, 3, std::max(2, omp_get_num_procs())}) {
        omp_set_num_threads(threads);
        runs.push_back(make());
        step(runs.back(), {0.0f, 20.0f, 2.0f});
    }
    omp_set_num_threads(saved);
    const size_t bytes = runs[0].m[1].size() * sizeof(float);
    int moving = 0;
    for (int k = 1; k <= runs[0].cnum; ++k) moving += runs[0].m[1][k] != 0.0f;
    EXPECT_GT(moving, 500) << moving;
    for (size_t r = 1; r < runs.size(); ++r) {
        EXPECT_EQ(std::memcmp(runs[0].m[1].data(), runs[r].m[1].data(), bytes), 0);
        EXPECT_EQ(std::memcmp(runs[0].n[1].data(), runs[r].n[1].data(), bytes), 0);
    }
}
