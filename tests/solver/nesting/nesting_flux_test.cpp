// Parent-to-child boundary fluxes: time weights by phase, spatial weights
// along each side, and the due rule.
#include "nesting/nesting_flux.h"

#include <gtest/gtest.h>

#include <vector>

using namespace surge;

namespace {

// A 6x6 parent with a child of 6x6 cells at spacing ratio 3 covering parent
// columns and rows 3..4. The names are the region arrays the exchange reads
// (the parent's two flux levels) and writes (the child's edges).
struct Nest {
    static constexpr int P = 6, C = 6;
    RegionState parent, child;
    std::vector<float>&pm1 = parent.m[0], &pm2 = parent.m[1], &pn1 = parent.n[0], &pn2 = parent.n[1];
    std::vector<float>&m2 = child.m[1], &n2 = child.n[1], &m_wst = child.m_wst, &n_sth = child.n_sth;
    Nest() {
        parent.inum = parent.iend = P;
        parent.jnum = parent.jend = P;
        for (auto* f : {&pm1, &pm2, &pn1, &pn2}) f->assign(P * P + 1, 0.0f);
        child.ista = child.jsta = 1;
        child.inum = child.iend = C;
        child.jnum = child.jend = C;
        child.jt = {3, 3, 4, 4};
        for (auto* f : {&m2, &n2}) f->assign(C * C + 1, -7.0f);
        for (auto* f : {&m_wst, &n_sth}) f->assign(C + 1, -7.0f);
    }
    static int pk(int i, int j) { return (j - 1) * P + i; }
    static int ck(int i, int j) { return (j - 1) * C + i; }
    void run(int rtr, int step, int rc) { jointmn(parent, child, 3, rtr, step, rc); }
};

}  // namespace

TEST(JointMN, TimeWeightsAtStepRatiosOneAndThree) {
    // Uniform parent fluxes 3 (level 2) and 0 (level 1): the weights give
    // (4a - b)/3 = 4, (2a + b)/3 = 2, or a = 3.
    struct Case {
        int rtr, rc, step;
        float want;  // NaN: not due, edge untouched
    } cases[] = {
        {3, 1, 1, 4.0f},  {3, 1, 2, 2.0f}, {3, 1, 3, 3.0f},  {3, 1, 4, 4.0f},  {3, 3, 2, 4.0f},
        {3, 3, 5, 2.0f},  {3, 3, 8, 3.0f}, {3, 3, 11, 4.0f}, {3, 3, 1, -7.0f}, {3, 3, 3, -7.0f},
        {3, 3, 4, -7.0f}, {1, 1, 1, 3.0f}, {1, 1, 2, 3.0f},  {1, 3, 5, 3.0f},
    };
    for (const Case& c : cases) {
        Nest n;
        std::fill(n.pm2.begin(), n.pm2.end(), 3.0f);
        std::fill(n.pn2.begin(), n.pn2.end(), 3.0f);
        n.run(c.rtr, c.step, c.rc);
        const std::string at =
            "rtr " + std::to_string(c.rtr) + " rc " + std::to_string(c.rc) + " step " + std::to_string(c.step);
        for (int t = 1; t <= Nest::C; ++t) {
            EXPECT_EQ(n.n_sth[t], c.want) << at;
            EXPECT_EQ(n.m_wst[t], c.want) << at;
            EXPECT_EQ(n.n2[Nest::ck(t, Nest::C)], c.want) << at;
            EXPECT_EQ(n.m2[Nest::ck(Nest::C, t)], c.want) << at;
        }
    }
}

TEST(JointMN, EqualParentLevelsGiveLevelTwoAtEveryPhase) {
    for (int step = 1; step <= 3; ++step) {
        Nest n;
        std::fill(n.pn1.begin(), n.pn1.end(), 0.75f);
        std::fill(n.pn2.begin(), n.pn2.end(), 0.75f);
        n.run(3, step, 1);
        EXPECT_FLOAT_EQ(n.n_sth[2], 0.75f) << step;
    }
}

TEST(JointMN, SpatialWeightsAlongEachSide) {
    // Parent fluxes growing by 9 per column (n) and per row (m). A child side
    // of 6 cells over parent cells 3..4 reads parent faces 2..5: child cell k
    // lies u = (2k + 4) / 6 parent cells past parent cell 2, so a side of
    // values P(c) = 9c gives 9 * (2 + u): 24, 27, 30, 33, 36, 39.
    Nest n;
    for (int j = 1; j <= Nest::P; ++j)
        for (int i = 1; i <= Nest::P; ++i) {
            n.pn2[Nest::pk(i, j)] = 9.0f * static_cast<float>(i);
            n.pm2[Nest::pk(i, j)] = 9.0f * static_cast<float>(j);
        }
    n.pn1 = n.pn2;
    n.pm1 = n.pm2;
    n.run(1, 1, 1);
    const float want[] = {24.0f, 27.0f, 30.0f, 33.0f, 36.0f, 39.0f};
    for (int t = 1; t <= Nest::C; ++t) {
        EXPECT_FLOAT_EQ(n.n_sth[t], want[t - 1]) << "south " << t;
        EXPECT_FLOAT_EQ(n.n2[Nest::ck(t, Nest::C)], want[t - 1]) << "north " << t;
        EXPECT_FLOAT_EQ(n.m_wst[t], want[t - 1]) << "west " << t;
        EXPECT_FLOAT_EQ(n.m2[Nest::ck(Nest::C, t)], want[t - 1]) << "east " << t;
    }
    // The middle cell of each parent cell takes exactly its own face.
    EXPECT_EQ(n.n_sth[2], 27.0f);
    EXPECT_EQ(n.n_sth[5], 36.0f);
}

TEST(JointMN, SidesReadTheFacesOfTheirOwnParentRowsAndColumns) {
    // Mark the parent faces on the footprint's edges: the south edge is the
    // north faces of row 2, the north edge those of row 4, the west edge the
    // east faces of column 2, the east edge those of column 4.
    Nest n;
    for (int i = 1; i <= Nest::P; ++i) {
        n.pn2[Nest::pk(i, 2)] = 1.0f;
        n.pn2[Nest::pk(i, 4)] = 2.0f;
        n.pm2[Nest::pk(2, i)] = 3.0f;
        n.pm2[Nest::pk(4, i)] = 4.0f;
    }
    n.pn1 = n.pn2;
    n.pm1 = n.pm2;
    n.run(1, 1, 1);
    for (int t = 1; t <= Nest::C; ++t) {
        EXPECT_FLOAT_EQ(n.n_sth[t], 1.0f);
        EXPECT_FLOAT_EQ(n.n2[Nest::ck(t, Nest::C)], 2.0f);
        EXPECT_FLOAT_EQ(n.m_wst[t], 3.0f);
        EXPECT_FLOAT_EQ(n.m2[Nest::ck(Nest::C, t)], 4.0f);
    }
    // Interior child fluxes are not touched.
    EXPECT_EQ(n.n2[Nest::ck(3, 3)], -7.0f);
    EXPECT_EQ(n.m2[Nest::ck(3, 3)], -7.0f);
}
