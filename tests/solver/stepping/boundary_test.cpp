// Open boundary sign rules and corners, sponge divisions.
#include "stepping/boundary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace surge;

namespace {

struct Edge {
    int inum, jnum;
    std::vector<float> z2, dz2, m1, n1, hz;
    Edge(int ni, int nj, float depth) : inum(ni), jnum(nj) {
        const size_t c = static_cast<size_t>(ni * nj + 1);
        for (auto* v : {&z2, &dz2, &m1, &n1}) v->assign(c, 0.0f);
        hz.assign(c, depth);
    }
    int k(int i, int j) const { return (j - 1) * inum + i; }
    void run(LongWave nl = LongWave::linear) {
        boundary({1, inum, inum, 1, jnum, jnum}, z2.data(), dz2.data(), m1.data(), n1.data(), hz.data(), nl);
    }
};

const float kLevel = 0.5f / std::sqrt(9800.0f);  // flux 0.5 over depth 1000 m

}  // namespace

TEST(OpenBoundary, EdgeSignRules) {
    // Flux 0.5 across an edge face: outward gives a positive level, inward a
    // negative one, of magnitude 0.5 / sqrt(9.8 * 1000) = 0.0050508 m.
    EXPECT_NEAR(kLevel, 0.0050508f, 1e-7f);
    struct Case {
        const char* edge;
        int ci, cj;  // edge cell
        int fi, fj;  // cell whose face carries the flux
        bool x;      // the flux is m (else n)
        float flux, want;
    } cases[] = {
        {"south out", 3, 1, 3, 1, false, -0.5f, kLevel}, {"south in", 3, 1, 3, 1, false, 0.5f, -kLevel},
        {"north out", 3, 4, 3, 3, false, 0.5f, kLevel},  {"north in", 3, 4, 3, 3, false, -0.5f, -kLevel},
        {"west out", 1, 2, 1, 2, true, -0.5f, kLevel},   {"west in", 1, 2, 1, 2, true, 0.5f, -kLevel},
        {"east out", 5, 2, 4, 2, true, 0.5f, kLevel},    {"east in", 5, 2, 4, 2, true, -0.5f, -kLevel},
    };
    for (const Case& c : cases) {
        Edge e(5, 4, 1000.0f);
        (c.x ? e.m1 : e.n1)[e.k(c.fi, c.fj)] = c.flux;
        e.run();
        EXPECT_EQ(e.z2[e.k(c.ci, c.cj)], c.want) << c.edge;
    }
}

TEST(OpenBoundary, AlongEdgeFluxIsAveraged) {
    // South cell (3,1): mean along-edge flux |1 + 0| / 2 = 0.5, normal flux 0:
    // level 0.5 / cw, positive.
    Edge e(5, 4, 1000.0f);
    e.m1[e.k(3, 1)] = 1.0f;
    e.run();
    EXPECT_EQ(e.z2[e.k(3, 1)], kLevel);
    // Cell (4,1) has that face on its west side and gets the same level;
    // cell (2,1) has no flux on either side.
    EXPECT_EQ(e.z2[e.k(4, 1)], kLevel);
    EXPECT_EQ(e.z2[e.k(2, 1)], 0.0f);
}

TEST(OpenBoundary, CornersNegativeOnlyWhenBothFluxesPointIn) {
    const float both = std::sqrt(0.5f * 0.5f + 0.5f * 0.5f) / std::sqrt(9800.0f);
    struct Case {
        const char* corner;
        int ci, cj;          // corner cell
        int mi, mj, ni, nj;  // cells holding the x and y fluxes
        float fx, fy, sign;
    } cases[] = {
        {"sw in", 1, 1, 1, 1, 1, 1, 0.5f, 0.5f, -1.0f},   {"sw half", 1, 1, 1, 1, 1, 1, 0.5f, -0.5f, 1.0f},
        {"se in", 5, 1, 4, 1, 5, 1, -0.5f, 0.5f, -1.0f},  {"se half", 5, 1, 4, 1, 5, 1, 0.5f, 0.5f, 1.0f},
        {"nw in", 1, 4, 1, 4, 1, 3, 0.5f, -0.5f, -1.0f},  {"nw half", 1, 4, 1, 4, 1, 3, -0.5f, -0.5f, 1.0f},
        {"ne in", 5, 4, 4, 4, 5, 3, -0.5f, -0.5f, -1.0f}, {"ne half", 5, 4, 4, 4, 5, 3, -0.5f, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        Edge e(5, 4, 1000.0f);
        e.m1[e.k(c.mi, c.mj)] = c.fx;
        e.n1[e.k(c.ni, c.nj)] = c.fy;
        e.run();
        EXPECT_EQ(e.z2[e.k(c.ci, c.cj)], c.sign * both) << c.corner;
    }
}

TEST(OpenBoundary, OnlyEdgeCellsDeeperThan400mAndOnlyTheEdge) {
    struct Case {
        float depth;
        bool treated;
    } cases[] = {{400.0f, false}, {400.1f, true}, {4000.0f, true}};
    for (const Case& c : cases) {
        Edge e(5, 4, c.depth);
        e.z2.assign(e.z2.size(), 7.0f);
        e.n1[e.k(3, 1)] = -0.5f;
        e.run();
        const float want = c.treated ? 0.5f / std::sqrt(c.depth * 9.8f) : 7.0f;
        EXPECT_EQ(e.z2[e.k(3, 1)], want) << c.depth;
        for (int j = 2; j <= 3; ++j)
            for (int i = 2; i <= 4; ++i) EXPECT_EQ(e.z2[e.k(i, j)], 7.0f) << "interior";
    }
}

TEST(OpenBoundary, NonLinearEdgeCellDriesOrRounds) {
    // An inward flux of 0.5 gives the wet level -0.0050508 and its total
    // depth; a tiny flux gives a level below 1e-5 that rounds to 0.
    Edge wet(5, 4, 1000.0f);
    wet.n1[wet.k(3, 1)] = 0.5f;
    wet.run(LongWave::nonlinear);
    EXPECT_EQ(wet.z2[wet.k(3, 1)], -kLevel);
    EXPECT_EQ(wet.dz2[wet.k(3, 1)], 1000.0f - kLevel);

    Edge tiny(5, 4, 1000.0f);
    tiny.n1[tiny.k(3, 1)] = 5e-4f;  // level about -5e-6
    tiny.run(LongWave::nonlinear);
    EXPECT_EQ(tiny.z2[tiny.k(3, 1)], 0.0f);
    EXPECT_EQ(tiny.dz2[tiny.k(3, 1)], 1000.0f);

    // An inward flux strong enough to take the level below the ground: the
    // cell dries, level -hz and total depth 0.
    Edge dry(5, 4, 401.0f);
    dry.n1[dry.k(3, 1)] = 401.0f * std::sqrt(401.0f * 9.8f) * 1.01f;
    dry.run(LongWave::nonlinear);
    EXPECT_EQ(dry.z2[dry.k(3, 1)], -401.0f);
    EXPECT_EQ(dry.dz2[dry.k(3, 1)], 0.0f);
}

namespace {

struct Band {
    static constexpr int N = 200;
    std::vector<float> z, m, n;
    Band(float v) : z(N * N + 1, v), m(N * N + 1, v), n(N * N + 1, v) {}
    static int k(int i, int j) { return (j - 1) * N + i; }
    CellWindow win() const { return {1, N, N, 1, N, N}; }
};

}  // namespace

TEST(Sponge, DivisorsByDistanceFromEachEdge) {
    const double d1 = 4.999332, d2 = 3.794588, d50 = 1.000028;
    auto once = [](float v, double d) { return static_cast<float>(static_cast<double>(v) / d); };
    struct Case {
        int i, j;
        float want;
    } cases[] = {
        {1, 100, once(1.0f, d1)},
        {200, 100, once(1.0f, d1)},
        {100, 1, once(1.0f, d1)},
        {100, 200, once(1.0f, d1)},
        {2, 100, once(1.0f, d2)},
        {50, 100, once(1.0f, d50)},
        {1, 1, once(once(1.0f, d1), d1)},
        {200, 2, once(once(1.0f, d1), d2)},
        {51, 51, 1.0f},
        {51, 100, 1.0f},
        {150, 150, 1.0f},
        {151, 150, once(1.0f, d50)},
    };
    Band b(1.0f);
    sponge_boundary_z(b.win(), b.z.data());
    sponge_boundary_mn(b.win(), b.m.data(), b.n.data());
    for (const Case& c : cases) {
        EXPECT_EQ(b.z[Band::k(c.i, c.j)], c.want) << c.i << "," << c.j;
        EXPECT_EQ(b.m[Band::k(c.i, c.j)], c.want) << c.i << "," << c.j;
        EXPECT_EQ(b.n[Band::k(c.i, c.j)], c.want) << c.i << "," << c.j;
    }
    // The corner factor is about 1/24.99.
    EXPECT_NEAR(1.0f / b.z[Band::k(1, 1)], 24.99f, 0.01f);
}

TEST(Sponge, LevelsRoundToZeroFluxesDoNot) {
    Band b(4e-5f);
    sponge_boundary_z(b.win(), b.z.data());
    sponge_boundary_mn(b.win(), b.m.data(), b.n.data());
    EXPECT_EQ(b.z[Band::k(1, 100)], 0.0f);  // 8.0e-6 < 1e-5
    EXPECT_GT(b.m[Band::k(1, 100)], 7.9e-6f);
    EXPECT_GT(b.n[Band::k(1, 100)], 7.9e-6f);
    EXPECT_EQ(b.z[Band::k(100, 100)], 4e-5f);
}

TEST(Sponge, NarrowRegionDividesByBothOppositeEdges) {
    // In a 60-cell-wide region, column 20 lies within 50 cells of both the
    // west edge (distance 20) and the east edge (distance 41).
    const int N = 60;
    std::vector<float> z(N * 3 + 1, 1.0f);
    CellWindow w{1, N, N, 1, 3, 3};
    sponge_boundary_z(w, z.data());
    // Row 2 is also within 50 cells of the south and north edges (2 and 2).
    const double d20 = 1.046194, d41 = 1.000742, d2 = 3.794588;
    float want = 1.0f;
    for (double d : {d20, d41, d2, d2}) want = static_cast<float>(static_cast<double>(want) / d);
    EXPECT_EQ(z[(2 - 1) * N + 20], want);
}
