// Non-linear continuity and face depths: wet/dry thresholds, never-wet high
// ground, edge inflow, the face-depth means and the wall and run-up rules.
#include "stepping/nl_continuity.h"

#include <gtest/gtest.h>

#include "region_fixture.h"
#include "state/constant.h"

using namespace surge;
using fixture::cell;

namespace {

void run_nlmass(RegionState& rg) {
    nlmass(rg.window(), rg.z[0].data(), rg.z[1].data(), rg.m[0].data(), rg.m_wst.data(), rg.n[0].data(),
           rg.n_sth.data(), rg.upz.data(), rg.dz[1].data(), rg.hz.data(), rg.dt / rg.dxy[0], rg.dt / rg.dxy[1]);
}

void run_caldmn(RegionState& rg) {
    caldmn(rg.window(), rg.hm.data(), rg.hn.data(), rg.ir.data(), rg.z, rg.dz, rg.dm, rg.dn);
}

}  // namespace

TEST(NlMass, WetDryThresholds) {
    // Centre cell of a 3x3 region without fluxes: the new level is the old
    // level plus upz, then rounded, then dried.
    struct Case {
        const char* what;
        float hz, z1, upz, want_z, want_dz;
    } cases[] = {
        // Ground 100.5 m up never wets, whatever water it would hold.
        {"hz -100.5 never wets", -100.5f, 101.0f, 0.0f, 100.5f, 0.0f},
        // Ground exactly 100 m up is computed: 0.5 m of water stays.
        {"hz -100.0 computed", -100.0f, 100.5f, 0.0f, 100.5f, 0.5f},
        {"|v| 5e-11 becomes 0", 2.0f, 0.0f, 5e-11f, 0.0f, 2.0f},
        {"|v| -5e-11 becomes 0", 2.0f, 0.0f, -5e-11f, 0.0f, 2.0f},
        {"|v| 1e-10 kept", 2.0f, 0.0f, 1e-10f, 1e-10f, 2.0f},
        {"depth 0.5e-5 dries", 0.0f, 0.5e-5f, 0.0f, 0.0f, 0.0f},
        {"depth exactly gx stays wet", 0.0f, 1e-5f, 0.0f, 1e-5f, 1e-5f},
        {"negative depth dries onto ground", 0.5f, 0.0f, -0.625f, -0.5f, 0.0f},
        {"positive depth kept", 0.5f, 0.0f, -0.375f, -0.375f, 0.125f},
    };
    for (const Case& c : cases) {
        RegionState rg = fixture::flat_region(3, 3, 5.0f, 1.0f, 10.0f, 10.0f);
        const int k = cell(rg, 2, 2);
        rg.hz[k] = c.hz;
        rg.z[0][k] = c.z1;
        rg.upz[k] = c.upz;
        run_nlmass(rg);
        EXPECT_EQ(rg.z[1][k], c.want_z) << c.what;
        EXPECT_EQ(rg.dz[1][k], c.want_dz) << c.what;
    }
}

TEST(NlMass, HighGroundIgnoresInflow) {
    RegionState rg = fixture::flat_region(3, 3, 5.0f, 1.0f, 10.0f, 10.0f);
    const int k = cell(rg, 2, 2);
    rg.hz[k] = -100.5f;
    rg.m[0][k - 1] = 50.0f;  // strong inflow from the west
    run_nlmass(rg);
    EXPECT_EQ(rg.z[1][k], 100.5f);
    EXPECT_EQ(rg.dz[1][k], 0.0f);
}

TEST(NlMass, FluxDivergenceAndEdgeInflow) {
    // 3x2 region, cx = dt/dx = 0.5, cy = dt/dy = 0.25, depth 5 m; values
    // exact in binary, hand computed:
    // cell (1,1): z 0.25, west inflow 2, east 1, south inflow 4, north 0.5
    //   z = 0.25 - (1 - 2)*0.5 - (0.5 - 4)*0.25 = 1.625, dz = 6.625
    // cell (2,2): west face m(1,2) = -1, east 0, south n(2,1) = 1, north 0
    //   z = 0 - (0 + 1)*0.5 - (0 - 1)*0.25 = -0.25, dz = 4.75
    RegionState rg = fixture::flat_region(3, 2, 5.0f, 1.0f, 2.0f, 4.0f);
    rg.z[0][cell(rg, 1, 1)] = 0.25f;
    rg.m_wst[1] = 2.0f;
    rg.m[0][cell(rg, 1, 1)] = 1.0f;
    rg.n_sth[1] = 4.0f;
    rg.n[0][cell(rg, 1, 1)] = 0.5f;
    rg.m[0][cell(rg, 1, 2)] = -1.0f;
    rg.n[0][cell(rg, 2, 1)] = 1.0f;
    run_nlmass(rg);
    EXPECT_EQ(rg.z[1][cell(rg, 1, 1)], 1.625f);
    EXPECT_EQ(rg.dz[1][cell(rg, 1, 1)], 6.625f);
    EXPECT_EQ(rg.z[1][cell(rg, 2, 2)], -0.25f);
    EXPECT_EQ(rg.dz[1][cell(rg, 2, 2)], 4.75f);
    // Without edge inflow (a top-level region) cell (1,1) only loses water:
    // z = 0.25 - 1*0.5 - 0.5*0.25 = -0.375.
    rg.m_wst[1] = 0.0f;
    rg.n_sth[1] = 0.0f;
    run_nlmass(rg);
    EXPECT_EQ(rg.z[1][cell(rg, 1, 1)], -0.375f);
}

TEST(NlMass, ClosedBasinConservesWater) {
    // Fluxes between wet cells only move water: with closed outer faces the
    // total of the new depths equals the total of the old ones (values exact
    // in binary).
    RegionState rg = fixture::flat_region(4, 3, 2.0f, 1.0f, 4.0f, 4.0f);
    const float flux[] = {0.5f, -0.25f, 0.75f, 1.0f, -0.5f, 0.25f};
    int f = 0;
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i) {
            rg.m[0][cell(rg, i, j)] = flux[f % 6];
            rg.n[0][cell(rg, i, j)] = flux[(f + 3) % 6];
            ++f;
        }
    run_nlmass(rg);
    float total = 0.0f;
    for (int k = 1; k <= rg.cnum; ++k) total += rg.dz[1][k];
    EXPECT_EQ(total, 24.0f);
}

TEST(CalDmn, MeansAndGridEdges) {
    RegionState rg = fixture::flat_region(3, 3, 1.0f, 1.0f, 10.0f, 10.0f);
    // A wet cell of depth 0.4 at both levels beside dry cells: its east and
    // north faces get the mean 0.2 at both levels.
    for (int k = 1; k <= rg.cnum; ++k) rg.dz[0][k] = rg.dz[1][k] = 0.0f;
    const int k = cell(rg, 2, 2);
    rg.dz[0][k] = rg.dz[1][k] = 0.4f;
    // Different depths at the two levels of cell (1,1) and its neighbours:
    // level 1 the mean over both levels, level 2 the mean of the new ones.
    rg.dz[0][cell(rg, 1, 1)] = 1.0f;
    rg.dz[1][cell(rg, 1, 1)] = 2.0f;
    rg.dz[0][cell(rg, 2, 1)] = 3.0f;
    rg.dz[1][cell(rg, 2, 1)] = 4.0f;
    run_caldmn(rg);
    EXPECT_EQ(rg.dm[0][k], 0.2f);
    EXPECT_EQ(rg.dm[1][k], 0.2f);
    EXPECT_EQ(rg.dn[0][k], 0.2f);
    EXPECT_EQ(rg.dn[1][k], 0.2f);
    EXPECT_EQ(rg.dm[0][cell(rg, 1, 1)], 2.5f);
    EXPECT_EQ(rg.dm[1][cell(rg, 1, 1)], 3.0f);
    // The last column's east faces and the last row's north faces are 0 at
    // both levels (the fixture preset them to 1).
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(rg.dm[0][cell(rg, 3, j)], 0.0f);
        EXPECT_EQ(rg.dm[1][cell(rg, 3, j)], 0.0f);
    }
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(rg.dn[0][cell(rg, i, 3)], 0.0f);
        EXPECT_EQ(rg.dn[1][cell(rg, i, 3)], 0.0f);
    }
}

TEST(CalDmn, WallFacesAndRounding) {
    // East face of cell (1,1) in a 2x1 region, crest depth h (still-water
    // depth of the face), the levels equal at both time levels. Depths below
    // gx become 0.
    struct Case {
        const char* what;
        int type;
        float h, za, zb, dza, dzb, want;
    } cases[] = {
        {"crest above both sides", 1, -1.0f, 0.5f, 0.8f, 2.0f, 2.0f, 0.0f},
        {"0.25 m over the crest, a wet only", 1, -1.0f, 1.25f, -3.0f, 2.0f, 0.0f, 0.25f},
        {"0.25 m over the crest, b wet only", 100, -1.0f, -3.0f, 1.25f, 0.0f, 2.0f, 0.25f},
        {"both over the crest", 2, -1.0f, 1.5f, 1.25f, 3.0f, 3.0f, 0.375f},
        {"only a over the crest", 1, -1.0f, 1.5f, 0.5f, 3.0f, 3.0f, 0.5f},
        {"only b over the crest", 1, -1.0f, 0.5f, 1.25f, 3.0f, 3.0f, 0.25f},
        {"both dry", 1, -1.0f, 1.5f, 1.5f, 0.0f, 0.0f, 0.0f},
        {"failed wall: plain mean", -1, -1.0f, 0.5f, 0.5f, 2.0f, 3.0f, 2.5f},
        {"mean 0.8e-5 below gx", 0, 0.0f, 0.0f, 0.0f, 1.6e-5f, 0.0f, 0.0f},
        {"mean exactly gx", 0, 0.0f, 0.0f, 0.0f, 2e-5f, 0.0f, 1e-5f},
        {"wall head below gx", 100, -1.0f, 1.000005f, -3.0f, 2.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        RegionState rg = fixture::flat_region(2, 1, 2.0f, 1.0f, 10.0f, 10.0f);
        rg.ir[2] = c.type;
        rg.hm[1] = c.h;
        rg.z[0][1] = rg.z[1][1] = c.za;
        rg.z[0][2] = rg.z[1][2] = c.zb;
        rg.dz[0][1] = rg.dz[1][1] = c.dza;
        rg.dz[0][2] = rg.dz[1][2] = c.dzb;
        run_caldmn(rg);
        EXPECT_EQ(rg.dm[0][1], c.want) << c.what;
        EXPECT_EQ(rg.dm[1][1], c.want) << c.what;
    }
}

TEST(CalDmn, WallFaceUsesTimeMeans) {
    // Levels 1.0 then 2.0 on side a (mean 1.5 -> head 0.5 over a crest at
    // -1), side b dry at level 1 and wet at level 2 (mean depth 0.5 > 0, so
    // wet) at levels 0 then 1 (mean 0.5 -> head below the crest).
    RegionState rg = fixture::flat_region(2, 1, 2.0f, 1.0f, 10.0f, 10.0f);
    rg.ir[2] = 1;
    rg.hm[1] = -1.0f;
    rg.z[0][1] = 1.0f;
    rg.z[1][1] = 2.0f;
    rg.z[0][2] = 0.0f;
    rg.z[1][2] = 1.0f;
    rg.dz[0][2] = 0.0f;
    rg.dz[1][2] = 1.0f;
    run_caldmn(rg);
    EXPECT_EQ(rg.dm[0][1], 0.5f);
    EXPECT_EQ(rg.dm[1][1], 0.5f);
}

TEST(CalDmnWb, RuleWithoutRounding) {
    float d1 = -1.0f, d2 = -1.0f;
    caldmnwb(-0.999995f, -3.0f, 1.0f, 0.0f, 1.0f, d1, d2);  // head 0.5e-5, below gx, kept
    EXPECT_EQ(d1, -0.999995f + 1.0f);
    EXPECT_EQ(d2, d1);
    caldmnwb(1.3f, 1.3f, 0.0f, 0.0f, -1.0f, d1, d2);  // both dry
    EXPECT_EQ(d1, 0.0f);
    EXPECT_EQ(d2, 0.0f);
}

TEST(Runup, FaceDepthRules) {
    struct Case {
        float za, zb, dza, dzb, ha, hb, dface, want;
    } cases[] = {
        {0.5f, 0.0f, 1.0f, 0.0f, 0.5f, -0.25f, 9.0f, 0.25f},  // a wet, b dry: level over b's ground
        {0.5f, 0.0f, 1.0f, 0.0f, 0.5f, -0.75f, 9.0f, 0.0f},   // b's ground above a's level
        {0.0f, 0.5f, 0.0f, 1.0f, -0.25f, 0.5f, 9.0f, 0.25f},  // b wet, a dry
        {0.0f, 0.5f, 0.0f, 1.0f, -0.75f, 0.5f, 9.0f, 0.0f},
        {0.5f, 0.4f, 1.0f, 2.0f, 0.5f, 1.6f, 1.75f, 1.75f},  // both wet: the given depth
        {0.5f, 0.4f, 0.0f, 0.0f, 0.5f, 1.6f, 1.75f, 0.0f},   // both dry
    };
    for (const Case& c : cases)
        EXPECT_EQ(runup(c.za, c.zb, c.dza, c.dzb, c.ha, c.hb, c.dface), c.want) << c.za << " " << c.hb;
}
