// Latitude-longitude kernels: row constants against hand values, the
// inertial oscillation of the Coriolis terms, conservation of volume in a
// closed basin, agreement with the Cartesian kernels near the equator, and
// the edge and threshold rules.
#include "stepping/spherical.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "region_fixture.h"
#include "stepping/linear.h"

using namespace surge;

namespace {

// A linear latitude-longitude region of still water `depth` deep whose
// south-west cell centre lies at (lon0, lat0), spacing d degrees.
RegionState sphere_region(int inum, int jnum, float depth, float dt, float d, double lon0, double lat0) {
    RegionState rg = fixture::flat_region(inum, jnum, depth, dt, d, d);
    rg.coordinate = Coordinates::latlon;
    rg.nl = LongWave::linear;
    rg.origin = {lon0, lat0};
    const size_t rows = static_cast<size_t>(std::max(inum, jnum)) + 1;
    for (auto* f : {&rg.coss, &rg.cosn, &rg.invcos, &rg.corim, &rg.corin}) f->assign(rows, 0.0f);
    for (auto* f : {&rg.coss8, &rg.cosn8, &rg.invcos8, &rg.corim8, &rg.corin8}) f->assign(rows, 0.0);
    calc_sph_const(rg);
    return rg;
}

void step_mass(RegionState& rg) { mass_spher(rg); }

void step_momentum(RegionState& rg) { momentum_spher(rg, 0.0f); }

// New levels become old ones, as the level change does between steps.
void level_change(RegionState& rg) {
    rg.z[0] = rg.z[1];
    rg.m[0] = rg.m[1];
    rg.n[0] = rg.n[1];
}

void full_step(RegionState& rg) {
    step_mass(rg);
    step_momentum(rg);
    level_change(rg);
}

}  // namespace

TEST(SphericalRowConstants, HandValuesAtTheEquatorAndAt30North) {
    // cos 0.5 deg = 0.99996192306417, 2 Omega sin 0.5 deg = 1.2692231e-6;
    // cos 29.5 deg = 0.87035569593990, cos 30.5 deg = 0.86162916044153,
    // 1 / cos 30 deg = 2 / sqrt 3, 2 Omega sin 30 deg = Omega.
    struct Case {
        double lat0;
        int row;  // row whose centre lies at lat0 + (row - 1)
        double coss, cosn, invcos, corim, corin;
    } cases[] = {
        {0.0, 1, 0.99996192306417, 0.99996192306417, 1.0, 0.0, 1.2692231400758e-6},
        {28.0, 3, 0.87035569593990, 0.86162916044153, 2.0 / std::sqrt(3.0), 0.0000727220522, 7.381846264946e-5},
    };
    for (const Case& c : cases) {
        const RegionState rg = sphere_region(3, 4, 100.0f, 1.0f, 1.0f, 140.0, c.lat0);
        const size_t j = static_cast<size_t>(c.row);
        EXPECT_NEAR(rg.coss8[j], c.coss, 1e-13) << c.lat0;
        EXPECT_NEAR(rg.cosn8[j], c.cosn, 1e-13) << c.lat0;
        EXPECT_NEAR(rg.invcos8[j], c.invcos, 1e-13) << c.lat0;
        EXPECT_NEAR(rg.corim8[j], c.corim, 1e-17) << c.lat0;
        EXPECT_NEAR(rg.corin8[j], c.corin, 1e-17) << c.lat0;
        for (size_t r = 1; r <= 4; ++r) {
            // The single-precision tables are the double ones rounded once.
            EXPECT_EQ(rg.coss[r], static_cast<float>(rg.coss8[r]));
            EXPECT_EQ(rg.cosn[r], static_cast<float>(rg.cosn8[r]));
            EXPECT_EQ(rg.invcos[r], static_cast<float>(rg.invcos8[r]));
            EXPECT_EQ(rg.corim[r], static_cast<float>(rg.corim8[r]));
            EXPECT_EQ(rg.corin[r], static_cast<float>(rg.corin8[r]));
        }
        // A row's north face is the next row's south face.
        for (size_t r = 1; r < 4; ++r) EXPECT_EQ(rg.cosn8[r], rg.coss8[r + 1]);
    }
    // The equator row has no Coriolis force at its centre.
    EXPECT_EQ(sphere_region(3, 2, 100.0f, 1.0f, 1.0f, 140.0, 0.0).corim[1], 0.0f);
}

TEST(SphericalMomentum, InertialOscillationOfAUniformCurrent) {
    // A uniform eastward current over a flat level turns clockwise (northern
    // hemisphere) at the Coriolis frequency f. The explicit Coriolis update
    // (m, n) <- (m + a n, n - a m), a = f dt, rotates by atan(a) per step and
    // grows by sqrt(1 + a^2): m = A^n cos(n atan a), n = -A^n sin(n atan a).
    // Edge effects travel one cell per step, so the centre of a grid wider
    // than twice the step count sees the open-ocean solution.
    const int steps = 160;
    const int size = 2 * steps + 5;
    RegionState rg = sphere_region(size, size, 100.0f, 400.0f, 1e-4f, 140.0, 60.0);
    for (int k = 1; k <= rg.cnum; ++k) rg.m[0][static_cast<size_t>(k)] = 1.0f;
    const int c = size / 2 + 1;
    const size_t kc = static_cast<size_t>(fixture::cell(rg, c, c));
    const double f = rg.corim8[static_cast<size_t>(c)];
    const double a = f * rg.dt;
    const double theta = std::atan(a);
    std::vector<double> ms{1.0};
    for (int s = 1; s <= steps; ++s) {
        step_momentum(rg);
        level_change(rg);
        const double amp = std::pow(1.0 + a * a, 0.5 * s);
        ASSERT_NEAR(rg.m[0][kc], amp * std::cos(s * theta), 2e-4 * amp) << s;
        ASSERT_NEAR(rg.n[0][kc], -amp * std::sin(s * theta), 2e-4 * amp) << s;
        ms.push_back(rg.m[0][kc] / amp);
    }
    // Period from the zero crossings of m (first and third): 2 pi / f to the
    // order of a^2 of the explicit scheme.
    std::vector<double> crossings;
    for (size_t s = 1; s < ms.size(); ++s)
        if ((ms[s - 1] > 0.0) != (ms[s] > 0.0))
            crossings.push_back(static_cast<double>(s - 1) + ms[s - 1] / (ms[s - 1] - ms[s]));
    ASSERT_GE(crossings.size(), 3u);
    const double period = (crossings[2] - crossings[0]) * rg.dt;
    EXPECT_NEAR(period, 2.0 * M_PI / f, 2.0 * M_PI / f * a * a);
    // The growth over the run is that of the scheme, not of the physics.
    const double amp = std::hypot(rg.m[0][kc], rg.n[0][kc]);
    EXPECT_NEAR(amp, std::pow(1.0 + a * a, 0.5 * steps), 1e-3);
    EXPECT_GT(amp, 1.1);
}

TEST(SphericalKernels, VolumeIsConservedInAClosedBasin) {
    // Cell areas are proportional to the cosine of the centre latitude, so
    // sum(z cos phi) stays while a hump spreads and reflects off the edges.
    // The hump is high enough that the cut-off of levels below 1e-5 does not
    // show in the sum.
    RegionState rg = sphere_region(30, 30, 100.0f, 5.0f, 0.01f, 140.0, 40.0);
    for (int j = 13; j <= 17; ++j)
        for (int i = 12; i <= 15; ++i) rg.z[0][static_cast<size_t>(fixture::cell(rg, i, j))] = 100.0f;
    auto volume = [&rg] {
        double v = 0.0;
        for (int j = 1; j <= rg.jnum; ++j)
            for (int i = 1; i <= rg.inum; ++i)
                v += rg.z[0][static_cast<size_t>(fixture::cell(rg, i, j))] / rg.invcos8[static_cast<size_t>(j)];
        return v;
    };
    const double v0 = volume();
    double spread = 0.0;
    for (int s = 0; s < 300; ++s) full_step(rg);
    for (int k = 1; k <= rg.cnum; ++k) spread = std::max(spread, std::fabs(double(rg.z[0][size_t(k)])));
    EXPECT_NEAR(volume(), v0, 1e-5 * v0);  // single-precision sums over 300 steps
    EXPECT_LT(spread, 50.0);               // the hump has spread
    // The corner cell has been reached.
    EXPECT_NE(rg.z[0][1], 0.0f);
}

TEST(SphericalKernels, AgreeWithCartesianKernelsNearTheEquator) {
    // Within 0.2 degrees of the equator cos(phi) differs from 1 by less than
    // 7e-6 and f dt is below 1e-5: the two systems differ by that much.
    const float d = 0.01f;
    const float dt = 10.0f;
    RegionState sp = sphere_region(40, 40, 100.0f, dt, d, 140.0, -0.2);
    RegionState ca = fixture::flat_region(40, 40, 100.0f, dt, static_cast<float>(d * kMetresPerDegree),
                                          static_cast<float>(d * kMetresPerDegree));
    for (int j = 1; j <= 40; ++j)
        for (int i = 1; i <= 40; ++i) {
            const double r2 = (i - 18.5) * (i - 18.5) + (j - 21.5) * (j - 21.5);
            const float z = static_cast<float>(std::exp(-r2 / 20.0));
            sp.z[0][static_cast<size_t>(fixture::cell(sp, i, j))] = z;
            ca.z[0][static_cast<size_t>(fixture::cell(ca, i, j))] = z;
        }
    double worst = 0.0;
    for (int s = 0; s < 30; ++s) {
        full_step(sp);
        mass(ca.window(), ca.z[0].data(), ca.z[1].data(), ca.m[0].data(), ca.m_wst.data(), ca.n[0].data(),
             ca.n_sth.data(), ca.upz.data(), ca.hz.data(), ca.dt / ca.dxy[0], ca.dt / ca.dxy[1]);
        momentum(ca.window(), ca.dt, ca.dxy[0], ca.dxy[1], 0.0f, ca.hm.data(), ca.hn.data(), ca.z[1].data(),
                 ca.m[0].data(), ca.m[1].data(), ca.n[0].data(), ca.n[1].data());
        level_change(ca);
        for (int k = 1; k <= sp.cnum; ++k)
            worst = std::max(worst, std::fabs(double(sp.z[0][size_t(k)]) - ca.z[0][size_t(k)]));
    }
    EXPECT_LT(worst, 2e-5);
    EXPECT_GT(worst, 0.0);  // the metric terms are there
}

TEST(SphericalKernels, EdgesAndThresholds) {
    // A cell 2.5 m deep keeps level 0; one just deeper takes its increment.
    for (const auto& [depth, want] : {std::pair{2.5f, 0.0f}, std::pair{2.5000002f, 0.25f}}) {
        RegionState rg = sphere_region(3, 3, 100.0f, 1.0f, 0.1f, 140.0, 35.0);
        rg.hz[5] = depth;
        rg.upz[5] = 0.25f;
        step_mass(rg);
        EXPECT_EQ(rg.z[1][5], want) << depth;
    }
    // Faces exactly 2.5 m deep carry no flux; east and north edges never do.
    RegionState rg = sphere_region(4, 3, 100.0f, 1.0f, 0.1f, 140.0, 35.0);
    for (int k = 1; k <= rg.cnum; ++k) {
        rg.z[1][size_t(k)] = 0.1f * static_cast<float>(k);
        rg.m[0][size_t(k)] = 1.0f;
        rg.n[0][size_t(k)] = -1.0f;
    }
    rg.hm[fixture::cell(rg, 2, 2)] = 2.5f;
    rg.hn[fixture::cell(rg, 3, 1)] = 2.5f;
    step_momentum(rg);
    EXPECT_EQ(rg.m[1][size_t(fixture::cell(rg, 2, 2))], 0.0f);
    EXPECT_EQ(rg.n[1][size_t(fixture::cell(rg, 3, 1))], 0.0f);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(rg.m[1][size_t(fixture::cell(rg, 4, j))], 0.0f);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(rg.n[1][size_t(fixture::cell(rg, i, 3))], 0.0f);
    EXPECT_NE(rg.m[1][size_t(fixture::cell(rg, 1, 1))], 0.0f);
    EXPECT_NE(rg.n[1][size_t(fixture::cell(rg, 1, 1))], 0.0f);
}

TEST(SphericalMomentum, NoForcingWithoutFlowAndMeansAtTheGridEdges) {
    // Still water stays still.
    RegionState still = sphere_region(5, 4, 50.0f, 30.0f, 0.1f, 140.0, 35.0);
    for (int k = 1; k <= still.cnum; ++k) still.z[1][size_t(k)] = 0.3f;
    step_momentum(still);
    for (int k = 1; k <= still.cnum; ++k) {
        EXPECT_EQ(still.m[1][size_t(k)], 0.0f);
        EXPECT_EQ(still.n[1][size_t(k)], 0.0f);
    }
    // One row: the Coriolis term of an x face takes the mean of the two
    // north faces beside it (hand computed: 0.5 (2 + 4) f dt).
    RegionState row = sphere_region(3, 1, 50.0f, 30.0f, 0.1f, 140.0, 35.0);
    row.n[0][1] = 2.0f;
    row.n[0][2] = 4.0f;
    step_momentum(row);
    EXPECT_FLOAT_EQ(row.m[1][1], 3.0f * (row.corim[1] * 30.0f));
    // One column: no x flux at all.
    RegionState column = sphere_region(1, 3, 50.0f, 30.0f, 0.1f, 140.0, 35.0);
    for (int k = 1; k <= 3; ++k) column.n[0][size_t(k)] = 1.0f;
    column.z[1][1] = 1.0f;
    step_momentum(column);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(column.m[1][size_t(k)], 0.0f);
    // Column 1 of a wider grid: the y face takes the mean of the two east
    // faces of its column (own row and the row above), 0.5 (1 + 3).
    RegionState grid = sphere_region(3, 3, 50.0f, 30.0f, 0.1f, 140.0, 35.0);
    grid.m[0][size_t(fixture::cell(grid, 1, 1))] = 1.0f;
    grid.m[0][size_t(fixture::cell(grid, 1, 2))] = 3.0f;
    step_momentum(grid);
    EXPECT_FLOAT_EQ(grid.n[1][size_t(fixture::cell(grid, 1, 1))], -2.0f * (grid.corin[1] * 30.0f));
    // Column 2: four east faces around the y face, (1 + 3) / 4.
    EXPECT_FLOAT_EQ(grid.n[1][size_t(fixture::cell(grid, 2, 1))], -1.0f * (grid.corin[1] * 30.0f));
}

TEST(SphericalKernels, SameResultsAtAnyThreadCount) {
    auto run = [](int threads) {
        omp_set_num_threads(threads);
        RegionState rg = sphere_region(90, 80, 200.0f, 20.0f, 0.02f, 140.0, 20.0);
        for (int j = 30; j <= 40; ++j)
            for (int i = 40; i <= 50; ++i) rg.z[0][size_t(fixture::cell(rg, i, j))] = 1.0f;
        for (int s = 0; s < 20; ++s) full_step(rg);
        return rg;
    };
    const int before = omp_get_max_threads();
    const RegionState one = run(1);
    const RegionState four = run(4);
    omp_set_num_threads(before);
    EXPECT_EQ(one.z[0], four.z[0]);
    EXPECT_EQ(one.m[0], four.m[0]);
    EXPECT_EQ(one.n[0], four.n[0]);
}
