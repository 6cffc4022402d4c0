// Linear continuity and momentum kernels: thresholds, edge rules and hand
// computed updates.
#include "stepping/linear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace surge;

namespace {

// One region's fields, 1-based, all zero; depths 10 m unless changed.
struct Grid {
    int inum, jnum;
    std::vector<float> z1, z2, m1, m2, n1, n2, upz, hz, hm, hn, m_wst, n_sth;
    Grid(int ni, int nj) : inum(ni), jnum(nj) {
        const size_t c = static_cast<size_t>(ni * nj + 1);
        for (auto* v : {&z1, &z2, &m1, &m2, &n1, &n2, &upz}) v->assign(c, 0.0f);
        for (auto* v : {&hz, &hm, &hn}) v->assign(c, 10.0f);
        m_wst.assign(static_cast<size_t>(nj + 1), 0.0f);
        n_sth.assign(static_cast<size_t>(ni + 1), 0.0f);
    }
    CellWindow win() const { return {1, inum, inum, 1, jnum, jnum}; }
    int k(int i, int j) const { return (j - 1) * inum + i; }
    void run_mass(float cx, float cy) {
        mass(win(), z1.data(), z2.data(), m1.data(), m_wst.data(), n1.data(), n_sth.data(), upz.data(), hz.data(), cx,
             cy);
    }
    void run_momentum(float dt, float dx, float dy, float loading) {
        momentum(win(), dt, dx, dy, loading, hm.data(), hn.data(), z2.data(), m1.data(), m2.data(), n1.data(),
                 n2.data());
    }
};

}  // namespace

TEST(LinearMass, DepthAndRoundOffThresholds) {
    // The centre cell of a still 3x3 basin takes its initial-height increment
    // unless it is no deeper than 2.5 m or the level is below 1e-5 in size.
    struct Case {
        float depth, upz, want;
    } cases[] = {
        {2.5f, 1.0f, 0.0f},     {2.5000002f, 1.0f, 1.0f}, {10.0f, 1e-5f, 1e-5f},
        {10.0f, 9.9e-6f, 0.0f}, {10.0f, -1e-5f, -1e-5f},  {10.0f, -9.9e-6f, 0.0f},
    };
    for (const Case& c : cases) {
        Grid g(3, 3);
        g.hz[g.k(2, 2)] = c.depth;
        g.upz[g.k(2, 2)] = c.upz;
        g.run_mass(0.5f, 0.5f);
        EXPECT_EQ(g.z2[g.k(2, 2)], c.want) << c.depth << " " << c.upz;
    }
}

TEST(LinearMass, FluxDivergenceAndEdgeInflow) {
    Grid g(3, 2);
    // Hand computed with cx = 0.5, cy = 0.25 (all values exact in binary):
    // cell (1,1): west inflow 2, east face 1, south inflow 4, north face 0.5
    //   z = 0.25 - (1 - 2)*0.5 - (0.5 - 4)*0.25 = 0.25 + 0.5 + 0.875 = 1.625
    // cell (2,2): west face m(1,2) = -1, east 0, south n(2,1) = 1, north 0
    //   z = 0 - (0 + 1)*0.5 - (0 - 1)*0.25 = -0.25
    g.z1[g.k(1, 1)] = 0.25f;
    g.m_wst[1] = 2.0f;
    g.m1[g.k(1, 1)] = 1.0f;
    g.n_sth[1] = 4.0f;
    g.n1[g.k(1, 1)] = 0.5f;
    g.m1[g.k(1, 2)] = -1.0f;
    g.n1[g.k(2, 1)] = 1.0f;
    g.run_mass(0.5f, 0.25f);
    EXPECT_EQ(g.z2[g.k(1, 1)], 1.625f);
    EXPECT_EQ(g.z2[g.k(2, 2)], -0.25f);
    // Cell (2,1): west face 1, east 0, south inflow 0, north 1 -> 0.5 - 0.25.
    EXPECT_EQ(g.z2[g.k(2, 1)], 0.25f);
}

TEST(LinearMass, ClosedBasinConservesVolume) {
    // Interior fluxes only move water between cells: with closed outer faces
    // the sum of the levels is unchanged (all values exact in binary).
    Grid g(4, 3);
    const float fluxes[] = {0.5f, -0.25f, 1.0f, 0.125f, -0.75f, 0.375f};
    int f = 0;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 4; ++i) {
            if (i < 4) g.m1[g.k(i, j)] = fluxes[f++ % 6];
            if (j < 3) g.n1[g.k(i, j)] = fluxes[f++ % 6];
        }
    g.run_mass(0.5f, 0.5f);
    double sum = 0.0;
    for (int k = 1; k <= 12; ++k) sum += g.z2[k];
    EXPECT_EQ(sum, 0.0);
}

TEST(LinearMomentum, FaceDepthThresholdAndClosedEdges) {
    Grid g(3, 3);
    for (int k = 1; k <= 9; ++k) g.z2[k] = static_cast<float>(k);  // slope 1 in x, 3 in y
    g.hm[g.k(1, 1)] = 2.5f;
    g.hm[g.k(2, 1)] = 2.5000002f;
    g.hn[g.k(1, 1)] = 2.5f;
    g.hn[g.k(2, 1)] = 2.5000002f;
    g.m1.assign(g.m1.size(), 1.0f);
    g.n1.assign(g.n1.size(), 1.0f);
    g.run_momentum(1.0f, 9.8f, 9.8f, 0.0f);  // cx = cy = 1 exactly
    EXPECT_EQ(g.m2[g.k(1, 1)], 0.0f);
    EXPECT_EQ(g.m2[g.k(2, 1)], 1.0f - 2.5000002f * 1.0f);
    EXPECT_EQ(g.n2[g.k(1, 1)], 0.0f);
    EXPECT_EQ(g.n2[g.k(2, 1)], 1.0f - 2.5000002f * 3.0f);
    EXPECT_EQ(g.m2[g.k(1, 2)], 1.0f - 10.0f);
    EXPECT_EQ(g.n2[g.k(1, 2)], 1.0f - 30.0f);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(g.m2[g.k(3, j)], 0.0f) << "east edge row " << j;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(g.n2[g.k(i, 3)], 0.0f) << "north edge column " << i;
}

TEST(LinearMomentum, LoadingCoefficientReducesGravity) {
    struct Case {
        float loading, gravity;
    } cases[] = {{0.0f, 9.8f}, {0.1f, 8.82f}, {0.5f, 4.9f}};
    for (const Case& c : cases) {
        Grid g(2, 1);
        g.hm[1] = 100.0f;
        g.z2[2] = 0.01f;  // slope 0.01 over 1000 m at dt 10 s
        g.run_momentum(10.0f, 1000.0f, 1000.0f, c.loading);
        // m = -h * g * dt / dx * dz
        EXPECT_NEAR(g.m2[1], -100.0f * c.gravity * 10.0f / 1000.0f * 0.01f, 1e-7f) << c.loading;
    }
}

TEST(LinearKernels, SingleColumnAndSingleRowCarryNoFlux) {
    Grid col(1, 4), row(4, 1);
    for (int k = 1; k <= 4; ++k) col.z2[k] = row.z2[k] = static_cast<float>(k);
    col.m1.assign(col.m1.size(), 5.0f);
    row.n1.assign(row.n1.size(), 5.0f);
    col.run_momentum(1.0f, 9.8f, 9.8f, 0.0f);
    row.run_momentum(1.0f, 9.8f, 9.8f, 0.0f);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(col.m2[k], 0.0f);
        EXPECT_EQ(row.n2[k], 0.0f);
    }
}

TEST(LinearMass, StepWithoutIncrementGivesTheBitsOfAZeroIncrement) {
    // A step without an initial-height increment does not read upz. Adding a
    // zero increment changes only the sign of a zero level, which the
    // round-off rule makes +0: every bit must match, including the signed
    // zeros, dry cells, tiny results rounded to 0 and plain updates.
    const float z1s[] = {-0.0f, 0.0f, 1e-6f, -1e-6f, 0.75f, -3.5f, 2e-5f, 1e30f};
    const float fluxes[] = {0.0f, -0.0f, 1e-6f, 0.5f, -0.25f};
    Grid zero(8, 5), none(8, 5);
    for (int k = 1; k <= 40; ++k) {
        zero.z1[k] = z1s[k % 8];
        zero.m1[k] = fluxes[k % 5];
        zero.n1[k] = fluxes[(k / 5) % 5];
        zero.hz[k] = k % 7 == 0 ? 1.0f : 10.0f;  // a few dry cells
    }
    zero.m_wst.assign(zero.m_wst.size(), -0.0f);
    zero.n_sth.assign(zero.n_sth.size(), -0.0f);
    none = zero;
    zero.run_mass(0.5f, 0.25f);
    mass(none.win(), none.z1.data(), none.z2.data(), none.m1.data(), none.m_wst.data(), none.n1.data(),
         none.n_sth.data(), nullptr, none.hz.data(), 0.5f, 0.25f);
    int negative_zero_inputs = 0;
    for (int k = 1; k <= 40; ++k) {
        EXPECT_EQ(std::signbit(zero.z2[k]), std::signbit(none.z2[k])) << k;
        EXPECT_EQ(zero.z2[k], none.z2[k]) << k;
        negative_zero_inputs += zero.z1[k] == 0.0f && std::signbit(zero.z1[k]);
    }
    EXPECT_GT(negative_zero_inputs, 0);
}
