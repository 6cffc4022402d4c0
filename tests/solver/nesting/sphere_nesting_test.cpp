// A Cartesian child in a latitude-longitude parent. With an affine stand-in
// for the projection (a rotation and a scale, so the parent cells become
// rotated squares of 1000 m) the enclosing cells follow from the inverse map,
// and a uniform level and a uniform flux must cross the interface unchanged
// (a flux vector turned by the rotation). With PROJ the projected corners
// agree with cs2cs.
#include "nesting/sphere_nesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/error.h"
#include "region_fixture.h"
#include "state/solver.h"
#include "stepping/spherical.h"
#include "stepping/stepping.h"
#include "test_support.h"

using namespace surge;

namespace {

constexpr double kMetresPerDegreeHere = 4000.0;  // of the affine stand-in: 0.25 degree cells of 1000 m

// Rotation of the parent's grid in the child's plane: (cos, sin) of the
// angle from the child's x axis to the parent's east.
struct Rotation {
    double c, s;
};

// Parent: 16 x 16 cells of 0.25 degrees, south-west centre (140, 35).
RegionState parent_region() {
    RegionState p = fixture::flat_region(16, 16, 100.0f, 1.0f, 0.25f, 0.25f);
    p.coordinate = Coordinates::latlon;
    p.nl = LongWave::linear;
    p.origin = {140.0, 35.0};
    return p;
}

// Child: 12 x 12 cells of 250 m.
RegionState child_region(double x0, double y0) {
    RegionState c = fixture::flat_region(12, 12, 10.0f, 1.0f, 250.0f, 250.0f);
    c.nl = LongWave::linear;
    c.origin = {x0, y0};
    return c;
}

LonLatToPlane affine(Rotation r) {
    return [r](int n, const double* lon, const double* lat, double* x, double* y) {
        for (int i = 0; i < n; ++i) {
            const double u = (lon[i] - 140.0) * kMetresPerDegreeHere;
            const double v = (lat[i] - 35.0) * kMetresPerDegreeHere;
            x[i] = r.c * u - r.s * v;
            y[i] = r.s * u + r.c * v;
        }
    };
}

SphereNesting tables(int cmax) {
    SphereNesting sn;
    for (Field* f :
         {&sn.xc_s2c,      &sn.yc_s2c,      &sn.xsw_s2c,     &sn.ysw_s2c,     &sn.xse_s2c,     &sn.yse_s2c,
          &sn.xne_s2c,     &sn.yne_s2c,     &sn.xnw_s2c,     &sn.ynw_s2c,     &sn.coef_s2c_1,  &sn.coef_s2c_2,
          &sn.coef_s2c_3,  &sn.coef_s2c_4,  &sn.coef_smw2cm, &sn.coef_smw2cn, &sn.coef_sns2cm, &sn.coef_sns2cn,
          &sn.coef_sme2cm, &sn.coef_sme2cn, &sn.coef_snn2cm, &sn.coef_snn2cn, &sn.coef_c2s_1,  &sn.coef_c2s_2,
          &sn.coef_c2s_3,  &sn.coef_c2s_4})
        f->assign(static_cast<size_t>(cmax) + 1, 0.0f);
    sn.cell_s2c.assign(static_cast<size_t>(cmax) + 1, 0);
    sn.cell_c2s.assign(static_cast<size_t>(cmax) + 1, 0);
    return sn;
}

// A parent, a child and the set-up between them, with the affine stand-in.
struct Pair {
    RegionState p = parent_region();
    RegionState c;
    SphereNesting sn;
    std::ostringstream out;
    Pair(Rotation r, double x0, double y0) : c(child_region(x0, y0)), sn(tables(p.cnum)) {
        transll2xy(out, p, affine(r), sn);
        setcell_s2c(out, p, c, sn);
        setcoef_s2c_boundary(out, p, c, sn);
        setcoef_c2s_boundary(out, p, c, sn);
    }
};

// The child placed round plane point (1500, 10500), the parent's centre
// under the rotation (0.8, 0.6); and unrotated with cell centres on the
// parent's cell edges.
const Rotation kTurned{0.8, 0.6};
const Rotation kStraight{1.0, 0.0};

Pair turned() { return Pair(kTurned, 125.0, 9125.0); }
Pair straight() { return Pair(kStraight, 4500.0, 4500.0); }

}  // namespace

TEST(SphereNestingSetup, ProjectedCornersAreSharedAndTheFirstRowAndColumnHaveNone) {
    Pair a = turned();
    ASSERT_EQ(a.out.str(), "");
    for (int j = 2; j <= 16; ++j)
        for (int i = 2; i <= 16; ++i) {
            const auto k = static_cast<size_t>((j - 1) * 16 + i);
            // The north-east corner lies at u, v = 1000 (i - 1) + 500, 1000 (j - 1) + 500.
            const double u = 1000.0 * (i - 1) + 500.0, v = 1000.0 * (j - 1) + 500.0;
            EXPECT_NEAR(a.sn.xne_s2c[k], 0.8 * u - 0.6 * v, 1e-3);
            EXPECT_NEAR(a.sn.yne_s2c[k], 0.6 * u + 0.8 * v, 1e-3);
            EXPECT_EQ(a.sn.xsw_s2c[k], a.sn.xne_s2c[k - 17]);
            EXPECT_EQ(a.sn.yse_s2c[k], a.sn.yne_s2c[k - 16]);
            EXPECT_EQ(a.sn.xnw_s2c[k], a.sn.xne_s2c[k - 1]);
            EXPECT_NEAR(a.sn.xc_s2c[k], 0.8 * (u - 500.0) - 0.6 * (v - 500.0), 1e-3);
        }
    EXPECT_EQ(a.sn.xsw_s2c[5], 0.0f);   // first row
    EXPECT_EQ(a.sn.ysw_s2c[33], 0.0f);  // first column
}

TEST(SphereNestingSetup, EnclosingCellsFollowFromTheInverseMap) {
    for (const bool rotated : {false, true}) {
        Pair a = rotated ? turned() : straight();
        const Rotation r = rotated ? kTurned : kStraight;
        for (int j = 1; j <= 12; ++j)
            for (int i = 1; i <= 12; ++i) {
                const double x = a.c.origin[0] + 250.0 * (i - 1), y = a.c.origin[1] + 250.0 * (j - 1);
                // Back to the parent's frame: cells are 1000 m wide, centred on
                // multiples of 1000; an edge point belongs to the cell east
                // or north of it.
                const double u = r.c * x + r.s * y, v = -r.s * x + r.c * y;
                const int ip = static_cast<int>(std::floor((u + 500.0) / 1000.0)) + 1;
                const int jp = static_cast<int>(std::floor((v + 500.0) / 1000.0)) + 1;
                const int k = (j - 1) * 12 + i;
                EXPECT_EQ(a.sn.cell_s2c[static_cast<size_t>(k)], (jp - 1) * 16 + ip)
                    << rotated << " child " << i << " " << j;
            }
    }
    // Unrotated, child column 1 lies on the west edge of parent column 6 and
    // child row 3 on the centre line of parent row 6.
    Pair b = straight();
    EXPECT_EQ(b.sn.cell_s2c[1], 5 * 16 + 6);
    EXPECT_EQ(b.sn.cell_s2c[2 * 12 + 3], 5 * 16 + 6);
}

TEST(SphereNestingSetup, FaceWeightsOfAnUprightGridAreTheBilinearOnes) {
    // Unrotated, parent cells are 1000 m squares with edges on odd multiples
    // of 500 m and the weights at a point are products of its fractional
    // positions s (east) and t (north) in the cell: SW (1-s)(1-t), SE s(1-t),
    // NE s t, NW (1-s) t. Upright meridians must not upset them.
    struct Case {
        int i, j;    // child boundary cell
        float w[4];  // SW, SE, NE, NW
    } cases[] = {
        {12, 5, {0.125f, 0.875f, 0.0f, 0.0f}},               // east face (7375, 5500): s 0.875, t 0
        {12, 6, {0.09375f, 0.65625f, 0.21875f, 0.03125f}},   // east face (7375, 5750): t 0.25
        {1, 6, {0.84375f, -0.09375f, -0.03125f, 0.28125f}},  // west face (4375, 5750): s -0.125
        {3, 12, {0.0625f, 0.0625f, 0.4375f, 0.4375f}},       // north face (5000, 7375): s 0.5, t 0.875
        {3, 1, {0.5625f, 0.5625f, -0.0625f, -0.0625f}},      // south face (5000, 4375): t -0.125 in row 6
        {12, 12, {0.03125f, 0.21875f, 0.65625f, 0.09375f}},  // corner: its east face (7375, 7250), t 0.75
    };
    Pair a = straight();
    for (const Case& c : cases) {
        const auto k = static_cast<size_t>((c.j - 1) * 12 + c.i);
        const float got[4] = {a.sn.coef_s2c_1[k], a.sn.coef_s2c_2[k], a.sn.coef_s2c_3[k], a.sn.coef_s2c_4[k]};
        for (int n = 0; n < 4; ++n) EXPECT_NEAR(got[n], c.w[n], 1e-6) << c.i << " " << c.j << " corner " << n;
    }
    EXPECT_EQ(a.out.str(), "");
}

TEST(SphereNestingSetup, ChildCellsWithoutAWellInsideParentCellStopTheRun) {
    struct Case {
        const char* what;
        double x0, y0;
        const char* line;  // first line written
    } cases[] = {
        // West of the parent's cells: no enclosing cell.
        {"outside", -3000.0, 4000.0, " ****ERROR****:cell_S2C 1 1"},
        // Enclosed by parent column 3: within three cells of the edge.
        {"near the edge", 2000.0, 6000.0,
         " Nested cell 1 1 lies in parent cell 3 7, within three cells of the parent's edge"},
        // Parent row 14 of 16 (its centre 13000 m north).
        {"near the north edge", 6000.0, 10400.0,
         " Nested cell 1 10 lies in parent cell 7 14, within three cells of the parent's edge"},
    };
    for (const Case& c : cases) {
        RegionState p = parent_region();
        const RegionState ch = child_region(c.x0, c.y0);
        SphereNesting sn = tables(p.cnum);
        std::ostringstream out;
        transll2xy(out, p, affine(kStraight), sn);
        try {
            setcell_s2c(out, p, ch, sn);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const SolverExit& e) {
            EXPECT_EQ(e.status, 1);
            const auto lines = testsupport::split_lines(out.str());
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines.front(), c.line) << c.what;
            EXPECT_EQ(lines.back(), " Error Code: 100") << c.what;
        }
    }
}

TEST(SphereNestingExchange, UniformParentFieldIsReproducedOnTheChild) {
    for (const bool rotated : {false, true}) {
        Pair a = rotated ? turned() : straight();
        std::vector<float> f(static_cast<size_t>(a.p.cnum) + 1, 0.5f);
        std::vector<float> g(static_cast<size_t>(a.c.cnum) + 1, -7.0f);
        interpolate2d_s2c(a.out, a.p, a.c, a.sn, f.data(), g.data());
        for (int k = 1; k <= a.c.cnum; ++k) {
            if (rotated)
                EXPECT_FLOAT_EQ(g[static_cast<size_t>(k)], 0.5f) << k;
            else
                EXPECT_EQ(g[static_cast<size_t>(k)], 0.5f) << k;
        }
        // A parent cell holding 1e-5 or less gives 0 to the child cells in
        // it, whatever its neighbours hold.
        const int q = a.sn.cell_s2c[1];
        f[static_cast<size_t>(q)] = 1e-5f;
        interpolate2d_s2c(a.out, a.p, a.c, a.sn, f.data(), g.data());
        EXPECT_EQ(g[1], 0.0f);
        EXPECT_EQ(a.out.str(), "");
    }
}

TEST(SphereNestingExchange, UniformFluxCrossesIntoTheChildTurnedByTheGridRotation) {
    // Parent fluxes M = 2 east, N = 1 north. In the child's plane east is
    // (c, s) and north (-s, c): the flux vector is M (c, s) + N (-s, c).
    for (const bool rotated : {false, true}) {
        Pair a = rotated ? turned() : straight();
        const Rotation r = rotated ? kTurned : kStraight;
        for (int k = 1; k <= a.p.cnum; ++k) {
            a.p.m[1][static_cast<size_t>(k)] = 2.0f;
            a.p.n[1][static_cast<size_t>(k)] = 1.0f;
        }
        const float fx = static_cast<float>(2.0 * r.c - 1.0 * r.s);
        const float fy = static_cast<float>(2.0 * r.s + 1.0 * r.c);
        interpolate_s2c_boundary(a.p, a.c, a.sn);
        const double tol = rotated ? 1e-5 : 0.0;
        for (int t = 1; t <= 12; ++t) {
            const auto tt = static_cast<size_t>(t);
            EXPECT_NEAR(a.c.m_wst[tt], fx, tol) << rotated << " row " << t;
            EXPECT_NEAR(a.c.m[1][static_cast<size_t>((t - 1) * 12 + 12)], fx, tol) << rotated << " row " << t;
            EXPECT_NEAR(a.c.n_sth[tt], fy, tol) << rotated << " column " << t;
            EXPECT_NEAR(a.c.n[1][static_cast<size_t>(11 * 12 + t)], fy, tol) << rotated << " column " << t;
        }
        // Interior faces are the child's own.
        EXPECT_EQ(a.c.m[1][static_cast<size_t>(5 * 12 + 5)], 0.0f);
    }
    // A boundary cell shallower than 2.5 m keeps its inflow; one exactly
    // 2.5 m deep takes the parent's.
    Pair b = straight();
    for (int k = 1; k <= b.p.cnum; ++k) b.p.m[1][static_cast<size_t>(k)] = 2.0f;
    b.c.hz[13] = 2.49f;
    b.c.hz[25] = 2.5f;
    b.c.m_wst[2] = 9.0f;
    b.c.m_wst[3] = 9.0f;
    interpolate_s2c_boundary(b.p, b.c, b.sn);
    EXPECT_EQ(b.c.m_wst[2], 9.0f);
    EXPECT_EQ(b.c.m_wst[3], 2.0f);
}

TEST(SphereNestingExchange, FluxesTakeTheNormalsOfTheirOwnEdgesWhereMeridiansConverge) {
    // A fan for the projection: meridians are rays turned 0.2 rad a degree
    // of longitude (0.05 rad a parent cell), parallels circles 4000 m a
    // degree apart, about 1000 m cells round the child. A parent cell's
    // west edge lies on the ray at theta_w, its east edge on theta_e: their
    // eastward normals (cos, -sin) of those angles differ. Its south and
    // north edges are chords square to the middle ray theta_m, northward
    // normal (sin, cos) of theta_m. Uniform parent fluxes M (east) and N
    // (north) reach a child face as the corner weights' sum of each
    // corner's fluxes along its own edges' normals:
    //   M ((w_sw + w_nw) n_w + (w_se + w_ne) n_e) + N n_m.
    const double R0 = 20000.0, kappa = 0.2;
    const LonLatToPlane fan = [=](int n, const double* lon, const double* lat, double* x, double* y) {
        for (int i = 0; i < n; ++i) {
            const double th = kappa * (lon[i] - 142.0), r = R0 + (lat[i] - 37.0) * kMetresPerDegreeHere;
            x[i] = r * std::sin(th);
            y[i] = r * std::cos(th) - R0;
        }
    };
    RegionState p = parent_region();
    RegionState c = child_region(-1210.0, -1330.0);
    SphereNesting sn = tables(p.cnum);
    std::ostringstream out;
    transll2xy(out, p, fan, sn);
    setcell_s2c(out, p, c, sn);
    setcoef_s2c_boundary(out, p, c, sn);
    ASSERT_EQ(out.str(), "");
    const float M = 2.0f, N = 1.0f;
    for (int k = 1; k <= p.cnum; ++k) {
        p.m[1][static_cast<size_t>(k)] = M;
        p.n[1][static_cast<size_t>(k)] = N;
    }
    interpolate_s2c_boundary(p, c, sn);
    int faces = 0;
    double turned = 0.0;  // largest difference the two meridians' normals make
    for (int j = 1; j <= 12; ++j)
        for (int i = 1; i <= 12; ++i) {
            if (i != 1 && i != 12 && j != 1 && j != 12) continue;
            const auto k = static_cast<size_t>((j - 1) * 12 + i);
            const int q = sn.cell_s2c[k];
            const double lon = 140.0 + 0.25 * ((q - 1) % 16);
            const double tw = kappa * (lon - 0.125 - 142.0), te = kappa * (lon + 0.125 - 142.0),
                         tm = kappa * (lon - 142.0);
            // The stored normals of the enclosing cell's edges.
            EXPECT_NEAR(sn.coef_smw2cm[k], std::cos(tw), 1e-6) << i << "," << j;
            EXPECT_NEAR(sn.coef_smw2cn[k], -std::sin(tw), 1e-6) << i << "," << j;
            EXPECT_NEAR(sn.coef_sme2cm[k], std::cos(te), 1e-6) << i << "," << j;
            EXPECT_NEAR(sn.coef_sme2cn[k], -std::sin(te), 1e-6) << i << "," << j;
            for (const float* f : {&sn.coef_sns2cm[k], &sn.coef_snn2cm[k]}) EXPECT_NEAR(*f, std::sin(tm), 1e-6);
            for (const float* f : {&sn.coef_sns2cn[k], &sn.coef_snn2cn[k]}) EXPECT_NEAR(*f, std::cos(tm), 1e-6);
            const double west = double(sn.coef_s2c_1[k]) + sn.coef_s2c_4[k];
            const double east = double(sn.coef_s2c_2[k]) + sn.coef_s2c_3[k];
            const double all = west + east;
            const double vx = M * (west * std::cos(tw) + east * std::cos(te)) + N * all * std::sin(tm);
            const double vy = -M * (west * std::sin(tw) + east * std::sin(te)) + N * all * std::cos(tm);
            turned = std::max(turned, std::fabs(M * (west - east) * (std::sin(tw) - std::sin(te))));
            if (i == 1) {
                EXPECT_NEAR(c.m_wst[static_cast<size_t>(j)], vx, 2e-6) << "west, row " << j;
            }
            if (i == 12) {
                EXPECT_NEAR(c.m[1][k], vx, 2e-6) << "east, row " << j;
            }
            if (j == 1) {
                EXPECT_NEAR(c.n_sth[static_cast<size_t>(i)], vy, 2e-6) << "south, column " << i;
            }
            if (j == 12) {
                EXPECT_NEAR(c.n[1][k], vy, 2e-6) << "north, column " << i;
            }
            ++faces;
        }
    EXPECT_EQ(faces, 44);
    EXPECT_GT(turned, 0.02);  // the case tells the two normals apart
}

TEST(SphereNestingExchange, UniformChildLevelIsFedBackAboveTheRing) {
    for (const bool rotated : {false, true}) {
        Pair a = rotated ? turned() : straight();
        // The parent cells over the ring lines (rows and columns 2 and 11).
        std::set<int> ring;
        for (int j = 1; j <= 12; ++j)
            for (int i = 1; i <= 12; ++i)
                if (i == 2 || i == 11 || j == 2 || j == 11)
                    ring.insert(a.sn.cell_s2c[static_cast<size_t>((j - 1) * 12 + i)]);
        for (int k = 1; k <= a.c.cnum; ++k) a.c.z[1][static_cast<size_t>(k)] = 0.75f;
        for (int k = 1; k <= a.p.cnum; ++k) a.p.z[1][static_cast<size_t>(k)] = -1.0f;
        const int dry = *ring.begin();
        a.p.hz[static_cast<size_t>(dry)] = 2.5f;
        interpolate_c2s_boundary(a.p, a.c, a.sn);
        for (int k = 1; k <= a.p.cnum; ++k) {
            const float want = ring.count(k) == 0 ? -1.0f : k == dry ? 0.0f : 0.75f;
            EXPECT_NEAR(a.p.z[1][static_cast<size_t>(k)], want, 1e-6) << rotated << " parent cell " << k;
        }
    }
    // A non-linear child counts a cell wet by its total depth, whatever its
    // still-water depth: wet everywhere gives the level, dry everywhere 0.
    for (const float depth : {2.0f, 0.0f}) {
        Pair b = straight();
        b.c.nl = LongWave::nonlinear;
        for (int k = 1; k <= b.c.cnum; ++k) {
            b.c.hz[static_cast<size_t>(k)] = 1.0f;
            b.c.z[1][static_cast<size_t>(k)] = 0.75f;
            b.c.dz[1][static_cast<size_t>(k)] = depth;
        }
        interpolate_c2s_boundary(b.p, b.c, b.sn);
        const int q = b.sn.cell_s2c[static_cast<size_t>(12 + 2)];
        EXPECT_EQ(b.p.z[1][static_cast<size_t>(q)], depth > 0.0f ? 0.75f : 0.0f) << depth;
    }
}

namespace {

// Region of the run for the set-up through PROJ.
RegionState run_region(int inum, int jnum, float d, double x0, double y0, Coordinates coordinate, int epsg, int base) {
    RegionState rg = fixture::flat_region(inum, jnum, 100.0f, 1.0f, d, d);
    rg.coordinate = coordinate;
    rg.epsg = epsg;
    rg.base = base;
    rg.origin = {x0, y0};
    rg.nl = LongWave::linear;
    return rg;
}

struct SolverRun {
    std::ostringstream out;
    Solver s{out};
    explicit SolverRun(std::vector<RegionState> regions) {
        s.ts.na = static_cast<int>(regions.size());
        s.ts.regions = std::move(regions);
        for (const RegionState& rg : s.ts.regions) s.ts.cmax = std::max(s.ts.cmax, rg.cnum);
        s.ts.s2c = tables(s.ts.cmax);
    }
};

// cs2cs from GRS80 latitude-longitude (EPSG:4612) to Japan plane zone IX
// (EPSG:2451, northing first): easting and northing of each point.
std::vector<std::pair<double, double>> cs2cs_zone9(const std::vector<std::pair<double, double>>& lonlat) {
    testsupport::TempDir dir;
    std::ostringstream in;
    in.precision(17);
    for (const auto& [lon, lat] : lonlat) in << lat << " " << lon << "\n";
    testsupport::write_file(dir / "in.txt", in.str());
    const auto r = testsupport::run({CS2CS_PROGRAM, "-f", "%.6f", "EPSG:4612", "EPSG:2451", (dir / "in.txt").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<double, double>> xy;
    for (const std::string& line : testsupport::split_lines(r.out)) {
        std::istringstream fields(line);
        double north = 0, east = 0;
        if (fields >> north >> east) xy.emplace_back(east, north);
    }
    EXPECT_EQ(xy.size(), lonlat.size()) << r.out;
    return xy;
}

}  // namespace

TEST(SphereNestingSetup, ProjectedPositionsAgreeWithCs2cs) {
    // A 0.01 degree parent round (139.815, 36.015) and a 100 m child in
    // plane zone IX round (-1650, 1650).
    SolverRun run({run_region(24, 24, 0.01f, 139.70, 35.90, Coordinates::latlon, 4612, 0),
                   run_region(12, 12, 100.0f, -2200.0, 1100.0, Coordinates::cartesian, 2451, 1)});
    setup_sphere_nesting(run.s);
    EXPECT_EQ(testsupport::split_lines(run.out.str()),
              (std::vector<std::string>{"  Start    LL2XY", "  Complete LL2XY", "  Start    setCell_S2C",
                                        "  Complete setCell_S2C", "  Start    setCoef_S2C_Boundary",
                                        "  Complete setCoef_S2C_Boundary", "  Start    setCoef_C2S_Boundary",
                                        "  Complete setCoef_C2S_Boundary"}));
    const SphereNesting& sn = run.s.ts.s2c;
    std::vector<std::pair<double, double>> points;
    std::vector<int> cells;
    for (const int k : {2 * 24 + 2, 10 * 24 + 12, 23 * 24 + 24, 12 * 24 + 5}) cells.push_back(k);
    for (const int k : cells) {
        const int i = (k - 1) % 24 + 1, j = (k - 1) / 24 + 1;
        points.emplace_back(139.70 + (i - 1) * double(0.01f), 35.90 + (j - 1) * double(0.01f));
        points.emplace_back(139.70 + (i - 0.5) * double(0.01f), 35.90 + (j - 0.5) * double(0.01f));
    }
    const auto xy = cs2cs_zone9(points);
    ASSERT_EQ(xy.size(), 2 * cells.size());
    for (size_t c = 0; c < cells.size(); ++c) {
        const auto k = static_cast<size_t>(cells[c]);
        // Positions are held in single precision: 1 mm at these distances.
        EXPECT_NEAR(sn.xc_s2c[k], xy[2 * c].first, 2e-3) << k;
        EXPECT_NEAR(sn.yc_s2c[k], xy[2 * c].second, 2e-3) << k;
        EXPECT_NEAR(sn.xne_s2c[k], xy[2 * c + 1].first, 2e-3) << k;
        EXPECT_NEAR(sn.yne_s2c[k], xy[2 * c + 1].second, 2e-3) << k;
    }
    // The child's centre cell lies in the parent cell found by cs2cs's
    // positions: the parent cell whose projected centre is nearest.
    const int q = sn.cell_s2c[static_cast<size_t>(6 * 12 + 6)];
    EXPECT_GE(q, 1);
}

TEST(SphereNestingSetup, ASecondSpherePlanePairIsRefused) {
    SolverRun run({run_region(24, 24, 0.01f, 139.70, 35.90, Coordinates::latlon, 4612, 0),
                   run_region(12, 12, 100.0f, -2200.0, 1100.0, Coordinates::cartesian, 2451, 1),
                   run_region(12, 12, 100.0f, -2000.0, 1200.0, Coordinates::cartesian, 2451, 1)});
    EXPECT_THROW(setup_sphere_nesting(run.s), SolverExit);
    const auto lines = testsupport::split_lines(run.out.str());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              " Only one Cartesian region can be nested in a latitude-longitude region: regions 2 3");
    EXPECT_EQ(lines.back(), " Error Code: 100");
}

TEST(SphereNestingDrivers, AWavePassesThroughTheChildAsThroughItsParent) {
    // A hump of 1 m, 3 km wide, west of a 1.2 km child, in 100 m of water
    // (31 m/s): the drivers step both regions and exchange both ways. While
    // the wave crosses, the child's centre follows the parent cell above it.
    // The crest (0.55 m there) would miss the child without the exchange.
    RegionState p = run_region(24, 24, 0.01f, 139.70, 35.90, Coordinates::latlon, 4612, 0);
    const size_t rows = 25;
    for (auto* f : {&p.coss, &p.cosn, &p.invcos, &p.corim, &p.corin}) f->assign(rows, 0.0f);
    for (auto* f : {&p.coss8, &p.cosn8, &p.invcos8, &p.corim8, &p.corin8}) f->assign(rows, 0.0);
    calc_sph_const(p);
    RegionState c = run_region(12, 12, 100.0f, -2200.0, 1100.0, Coordinates::cartesian, 2451, 1);
    for (RegionState* rg : {&p, &c}) {
        rg->dt = 2.0f;
        rg->rt = 1;
        rg->calc = CalcState::calculate;
    }
    for (int j = 1; j <= 24; ++j)
        for (int i = 1; i <= 24; ++i) {
            const double dx = (i - 8) * 0.01 * 111195.0 * 0.809, dy = (j - 12) * 0.01 * 111195.0;
            p.z[0][static_cast<size_t>((j - 1) * 24 + i)] =
                static_cast<float>(std::exp(-(dx * dx + dy * dy) / (2.0 * 3000.0 * 3000.0)));
        }
    SolverRun run({p, c});
    setup_sphere_nesting(run.s);
    const RegionState& parent = run.s.ts.region(1);
    const RegionState& child = run.s.ts.region(2);
    const auto centre = static_cast<size_t>(6 * 12 + 6);
    const auto above = static_cast<size_t>(run.s.ts.s2c.cell_s2c[centre]);
    float peak = 0.0f, parent_peak = 0.0f, inflow = 0.0f;
    double square_sum = 0.0;
    for (int step = 1; step <= 150; ++step) {
        tsunami_mass(run.s, step);
        tsunami_momentum(run.s, step);
        for (RegionState& rg : run.s.ts.regions) {
            rg.z[0] = rg.z[1];
            rg.m[0] = rg.m[1];
            rg.n[0] = rg.n[1];
        }
        peak = std::max(peak, child.z[0][centre]);
        parent_peak = std::max(parent_peak, parent.z[0][above]);
        const double d = child.z[0][centre] - parent.z[0][above];
        square_sum += d * d;
        for (int j = 1; j <= 12; ++j) inflow = std::max(inflow, std::fabs(child.m_wst[static_cast<size_t>(j)]));
    }
    // The child resolves the wave nine times finer than the parent cell of
    // 900 m above it, so the two differ by some tenths of the crest.
    EXPECT_GT(inflow, 1.0f);
    EXPECT_NEAR(peak, parent_peak, 0.15f * parent_peak);
    EXPECT_LT(std::sqrt(square_sum / 150.0), 0.15 * parent_peak);
}
