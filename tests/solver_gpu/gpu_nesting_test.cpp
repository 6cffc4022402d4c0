// Nesting exchange on the device against the CPU solver's feedback and
// boundary fluxes, with hand-computed blocks for the rules in which the two
// builds differ, in every block order of the host runtime.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "device_case.h"
#include "nesting/nesting.h"
#include "nesting/nesting_flux.h"
#include "state/constant.h"

using surge::DeviceArray;
using surge::LongWave;
using surge::RegionState;
namespace ht = hostcuda::testing;

namespace {

constexpr LongWave kLin = LongWave::linear, kNl = LongWave::nonlinear;

class GpuNesting : public ::testing::Test {
protected:
    void SetUp() override { ht::reset(); }
    void TearDown() override { ht::reset(); }
};

// A 16 x 8 parent and a 36 x 12 child over its cells (3..14, 3..6): the
// child's grid spans 2 x 2 launch blocks.
constexpr int kPi = 16, kPj = 8, kCi = 36, kCj = 12;
const std::array<int, 4> kJt{3, 3, 14, 6};

// Child still-water depths: deep, shallow (0..2.5 m) or land, each cell
// drawn from `kinds` (d deep, s shallow, l land).
float draw_depth(std::mt19937& rng, const std::string& kinds) {
    std::uniform_int_distribution<size_t> pick(0, kinds.size() - 1);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    switch (kinds[pick(rng)]) {
        case 'd': return 3.0f + 40.0f * u(rng);
        case 's': return 0.1f + 2.3f * u(rng);
        default: return -0.1f - 3.0f * u(rng);
    }
}

// Fills a region's new level (and a non-linear region's total depth, with
// the continuity kernel's dry rule) from random levels over its depths.
void random_levels(std::mt19937& rng, RegionState& rg) {
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int k = 1; k <= rg.cnum; ++k) {
        float z = u(rng);
        if (rg.nl == surge::LongWave::linear) {
            if (rg.hz[k] <= surge::wall) z = 0.0f;
        } else {
            float d = z + rg.hz[k];
            if (d < surge::gx) d = 0.0f, z = -rg.hz[k];
            rg.dz[1][k] = d;
        }
        rg.z[1][k] = z;
    }
}

struct Pair {
    devcase::Case c;
    RegionState cpu_parent, cpu_child;
};

// Puts parent and child on the device with the host state as set, and keeps
// a copy for the CPU twin.
void setup(Pair& p, RegionState parent, RegionState child) {
    p.cpu_parent = parent;
    p.cpu_child = child;
    p.c.set_regions({std::move(parent), std::move(child)});
    p.c.to_device();
    for (int r = 1; r <= 2; ++r) {
        const RegionState& rg = p.c.region(r);
        gpulayer::write_device(p.c.layer(), r, DeviceArray::z, 1, gpulayer::cells(rg.z[1], rg.cnum));
        if (rg.nl == surge::LongWave::nonlinear)
            gpulayer::write_device(p.c.layer(), r, DeviceArray::dz, 1, gpulayer::cells(rg.dz[1], rg.cnum));
    }
}

void cpu_jointz(RegionState& p, const RegionState& c) { surge::jointz(c, p, 3); }

}  // namespace

TEST_F(GpuNesting, FeedbackMatchesTheCpuBitForBit) {
    // Whatever the child's cells (deep, shallow or land), the ring of the
    // parent gets the CPU's bits, and no other parent cell changes: both
    // builds count a child cell wet by the child's own rule.
    struct Case {
        const char* what;
        LongWave parent_nl, child_nl;
    } cases[] = {
        {"linear parent, linear child", kLin, kLin},
        {"non-linear parent, non-linear child", kNl, kNl},
        {"non-linear parent, linear child", kNl, kLin},
        {"linear parent, non-linear child", kLin, kNl},
    };
    for (const Case& k : cases) {
        for (const ht::BlockOrder order : devcase::kOrders) {
            SCOPED_TRACE(std::string(k.what) + ", block order " + std::to_string(static_cast<int>(order)));
            std::mt19937 rng(11);
            RegionState parent = devcase::region(kPi, kPj, k.parent_nl, 0.0f);
            RegionState child = devcase::region(kCi, kCj, k.child_nl, 0.0f);
            devcase::nest(child, 1, parent, kJt);
            for (int c = 1; c <= parent.cnum; ++c) parent.hz[c] = draw_depth(rng, "dddsl");
            for (int c = 1; c <= child.cnum; ++c) child.hz[c] = draw_depth(rng, "dsl");
            random_levels(rng, parent);
            random_levels(rng, child);
            Pair p;
            setup(p, parent, child);
            ht::set_block_order(order, 5);
            p.c.layer().deRariruvJointZ(2, 1, surge::to_int(k.parent_nl));
            cpu_jointz(p.cpu_parent, p.cpu_child);
            EXPECT_TRUE(gpulayer::same_bits(gpulayer::read_device<float>(p.c.layer(), 1, DeviceArray::z, 1),
                                            gpulayer::cells(p.cpu_parent.z[1], parent.cnum)));
            if (k.parent_nl == LongWave::nonlinear) {
                EXPECT_TRUE(gpulayer::same_bits(gpulayer::read_device<float>(p.c.layer(), 1, DeviceArray::dz, 1),
                                                gpulayer::cells(p.cpu_parent.dz[1], parent.cnum)));
            }
            // The ring did change: the test is not passing on untouched fields.
            EXPECT_FALSE(gpulayer::same_bits(gpulayer::read_device<float>(p.c.layer(), 1, DeviceArray::z, 1),
                                             gpulayer::cells(parent.z[1], parent.cnum)));
        }
    }
}

TEST_F(GpuNesting, FeedbackOfOneBlockByHand) {
    // A 5 x 5 parent whose centre cell (3, 3) lies over a 3 x 3 child: the
    // ring is that one cell. Child cell c (south row first) is deep (d, 10 m,
    // level c), shallow (s, 2 m) or land (l, -1 m); a linear child's shallow
    // and land cells hold level 0, a non-linear child's are dry.
    struct Case {
        const char* what;
        LongWave parent_nl, child_nl;
        const char* cells;
        float parent_hz;
        float want_z, want_dz;  // want_dz only for a non-linear parent
    } cases[] = {
        // Linear parent: more than half (5 of 9) wet gives their mean.
        {"four wet cells give 0", kLin, kLin, "ddddlllll", 10.0f, 0.0f, 0.0f},
        {"five wet cells give their mean", kLin, kLin, "dddddllll", 10.0f, 3.0f, 0.0f},
        {"parent not deeper than 2.5 m gets 0", kLin, kLin, "ddddddddd", 2.5f, 0.0f, 0.0f},
        // A linear child keeps its cells of 2.5 m or less dry at level 0:
        // they do not count, so four wet cells of nine give 0 (counted, the
        // shallow cell would give (1+2+3+4+0)/5 = 2).
        {"shallow cell of a linear child is dry", kLin, kLin, "ddddsllll", 10.0f, 0.0f, 0.0f},
        {"shallow cells do not dilute the mean", kLin, kLin, "dddddssss", 10.0f, 3.0f, 0.0f},
        // A non-linear child's sea cell that ran dry holds its ground level
        // -2 m: it does not count ((1+...+5)/5, counted it would give
        // (15 - 8)/9).
        {"dry sea cell of a non-linear child", kLin, kNl, "dddddssss", 10.0f, 3.0f, 0.0f},
        // Non-linear parent: the sum of the wet levels over 9 cells.
        {"three wet cells over nine", kNl, kNl, "dldldllll", 10.0f, 1.0f, 11.0f},
        {"no wet cell dries the parent", kNl, kNl, "lllllllll", 10.0f, -10.0f, 0.0f},
        {"parent on land stays dry", kNl, kNl, "ddlllllll", -1.0f, 1.0f, 0.0f},
        // A linear child under a non-linear parent: wet above 2.5 m.
        {"linear child, shallow cells are dry", kNl, kLin, "sssssssss", 10.0f, -10.0f, 0.0f},
        {"linear child, deep cells are wet", kNl, kLin, "dddssssss", 10.0f, 6.0f / 9.0f, 10.0f + 6.0f / 9.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RegionState parent = devcase::region(5, 5, k.parent_nl, k.parent_hz);
        RegionState child = devcase::region(3, 3, k.child_nl, 0.0f);
        devcase::nest(child, 1, parent, {3, 3, 3, 3});
        for (int c = 1; c <= 9; ++c) {
            const char kind = k.cells[c - 1];
            const bool deep = kind == 'd';
            child.hz[c] = deep ? 10.0f : kind == 's' ? 2.0f : -1.0f;
            if (k.child_nl == LongWave::linear) {
                child.z[1][c] = deep ? static_cast<float>(c) : 0.0f;
            } else {
                child.z[1][c] = deep ? static_cast<float>(c) : -child.hz[c];
                child.dz[1][c] = deep ? child.hz[c] + child.z[1][c] : 0.0f;
            }
        }
        Pair p;
        setup(p, parent, child);
        p.c.layer().deRariruvJointZ(2, 1, surge::to_int(k.parent_nl));
        const int centre = 2 * 5 + 2;
        EXPECT_FLOAT_EQ(gpulayer::read_device<float>(p.c.layer(), 1, DeviceArray::z, 1)[centre], k.want_z);
        if (k.parent_nl == LongWave::nonlinear) {
            EXPECT_FLOAT_EQ(gpulayer::read_device<float>(p.c.layer(), 1, DeviceArray::dz, 1)[centre], k.want_dz);
        }
    }
}

namespace {

// Parent fluxes (both levels) random; child depths deep, with land cells on
// its edges; child edge arrays hold a sentinel.
Pair flux_pair(int rtr, int rc) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    RegionState parent = devcase::region(kPi, kPj, LongWave::linear, 20.0f);
    RegionState child = devcase::region(kCi, kCj, LongWave::nonlinear, 20.0f);
    devcase::nest(child, 1, parent, kJt);
    parent.rt = rc * rtr;
    child.rt = rc;
    for (auto* f : {&parent.m, &parent.n})
        for (auto& level : *f)
            for (int c = 1; c <= parent.cnum; ++c) level[c] = u(rng);
    for (int c = 1; c <= child.cnum; c += 7) child.hz[c] = -1.0f;
    child.hz[1] = -1.0f;         // south-west corner on land
    child.hz[kCi * kCj] = 0.0f;  // north-east corner without depth
    for (int c = 1; c <= child.cnum; ++c) child.m[1][c] = child.n[1][c] = -7.0f;
    std::fill(child.m_wst.begin(), child.m_wst.end(), -7.0f);
    std::fill(child.n_sth.begin(), child.n_sth.end(), -7.0f);
    Pair p;
    p.cpu_parent = parent;
    p.cpu_child = child;
    p.c.set_regions({std::move(parent), std::move(child)});
    p.c.to_device();
    const RegionState& pr = p.c.region(1);
    const RegionState& ch = p.c.region(2);
    for (int level : {0, 1}) {
        gpulayer::write_device(p.c.layer(), 1, DeviceArray::m, level, gpulayer::cells(pr.m[level], pr.cnum));
        gpulayer::write_device(p.c.layer(), 1, DeviceArray::n, level, gpulayer::cells(pr.n[level], pr.cnum));
    }
    gpulayer::write_device(p.c.layer(), 2, DeviceArray::m, 1, gpulayer::cells(ch.m[1], ch.cnum));
    gpulayer::write_device(p.c.layer(), 2, DeviceArray::n, 1, gpulayer::cells(ch.n[1], ch.cnum));
    gpulayer::write_device(p.c.layer(), 2, DeviceArray::mwst, 0, std::vector<float>(kCj, -7.0f));
    gpulayer::write_device(p.c.layer(), 2, DeviceArray::nsth, 0, std::vector<float>(kCi, -7.0f));
    return p;
}

}  // namespace

TEST_F(GpuNesting, BoundaryFluxesMatchTheCpuAndDryEdgeCellsGetZero) {
    // The CPU's interpolation in space and time, bit for bit, on every edge
    // cell with positive still-water depth; an edge cell without depth gets 0
    // on each of its lines (a rule of the device only). Steps on which the
    // child is not due leave the edges alone.
    struct Case {
        int rtr, rc, step;
    } cases[] = {{3, 1, 1}, {3, 1, 2}, {3, 1, 3}, {3, 3, 2}, {3, 3, 5}, {3, 3, 8}, {3, 3, 3}, {1, 1, 7}, {1, 3, 5}};
    for (const Case& k : cases) {
        for (const ht::BlockOrder order : devcase::kOrders) {
            SCOPED_TRACE("rtr " + std::to_string(k.rtr) + " rc " + std::to_string(k.rc) + " step " +
                         std::to_string(k.step) + " order " + std::to_string(static_cast<int>(order)));
            Pair p = flux_pair(k.rtr, k.rc);
            ht::set_block_order(order, 9);
            p.c.layer().deRariruvJointMN(2, 1, k.rtr, k.step, k.rc);
            RegionState& pc = p.cpu_parent;
            RegionState& cc = p.cpu_child;
            surge::jointmn(pc, cc, 3, k.rtr, k.step, k.rc);
            const bool due = k.rc == 1 || k.step % k.rc == k.rc / 2 + 1;
            // The device rule on top of the CPU's result.
            auto dry = [&](int i, int j) { return cc.hz[(j - 1) * kCi + i] <= 0.0f; };
            std::vector<float> want_sth(cc.n_sth.begin() + 1, cc.n_sth.end());
            std::vector<float> want_wst(cc.m_wst.begin() + 1, cc.m_wst.end());
            std::vector<float> want_m = gpulayer::cells(cc.m[1], cc.cnum), want_n = gpulayer::cells(cc.n[1], cc.cnum);
            if (due) {
                for (int i = 1; i <= kCi; ++i) {
                    if (dry(i, 1)) want_sth[i - 1] = 0.0f;
                    if (dry(i, kCj)) want_n[(kCj - 1) * kCi + i - 1] = 0.0f;
                }
                for (int j = 1; j <= kCj; ++j) {
                    if (dry(1, j)) want_wst[j - 1] = 0.0f;
                    if (dry(kCi, j)) want_m[(j - 1) * kCi + kCi - 1] = 0.0f;
                }
            }
            EXPECT_TRUE(gpulayer::same_bits(gpulayer::read_device<float>(p.c.layer(), 2, DeviceArray::nsth), want_sth));
            EXPECT_TRUE(gpulayer::same_bits(gpulayer::read_device<float>(p.c.layer(), 2, DeviceArray::mwst), want_wst));
            EXPECT_TRUE(gpulayer::same_bits(gpulayer::read_device<float>(p.c.layer(), 2, DeviceArray::m, 1), want_m));
            EXPECT_TRUE(gpulayer::same_bits(gpulayer::read_device<float>(p.c.layer(), 2, DeviceArray::n, 1), want_n));
            if (due) {
                // Both dry corners: 0 on both of their lines.
                EXPECT_EQ(want_sth[0], 0.0f);
                EXPECT_EQ(want_wst[0], 0.0f);
                EXPECT_EQ(want_m[kCi * kCj - 1], 0.0f);
                EXPECT_EQ(want_n[kCi * kCj - 1], 0.0f);
            }
        }
    }
}

TEST_F(GpuNesting, BoundaryFluxWeightsByHand) {
    // Ratio 1: the parent's new fluxes. Parent n of the row south of the
    // footprint is 3 (i - 1) in parent column i. Child column 0 takes 1/3 of
    // parent column jt0 - 1 (3) and 2/3 of column jt0 (6), child column 1
    // column jt0 alone, and so on a third of a parent cell per column.
    Pair p = flux_pair(1, 1);
    std::vector<float> hz(kCi * kCj, 20.0f);
    gpulayer::write_device(p.c.layer(), 2, DeviceArray::hz, 0, hz);
    std::vector<float> pn(kPi * kPj, 0.0f);
    for (int i = 1; i <= kPi; ++i) pn[(kJt[1] - 2) * kPi + i - 1] = 3.0f * static_cast<float>(i - 1);
    gpulayer::write_device(p.c.layer(), 1, DeviceArray::n, 1, pn);
    p.c.layer().deRariruvJointMN(2, 1, 1, 1, 1);
    const std::vector<float> sth = gpulayer::read_device<float>(p.c.layer(), 2, DeviceArray::nsth);
    EXPECT_FLOAT_EQ(sth[0], 5.0f);
    EXPECT_FLOAT_EQ(sth[1], 6.0f);
    EXPECT_FLOAT_EQ(sth[2], 7.0f);
    EXPECT_FLOAT_EQ(sth[3], 8.0f);
    EXPECT_FLOAT_EQ(sth[4], 9.0f);
}
