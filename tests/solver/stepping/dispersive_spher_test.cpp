// Latitude-longitude dispersive momentum: agreement with the Cartesian
// dispersive step near the equator, where the metric terms vanish, and the
// Coriolis turning of a uniform flux against its hand value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "region_fixture.h"
#include "stepping/dispersive/dispersive_kernels.h"
#include "stepping/spherical.h"

using namespace surge;
using fixture::cell;

namespace {

// A linear latitude-longitude region of still water whose south-west cell
// centre lies at (lon0, lat0), spacing d degrees, with its row constants.
RegionState sphere_region(int inum, int jnum, float depth, float dt, float d, double lat0) {
    RegionState rg = fixture::flat_region(inum, jnum, depth, dt, d, d);
    rg.coordinate = Coordinates::latlon;
    rg.nl = LongWave::linear;
    rg.origin = {140.0, lat0};
    const size_t rows = static_cast<size_t>(std::max(inum, jnum)) + 1;
    for (auto* f : {&rg.coss, &rg.cosn, &rg.invcos, &rg.corim, &rg.corin}) f->assign(rows, 0.0f);
    for (auto* f : {&rg.coss8, &rg.cosn8, &rg.invcos8, &rg.corim8, &rg.corin8}) f->assign(rows, 0.0);
    calc_sph_const(rg);
    return rg;
}

DispersiveSettings converged() {
    DispersiveSettings set;
    set.conv_val = 1e-13;
    set.max_iter = 500;
    return set;
}

}  // namespace

TEST(DispersiveSpher, AgreesWithTheCartesianStepAtTheEquator) {
    // A 0.01 degree grid straddling the equator: cos(phi) differs from 1 by
    // at most 1e-5 over it, and one step of Coriolis from fluxes at rest is
    // nothing, so both steps give the same corrected fluxes to that size.
    const int I = 41, J = 41;
    const float d = 0.01f, h = 2000.0f, dt = 1.0f;
    RegionState sph = sphere_region(I, J, h, dt, d, -0.2);
    const float dx = static_cast<float>(d * kMetresPerDegree);
    RegionState cart = fixture::flat_region(I, J, h, dt, dx, dx);
    cart.nl = LongWave::linear;
    for (RegionState* rg : {&sph, &cart})
        for (int j = 1; j <= J; ++j)
            for (int i = 1; i <= I; ++i)
                rg->z[1][cell(*rg, i, j)] = std::exp(-0.02f * ((i - 20) * (i - 20) + (j - 22) * (j - 22)));
    std::ostringstream out;
    momentum_disp_spher(out, sph, converged());
    momentum_disp(out, cart, converged());
    float qmax = 0.0f;
    for (size_t k = 1; k < cart.m[1].size(); ++k) qmax = std::max(qmax, std::fabs(cart.m[1][k]));
    ASSERT_GT(qmax, 1.0f);
    // The dispersive part itself is a good fraction of the flux here, so
    // agreement tests the spherical system, not only the pressure term.
    RegionState plain = sph;
    momentum_spher(plain, 0.0f);
    float dispersive_part = 0.0f;
    for (int j = 1; j <= J; ++j)
        for (int i = 1; i <= I; ++i) {
            const int k = cell(sph, i, j);
            dispersive_part = std::max(dispersive_part, std::fabs(sph.m[1][k] - plain.m[1][k]));
            EXPECT_NEAR(sph.m[1][k], cart.m[1][k], 1e-4f * qmax) << i << "," << j;
            EXPECT_NEAR(sph.n[1][k], cart.n[1][k], 1e-4f * qmax) << i << "," << j;
        }
    EXPECT_GT(dispersive_part, 0.05f * qmax);
}

TEST(DispersiveSpher, CoriolisTurnsAUniformFlux) {
    // Level at rest and a uniform northward flux N at 30 N: the east faces
    // gain dt f N with f = 2 Omega sin(latitude) (turning to the right), the
    // north faces keep N; away from the edges the uniform forcing leaves no
    // potential to correct it.
    const int I = 40, J = 30;
    const float d = 0.05f, h = 3000.0f, dt = 2.0f, N = 10.0f;
    RegionState rg = sphere_region(I, J, h, dt, d, 29.3);
    for (int j = 1; j < J; ++j)
        for (int i = 1; i <= I; ++i) rg.n[0][cell(rg, i, j)] = N;
    std::ostringstream out;
    momentum_disp_spher(out, rg, converged());
    for (int j = 12; j <= 18; ++j)
        for (int i = 12; i <= 28; ++i) {
            const int k = cell(rg, i, j);
            const double lat = 29.3 + (j - 1) * static_cast<double>(d);
            const double f = 2.0 * 7.27220522e-5 * std::sin(lat * M_PI / 180.0);
            EXPECT_NEAR(rg.m[1][k], dt * f * N, 1e-3 * dt * f * N) << i << "," << j;
            EXPECT_NEAR(rg.n[1][k], N, 1e-5f * N) << i << "," << j;
        }
}

TEST(DispersiveSpher, SystemAwayFromTheEquatorTakesTheFaceCosines) {
    // 1-degree cells from 38 N, depth 3000 m, fluxes at rest and a level
    // rising by 0.25 m a row: no x forcing, and the same y forcing
    // f2 = (g / L) 0.25 * 3000 on every face (L = 111194.93 m a degree).
    // The row at latitude phi couples its south neighbour through the face
    // cosine cos(phi - 0.5), its north one through cos(phi + 0.5):
    //   h3 = (3000 / 3) / L^2 / cos(phi)
    //   west = east = -h3 3000 / cos(phi), south = -h3 3000 cos(phi - 0.5),
    //   north = -h3 3000 cos(phi + 0.5), centre = 1 - (their sum),
    //   right side = -(3000 / 3) / L / cos(phi) f2 (cos(phi + 0.5) - cos(phi - 0.5)),
    // and with no iteration the potential keeps its starting value, on row 2
    // (3000 / 3) / (L dt) / cos(phi) dN (cos(phi + 0.5) - cos(phi - 0.5)),
    // dN = -f2 dt the flux change of every face. Values worked in double.
    const int I = 6, J = 6;
    RegionState rg = sphere_region(I, J, 3000.0f, 2.0f, 1.0f, 38.0);
    for (int j = 1; j <= J; ++j)
        for (int i = 1; i <= I; ++i) rg.z[1][cell(rg, i, j)] = 0.25f * static_cast<float>(j);
    std::ostringstream out;
    momentum_disp_spher(out, rg, DispersiveSettings{});
    const DispersiveWork& w = rg.disp;
    struct Row {
        int j;  // at latitude 38 + (j - 1)
        double side, south, north, centre, rhs;
    } rows[] = {
        {3, -0.00041346940229396476, -0.00024440123622401566, -0.0002408478967956654, 1.0013121879376077,
         8.7056817688945882e-06},
        {5, -0.0004393436897838955, -0.00024453103927730003, -0.00024071809374238105, 1.0013639365125875,
         9.3417167423669404e-06},
    };
    for (const Row& r : rows) {
        const int k = cell(rg, 3, r.j);
        EXPECT_NEAR(w.ajmk[k], r.side, 1e-9 * std::fabs(r.side)) << r.j;
        EXPECT_NEAR(w.ajpk[k], r.side, 1e-9 * std::fabs(r.side)) << r.j;
        EXPECT_NEAR(w.ajkm[k], r.south, 1e-9 * std::fabs(r.south)) << r.j;
        EXPECT_NEAR(w.ajkp[k], r.north, 1e-9 * std::fabs(r.north)) << r.j;
        EXPECT_NEAR(w.ajk[k], r.centre, 1e-12) << r.j;
        EXPECT_NEAR(w.br[k], r.rhs, 1e-6 * r.rhs) << r.j;
    }
    EXPECT_NEAR(w.psi[cell(rg, 3, 2)], 8.4015320872942364e-06, 1e-6 * 8.4015320872942364e-06);
}
