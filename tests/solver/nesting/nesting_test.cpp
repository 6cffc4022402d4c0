// Footprint search, parent-to-child interpolation and child-to-parent
// feedback of nested regions.
#include "nesting/nesting.h"

#include <gtest/gtest.h>

#include <sstream>

#include "console/error.h"
#include "state/solver.h"
#include "test_support.h"

using surge::Footprint;
using surge::LongWave;
using surge::RegionState;

namespace {

RegionState region(double x0, double y0, float d, int inum, int jnum) {
    RegionState rs;
    rs.origin = {x0, y0};
    rs.dxy = {d, d};
    rs.inum = rs.iend = inum;
    rs.jnum = rs.jend = jnum;
    rs.ista = rs.jsta = 1;
    rs.cnum = inum * jnum;
    return rs;
}

// Cell (i, j) of a region of inum columns.
long k_of(int i, int j, int inum) { return static_cast<long>(j - 1) * inum + i; }

}  // namespace

TEST(Footprint, FirstParentCellStrictlyBeyondTheChildOrigin) {
    // Parent: 10 x 8 cells of 90 m, first centre (1000, 2000).
    const RegionState parent = region(1000.0, 2000.0, 90.0f, 10, 8);
    struct Case {
        const char* what;
        RegionState child;
        Footprint jt;
    } cases[] = {
        // Centres at -1/3, 0, +1/3 of the parent cell (4, 4).
        {"aligned at ratio 3", region(1240.0, 2240.0, 30.0f, 9, 6), {4, 4, 6, 5}},
        // A child centre on a parent centre takes the next parent cell.
        {"coincident centres", region(1270.0, 2270.0, 30.0f, 9, 6), {5, 5, 7, 6}},
        {"west and south of the first centre", region(950.0, 1990.0, 30.0f, 9, 6), {1, 1, 3, 2}},
        // Truncation: 10 child columns span 3 whole parent cells.
        {"count not a multiple", region(1240.0, 2240.0, 30.0f, 10, 6), {4, 4, 6, 5}},
        {"300 columns of 30 m", region(-100.0, 2240.0, 30.0f, 300, 6), {1, 4, 100, 5}},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        surge::Solver s(out);
        RegionState wide = parent;
        if (c.child.inum == 300) wide = region(1000.0, 2000.0, 90.0f, 120, 8);
        Footprint jt{};
        surge::searchconnectpoint(s, c.child, wide, jt);
        EXPECT_EQ(jt, c.jt) << c.what;
        std::ostringstream line;
        line << "Connect (i,j):";
        for (int v : c.jt) line << std::string(7 - std::to_string(v).size(), ' ') << v;
        EXPECT_EQ(out.str(), line.str() + "\n") << c.what;
    }
}

TEST(Footprint, NotFoundStopsWithTheRegionErrorReport) {
    std::ostringstream out;
    surge::Solver s(out);
    Footprint jt{};
    // East of the last parent centre (1810 m): no column is found.
    EXPECT_THROW(
        surge::searchconnectpoint(s, region(1810.0, 2240.0, 30.0f, 9, 6), region(1000.0, 2000.0, 90.0f, 10, 8), jt),
        surge::SolverExit);
    EXPECT_EQ(testsupport::split_lines(out.str()),
              (std::vector<std::string>{"Connect (i,j):     -1      4     -1      5", "  *** Region Error ***",
                                        "  *** Inconsistency Region Input *** -1 4 -1 5", " Error Code: 100"}));
}

TEST(Footprint, ExchangeShapesAreCheckedAgainstTheParent) {
    // Parent region 1 (10 x 8, 90 m, rxy 3) and child region 2.
    struct Case {
        const char* what;
        float child_d;
        int child_rxy, inum, jnum;
        Footprint jt;
        bool refused;
    } cases[] = {
        {"ratio 3, inside", 30.0f, 1, 9, 6, {4, 4, 6, 5}, false},
        {"ratio 2", 45.0f, 1, 9, 6, {4, 4, 6, 5}, true},
        {"rounded ratios not 3", 30.0f, 2, 9, 6, {4, 4, 6, 5}, true},
        {"rows not a multiple of 3", 30.0f, 1, 9, 7, {4, 4, 6, 5}, true},
        {"first column", 30.0f, 1, 9, 6, {1, 4, 3, 5}, true},
        {"first row", 30.0f, 1, 9, 6, {4, 1, 6, 2}, true},
        {"last column", 30.0f, 1, 9, 6, {8, 4, 10, 5}, true},
        {"last row", 30.0f, 1, 9, 6, {4, 7, 6, 8}, true},
        {"one cell inside every edge", 30.0f, 1, 24, 18, {2, 2, 9, 7}, false},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        surge::Solver s(out);
        s.ts.na = 2;
        s.ts.regions = {region(1000.0, 2000.0, 90.0f, 10, 8), region(0.0, 0.0, c.child_d, c.inum, c.jnum)};
        s.ts.region(1).rxy = 3;
        s.ts.region(2).rxy = c.child_rxy;
        s.ts.region(2).base = 1;
        s.ts.region(2).jt = c.jt;
        bool refused = false;
        try {
            surge::check_nesting_ratio(s, 2);
            surge::check_nesting_margin(s, 2);
        } catch (const surge::SolverExit& e) {
            refused = true;
            EXPECT_EQ(e.status, 1);
            EXPECT_EQ(testsupport::split_lines(out.str()).back(), " Error Code: 100") << c.what;
        }
        EXPECT_EQ(refused, c.refused) << c.what << "\n" << out.str();
    }
}

namespace {

// A 6 x 5 parent and a 9 x 6 child over its cells (2..4, 2..3).
struct Interpolation {
    static constexpr int pi = 6, pj = 5, ci = 9, cj = 6;
    Footprint jt{2, 2, 4, 3};
    std::vector<float> parent = std::vector<float>(pi * pj + 1, 0.0f);
    std::vector<float> child = std::vector<float>(ci * cj + 1, -1.0f);

    void run() { surge::interpolate2d_c2c(pi, 1, {1, ci, ci, 1, cj, cj}, jt, parent.data(), child.data()); }
};

}  // namespace

TEST(Interpolation, ConstantFieldStaysConstant) {
    Interpolation t;
    for (int k = 1; k <= t.pi * t.pj; ++k) t.parent[static_cast<size_t>(k)] = 1.75f;
    t.run();
    for (int k = 1; k <= t.ci * t.cj; ++k) EXPECT_FLOAT_EQ(t.child[static_cast<size_t>(k)], 1.75f) << k;
}

TEST(Interpolation, LinearFieldIsReproducedAtChildCentres) {
    // Parent f(x, y) = 2 + 0.5 x - 0.25 y at parent cell centres (x = i, y = j);
    // child cell (i, j) is centred at x = jt1 - 1/3 + (i - 1)/3.
    Interpolation t;
    auto f = [](double x, double y) { return 2.0 + 0.5 * x - 0.25 * y; };
    for (int j = 1; j <= t.pj; ++j)
        for (int i = 1; i <= t.pi; ++i) t.parent[static_cast<size_t>(k_of(i, j, t.pi))] = static_cast<float>(f(i, j));
    t.run();
    for (int j = 1; j <= t.cj; ++j)
        for (int i = 1; i <= t.ci; ++i) {
            const double x = t.jt[0] - 1.0 / 3.0 + (i - 1) / 3.0, y = t.jt[1] - 1.0 / 3.0 + (j - 1) / 3.0;
            EXPECT_NEAR(t.child[static_cast<size_t>(k_of(i, j, t.ci))], f(x, y), 2e-6) << i << "," << j;
        }
}

namespace {

// A 5 x 5 parent with a 9 x 9 child at ratio 3 over its cells (2..4, 2..4):
// the ring is the parent's cells (2..4, 2..4) without the centre (3, 3).
// The names are the region arrays the feedback reads and writes (z and dz
// at level 2).
struct Ring {
    static constexpr int pn = 5, cn = 9, R = 3;
    RegionState parent = region(0.0, 0.0, 3.0f, pn, pn), child = region(0.0, 0.0, 1.0f, cn, cn);
    std::vector<float>&p_hz = parent.hz, &p_lm = parent.lm, &p_z = parent.z[1], &p_dz = parent.dz[1];
    std::vector<float>&c_hz = child.hz, &c_z = child.z[1], &c_dz = child.dz[1];
    Footprint& jt = child.jt;
    Ring() {
        p_hz.assign(pn * pn + 1, 7.0f);
        p_lm.assign(pn * pn + 1, 0.0f);
        p_z.assign(pn * pn + 1, 9.0f);
        p_dz.assign(pn * pn + 1, 9.0f);
        for (auto* f : {&c_hz, &c_z, &c_dz}) f->assign(cn * cn + 1, 0.0f);
        jt = {2, 2, 4, 4};
    }

    float& P(std::vector<float>& v, int i, int j) { return v[static_cast<size_t>(k_of(i, j, pn))]; }
    // Sets the first `count` cells (column by column) of the child block
    // under parent cell (ip, jp).
    void block(std::vector<float>& v, int ip, int jp, int count, float value) {
        const int i0 = (ip - jt[0]) * 3 + 1, j0 = (jp - jt[1]) * 3 + 1;
        for (int i = i0; i < i0 + 3; ++i)
            for (int j = j0; j < j0 + 3; ++j)
                if (count-- > 0) v[static_cast<size_t>(k_of(i, j, cn))] = value;
    }
    void jointh() { surge::jointh(child, parent, R); }
    void jointz(LongWave p_nl, LongWave c_nl) {
        parent.nl = p_nl;
        child.nl = c_nl;
        surge::jointz(child, parent, R);
    }
};

}  // namespace

TEST(Feedback, DepthJoinTakesTheMeanOfMoreThanHalfPositiveChildDepths) {
    Ring t;
    t.block(t.c_hz, 2, 2, 4, 3.0f);  // 4 of 9 positive: kept
    t.block(t.c_hz, 3, 2, 5, 3.0f);  // 5 of 9, the other 4 exactly 0
    t.block(t.c_hz, 3, 2, 2, 6.0f);  //   two of them 6: mean (6+6+3+3+3)/5
    t.block(t.c_hz, 4, 2, 9, 3.0f);  // all positive, but a land parent cell
    t.P(t.p_lm, 4, 2) = 1.0f;
    t.block(t.c_hz, 2, 3, 9, -2.0f);  // negative depths do not count
    t.block(t.c_hz, 4, 3, 9, 4.0f);
    t.block(t.c_hz, 3, 3, 9, 1.0f);  // under the ring's centre: not a ring cell
    t.jointh();
    EXPECT_EQ(t.P(t.p_hz, 2, 2), 7.0f);
    EXPECT_FLOAT_EQ(t.P(t.p_hz, 3, 2), 4.2f);
    EXPECT_EQ(t.P(t.p_hz, 4, 2), 7.0f);
    EXPECT_EQ(t.P(t.p_hz, 2, 3), 7.0f);
    EXPECT_EQ(t.P(t.p_hz, 4, 3), 4.0f);
    EXPECT_EQ(t.P(t.p_hz, 3, 3), 7.0f);
    for (int i = 1; i <= 5; ++i) {  // off the ring
        EXPECT_EQ(t.P(t.p_hz, i, 1), 7.0f);
        EXPECT_EQ(t.P(t.p_hz, i, 5), 7.0f);
        EXPECT_EQ(t.P(t.p_hz, 1, i), 7.0f);
        EXPECT_EQ(t.P(t.p_hz, 5, i), 7.0f);
    }
}

TEST(Feedback, LinearParentLevelNeedsMoreThanHalfWetChildCells) {
    Ring t;
    t.block(t.c_z, 2, 2, 9, 0.5f);
    t.block(t.c_hz, 2, 2, 4, 10.0f);  // 4 wet (deeper than 2.5 m) of 9: level 0
    t.block(t.c_hz, 3, 2, 5, 10.0f);  // 5 wet: their mean
    t.block(t.c_z, 3, 2, 5, 0.3f);
    t.block(t.c_z, 3, 2, 1, 0.8f);    //   (0.8 + 4 x 0.3) / 5 = 0.4
    t.block(t.c_hz, 4, 2, 9, 10.0f);  // wet child, parent cell only 2.5 m deep: 0
    t.block(t.c_z, 4, 2, 9, 0.6f);
    t.P(t.p_hz, 4, 2) = 2.5f;
    t.block(t.c_hz, 2, 3, 9, 10.0f);  // a mean below 1e-5: 0
    t.block(t.c_z, 2, 3, 9, 5e-6f);
    t.block(t.c_hz, 3, 3, 9, 10.0f);  // under the centre: not a ring cell
    t.jointz(LongWave::linear, LongWave::linear);
    EXPECT_EQ(t.P(t.p_z, 2, 2), 0.0f);
    EXPECT_FLOAT_EQ(t.P(t.p_z, 3, 2), 0.4f);
    EXPECT_EQ(t.P(t.p_z, 4, 2), 0.0f);
    EXPECT_EQ(t.P(t.p_z, 2, 3), 0.0f);
    EXPECT_EQ(t.P(t.p_z, 3, 3), 9.0f);
    EXPECT_EQ(t.P(t.p_z, 1, 1), 9.0f);
    EXPECT_EQ(t.P(t.p_dz, 3, 2), 9.0f);  // a linear parent's total depth is not written
}

TEST(Feedback, NonLinearParentLevelIsTheBlockMeanOrDry) {
    Ring t;
    t.block(t.c_dz, 2, 2, 1, 1.0f);  // one wet child cell of 9 at level 0.9
    t.block(t.c_z, 2, 2, 1, 0.9f);
    t.block(t.c_z, 3, 2, 9, 0.9f);    // no wet child cell: the parent cell dries
    t.block(t.c_dz, 4, 2, 9, 1e-5f);  // total depth exactly gx is not wet
    t.block(t.c_z, 4, 2, 9, 0.2f);
    t.jointz(LongWave::nonlinear, LongWave::nonlinear);
    EXPECT_FLOAT_EQ(t.P(t.p_z, 2, 2), 0.1f);
    EXPECT_FLOAT_EQ(t.P(t.p_dz, 2, 2), 7.1f);
    EXPECT_EQ(t.P(t.p_z, 3, 2), -7.0f);
    EXPECT_EQ(t.P(t.p_dz, 3, 2), 0.0f);
    EXPECT_EQ(t.P(t.p_z, 4, 2), -7.0f);
    EXPECT_EQ(t.P(t.p_dz, 4, 2), 0.0f);
    EXPECT_EQ(t.P(t.p_z, 3, 3), 9.0f);
    EXPECT_EQ(t.P(t.p_dz, 3, 3), 9.0f);
    EXPECT_EQ(t.P(t.p_z, 5, 5), 9.0f);
}
