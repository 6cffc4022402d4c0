// Plane geometry of nested regions: cell numbers, guarded slopes,
// distances and bilinear weights, against hand-computed values.
#include "nesting/geometry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace surge;

// Cell number to (i, j) for rows of 5 cells: 5 gives (5, 1), 6 gives (1, 2), 8 gives (3, 2), and 0
// gives (0, 0).
TEST(Geometry, CellNumbers) {
    const int want[][3] = {{5, 5, 1}, {6, 1, 2}, {8, 3, 2}, {0, 0, 0}};
    for (const auto& w : want) {
        const CellIJ c = get_ij(w[0], 5, 1);
        EXPECT_EQ(c.i, w[1]);
        EXPECT_EQ(c.j, w[2]);
    }
}

TEST(Geometry, SlopesWeightsAndDistances) {
    // A vertical line has dx 0, which is replaced by 1e-5 so the slope stays finite: 2 / 1e-5. A
    // falling line gives a large negative slope.
    Slope s = line_slope({1.0f, 0.0f}, {1.0f, 2.0f});
    EXPECT_EQ(s.dx, 1e-5f);
    EXPECT_EQ(s.dy, 2.0f);
    EXPECT_FLOAT_EQ(s.slope, 2.0f / 1e-5f);
    s = line_slope({1.0f, 0.0f}, {1.0f, -2.0f});
    EXPECT_LT(s.slope, -1e5f);

    std::ostringstream o;
    // Corners in order sw, se, ne, nw of the unit square. sw = (1 - 0.25)(1 - 0.5) = 0.375, and
    // nothing is written to the stream.
    const Weights w = bilinear_coef(o, {0.25f, 0.5f}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_NEAR(w.sw, 0.375f, 1e-5f);
    EXPECT_NEAR(w.se, 0.125f, 1e-5f);
    EXPECT_NEAR(w.ne, 0.125f, 1e-5f);
    EXPECT_NEAR(w.nw, 0.375f, 1e-5f);
    EXPECT_NEAR(w.sw + w.se + w.ne + w.nw, 1.0f, 1e-6f);
    EXPECT_EQ(o.str(), "");

    // A 3-4-5 triangle: distance 5, inverse 0.2.
    const Distance d = dist_inverse({0, 0}, {3, 4});
    EXPECT_EQ(d.d, 5.0f);
    EXPECT_FLOAT_EQ(d.inverse, 0.2f);
}
