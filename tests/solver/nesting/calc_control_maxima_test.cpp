// Largest sea levels for calculation control around and under a child of a
// latitude-longitude parent, over a parent rectangle and per region.
#include <gtest/gtest.h>

#include <sstream>

#include "console/error.h"
#include "nesting/calc_control.h"
#include "region_fixture.h"
#include "state/solver.h"

using namespace surge;
using fixture::cell;

namespace {

// A 5x4 parent whose level at cell (i, j) is 10 i + j (all sea), with a 3x3
// child whose cells map to parent cells given per test.
struct Pair {
    std::ostringstream out;
    Solver s{out};
    Pair() {
        s.ts.na = 2;
        s.ts.regions.push_back(fixture::flat_region(5, 4, 10.0f, 1.0f, 100.0f, 100.0f));
        s.ts.regions.push_back(fixture::flat_region(3, 3, 10.0f, 1.0f, 10.0f, 10.0f));
        RegionState& p = s.ts.region(1);
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 5; ++i) p.z[1][cell(p, i, j)] = -static_cast<float>(10 * i + j);
        s.ts.region(2).base = 1;
        s.ts.s2c.cell_s2c.assign(10, 0);
    }
    RegionState& parent() { return s.ts.region(1); }
    RegionState& child() { return s.ts.region(2); }
    void map_all_to(int ip, int jp) {
        for (int k = 1; k <= 9; ++k) s.ts.s2c.cell_s2c[k] = (jp - 1) * 5 + ip;
    }
};

}  // namespace

TEST(CalcControlMaxima, EdgeAroundSphericalParentCells) {
    // Every child cell in parent cell (2,2): the 3x3 block around it reaches
    // (3,3), level 33. Levels are negative: the magnitude counts.
    Pair p;
    p.map_all_to(2, 2);
    EXPECT_EQ(edge_absmaxz_sph(p.parent(), p.child(), p.s.ts.s2c.cell_s2c.data()), 33.0f);
    // Land is passed over: with (3,3) and (3,2) land the largest sea value
    // of the block is (3,1) = 31.
    p.parent().lm[cell(p.parent(), 3, 3)] = 1.0f;
    p.parent().lm[cell(p.parent(), 3, 2)] = 1.0f;
    EXPECT_EQ(edge_absmaxz_sph(p.parent(), p.child(), p.s.ts.s2c.cell_s2c.data()), 31.0f);
    // A parent cell in the first column: the block's west column lies
    // outside the grid and does not wrap into the last column of the rows
    // below (which would give 51 and 52): the largest is (2,3) = 23.
    Pair e;
    e.map_all_to(1, 2);
    EXPECT_EQ(edge_absmaxz_sph(e.parent(), e.child(), e.s.ts.s2c.cell_s2c.data()), 23.0f);
    // Child cells without a parent cell give nothing.
    Pair none;
    EXPECT_EQ(edge_absmaxz_sph(none.parent(), none.child(), none.s.ts.s2c.cell_s2c.data()), 0.0f);
    // Only the child's border cells count: map the centre cell alone far away.
    Pair centre;
    centre.map_all_to(1, 1);
    centre.s.ts.s2c.cell_s2c[5] = (4 - 1) * 5 + 5;
    EXPECT_EQ(edge_absmaxz_sph(centre.parent(), centre.child(), centre.s.ts.s2c.cell_s2c.data()), 22.0f);
}

TEST(CalcControlMaxima, UnderSphericalChild) {
    // All child cells in (2,2): the cell itself, its east neighbour (3,2)
    // along the last column and its north neighbour (2,3) along the last row.
    Pair p;
    p.parent().coordinate = Coordinates::latlon;
    p.map_all_to(2, 2);
    EXPECT_EQ(areal_absmaxz_sph(p.s, p.parent(), p.child(), p.s.ts.s2c.cell_s2c.data()), 32.0f);
    p.parent().lm[cell(p.parent(), 3, 2)] = 1.0f;
    EXPECT_EQ(areal_absmaxz_sph(p.s, p.parent(), p.child(), p.s.ts.s2c.cell_s2c.data()), 23.0f);
}

TEST(CalcControlMaxima, RectangleOfCartesianParent) {
    Pair p;
    EXPECT_EQ(areal_absmaxz_cart(p.s, p.parent(), {2, 1, 3, 3}), 33.0f);
    EXPECT_EQ(areal_absmaxz_cart(p.s, p.parent(), {1, 1, 1, 1}), 11.0f);
}

TEST(CalcControlMaxima, WrongCoordinateTypeStops) {
    struct Case {
        Coordinates coordinate;
        bool sphere;
        const char* line;
    } cases[] = {
        {Coordinates::latlon, false,
         " Please check an argument of tsunami::areal_absmaxz_cart(coord_b must be a cartes_!)."},
        {Coordinates::cartesian, true,
         " Please check an argument of tsunami::areal_absmaxz_sph(coord_b must be a sphere_!)."},
    };
    for (const Case& c : cases) {
        Pair p;
        p.parent().coordinate = c.coordinate;
        try {
            if (c.sphere)
                areal_absmaxz_sph(p.s, p.parent(), p.child(), p.s.ts.s2c.cell_s2c.data());
            else
                areal_absmaxz_cart(p.s, p.parent(), {1, 1, 2, 2});
            ADD_FAILURE() << "no stop";
        } catch (const SolverExit& e) {
            EXPECT_EQ(e.status, kErrorStatus);
        }
        EXPECT_EQ(p.out.str(), std::string(c.line) + "\n Error Code: 104\n");
    }
}

TEST(CalcControlMaxima, PerRegionLines) {
    Pair p;
    p.parent().lm[cell(p.parent(), 5, 4)] = 1.0f;  // the largest level is on land
    p.child().z[1][4] = 0.25f;
    p.child().z[1][6] = -0.5f;
    calc_maxz(p.s);
    EXPECT_EQ(p.out.str(), "  REGION: 1 MAXZ: 53.0\n  REGION: 2 MAXZ: 0.5\n");
}
