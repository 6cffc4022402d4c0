// Dispersive momentum: the scheme's Boussinesq factor on a cosine level,
// still water, the dispersion of a Gaussian hump against the linear
// Boussinesq dispersion relation, mirror symmetry of the non-linear kernel,
// the driver's dispatch and work arrays kept from step to step.
#include "stepping/dispersive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "region_fixture.h"
#include "state/constant.h"
#include "state/solver.h"
#include "stepping/dispersive/dispersive_kernels.h"
#include "stepping/linear.h"
#include "stepping/nl_momentum.h"
#include "stepping/stepping.h"

using namespace surge;
using fixture::cell;

namespace {

DispersiveSettings converged() {
    DispersiveSettings set;
    set.conv_val = 1e-13;
    set.max_iter = 500;
    return set;
}

RegionState linear_region(int inum, int jnum, float depth, float dt, float dx) {
    RegionState rg = fixture::flat_region(inum, jnum, depth, dt, dx, dx);
    rg.nl = LongWave::linear;
    for (auto* f : {&rg.dz, &rg.dm, &rg.dn})
        for (auto& level : *f) std::fill(level.begin(), level.end(), 0.0f);
    return rg;
}

}  // namespace

TEST(Dispersive, BoussinesqFactorOnACosineLevel) {
    // Still fluxes under eta = A cos(k x) over constant depth h: the corrected
    // flux is the hydrostatic one times 1 / (1 + (4 h^2 / (3 dx^2)) sin^2(k dx / 2)),
    // the discrete form of 1 / (1 + (k h)^2 / 3). Away from the edges, where
    // the potential is held at 0, the ratio holds to round-off.
    struct Case {
        double h_over_dx, kdx;
        bool along_y;
    } cases[] = {{1.0, M_PI / 4, false}, {2.0, M_PI / 4, false}, {1.0, M_PI / 2, false},
                 {0.5, M_PI / 8, false}, {2.0, M_PI / 4, true},  {1.0, M_PI / 2, true}};
    const float dx = 100.0f, dt = 0.5f, A = 0.1f;
    for (const Case& c : cases) {
        const int nlong = 84, nshort = 46;
        const int inum = c.along_y ? nshort : nlong, jnum = c.along_y ? nlong : nshort;
        const float h = static_cast<float>(c.h_over_dx * dx);
        RegionState rg = linear_region(inum, jnum, h, dt, dx);
        for (int j = 1; j <= jnum; ++j)
            for (int i = 1; i <= inum; ++i)
                rg.z[1][cell(rg, i, j)] = A * static_cast<float>(std::cos(c.kdx * (c.along_y ? j : i)));
        RegionState plain = rg;
        momentum(plain.window(), dt, dx, dx, 0.0f, plain.hm.data(), plain.hn.data(), plain.z[1].data(),
                 plain.m[0].data(), plain.m[1].data(), plain.n[0].data(), plain.n[1].data());
        std::ostringstream out;
        momentum_disp(out, rg, converged());
        const double s = std::sin(c.kdx / 2);
        const double factor = 1.0 / (1.0 + 4.0 * c.h_over_dx * c.h_over_dx / 3.0 * s * s);
        const std::vector<float>& q = c.along_y ? rg.n[1] : rg.m[1];
        const std::vector<float>& q0 = c.along_y ? plain.n[1] : plain.m[1];
        const std::vector<float>& other = c.along_y ? rg.m[1] : rg.n[1];
        float qmax = 0.0f;
        for (float v : q0) qmax = std::max(qmax, std::fabs(v));
        int checked = 0;
        for (int a = 22; a <= nlong - 22; ++a)
            for (int b = 20; b <= nshort - 20; ++b) {
                const int k = c.along_y ? cell(rg, b, a) : cell(rg, a, b);
                EXPECT_NEAR(other[k], 0.0f, 1e-6f * qmax);
                if (std::fabs(q0[k]) < 0.3f * qmax) continue;
                EXPECT_NEAR(q[k] / q0[k], factor, 2e-5) << c.h_over_dx << " " << c.kdx << " at " << a << "," << b;
                ++checked;
            }
        EXPECT_GT(checked, 50);
    }
}

TEST(Dispersive, StillWaterStaysAtRest) {
    // No slope and no flux: no forcing, a zero right side and a zero initial
    // guess, so the solve ends before any iteration and the fluxes stay 0.
    RegionState rg = linear_region(12, 9, 40.0f, 1.0f, 100.0f);
    rg.hz[cell(rg, 5, 5)] = 1.0f;  // a shallow cell inside
    std::ostringstream out;
    momentum_disp(out, rg, converged());
    // The record's own blank, then the label's: two blanks before "m1bcgs".
    EXPECT_EQ(out.str(), "  m1bcgs iter: 1 0.0\n");
    for (size_t k = 1; k < rg.m[1].size(); ++k) {
        EXPECT_EQ(rg.m[1][k], 0.0f);
        EXPECT_EQ(rg.n[1][k], 0.0f);
    }
}

namespace {

// Runs a Gaussian hump of amplitude a and e-folding half-width sigma over
// depth h in a channel along x (north faces closed, so every row is its own
// one-dimensional problem) for `steps` steps and returns row 2's levels.
std::vector<float> channel_run(bool dispersive, int inum, float h, float dx, float dt, int steps, double sigma,
                               double a) {
    RegionState rg = linear_region(inum, 3, h, dt, dx);
    std::fill(rg.hn.begin(), rg.hn.end(), 0.0f);
    const int mid = (inum + 1) / 2;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= inum; ++i) {
            const double x = (i - mid) * static_cast<double>(dx);
            rg.z[0][cell(rg, i, j)] = static_cast<float>(a * std::exp(-(x / sigma) * (x / sigma)));
        }
    std::ostringstream out;
    const DispersiveSettings set = converged();
    for (int s = 0; s < steps; ++s) {
        mass(rg.window(), rg.z[0].data(), rg.z[1].data(), rg.m[0].data(), rg.m_wst.data(), rg.n[0].data(),
             rg.n_sth.data(), rg.upz.data(), rg.hz.data(), dt / dx, dt / dx);
        if (dispersive) {
            momentum_disp(out, rg, set);
            out.str("");
        } else {
            momentum(rg.window(), dt, dx, dx, 0.0f, rg.hm.data(), rg.hn.data(), rg.z[1].data(), rg.m[0].data(),
                     rg.m[1].data(), rg.n[0].data(), rg.n[1].data());
        }
        rg.z[0] = rg.z[1];
        rg.m[0] = rg.m[1];
        rg.n[0] = rg.n[1];
    }
    return std::vector<float>(rg.z[0].begin() + inum + 1, rg.z[0].begin() + 2 * inum + 1);  // row 2, index i-1
}

// Position (m from the centre) and height of the largest value of the east half,
// refined by a parabola through the three values around it.
std::pair<double, double> crest(const std::vector<float>& z, float dx) {
    const int mid = static_cast<int>(z.size() + 1) / 2 - 1;
    int best = mid;
    for (int i = mid; i < static_cast<int>(z.size()) - 1; ++i)
        if (z[i] > z[best]) best = i;
    const double l = z[best - 1], c = z[best], r = z[best + 1];
    const double off = 0.5 * (l - r) / (l - 2 * c + r);
    return {(best - mid + off) * dx, c - 0.25 * (l - r) * off};
}

// The linear Boussinesq solution of the same initial hump at rest, by its
// Fourier integral with omega = sqrt(g h) k / sqrt(1 + (k h)^2 / 3).
double boussinesq_level(double x, double t, double h, double sigma, double a) {
    const double c = std::sqrt(9.8 * h);
    const double kmax = 12.0 / sigma, dk = kmax / 6000.0;
    double sum = 0.0;
    for (int n = 0; n <= 6000; ++n) {
        const double k = n * dk;
        const double w = (n == 0 || n == 6000) ? 0.5 : 1.0;
        const double omega = c * k / std::sqrt(1.0 + k * k * h * h / 3.0);
        sum += w * std::exp(-0.25 * k * k * sigma * sigma) * std::cos(k * x) * std::cos(omega * t);
    }
    return a * sigma / std::sqrt(M_PI) * sum * dk;
}

}  // namespace

TEST(Dispersive, GaussianHumpFollowsTheBoussinesqDispersionRelation) {
    // A hump of 8 km half-width over 4000 m: the dispersive run's leading
    // crest lags the non-dispersive one by what the linear Boussinesq
    // dispersion relation gives, and a train of waves trails it where the
    // non-dispersive run is flat.
    const float h = 4000.0f, dx = 500.0f, dt = 1.0f;
    const double sigma = 8000.0, a = 1.0;
    const int inum = 361, steps = 300;
    const std::vector<float> plain = channel_run(false, inum, h, dx, dt, steps, sigma, a);
    const std::vector<float> disp = channel_run(true, inum, h, dx, dt, steps, sigma, a);
    const auto [x_plain, z_plain] = crest(plain, dx);
    const auto [x_disp, z_disp] = crest(disp, dx);
    const double t = steps * dt;
    const double c = std::sqrt(9.8 * h);
    // The non-dispersive crest travels at sqrt(g h).
    EXPECT_NEAR(x_plain, c * t, 0.5 * dx);
    // The Boussinesq crest, located on a 10 m grid around c t.
    double x_ref = 0.0, z_ref = -1.0;
    for (double x = c * t - 15000.0; x <= c * t + 2000.0; x += 10.0) {
        const double z = boussinesq_level(x, t, h, sigma, a);
        if (z > z_ref) z_ref = z, x_ref = x;
    }
    const double lag_ref = c * t - x_ref;
    const double lag = x_plain - x_disp;
    ASSERT_GT(lag_ref, 2.0 * dx);  // a lag the grid resolves
    EXPECT_NEAR(lag, lag_ref, 0.03 * lag_ref) << "reference crest " << x_ref << " m";
    EXPECT_NEAR(z_disp, z_ref, 0.005 * a);
    // The trailing train: behind the crest the dispersive run (and the
    // reference) dips below the still level, the non-dispersive run does not.
    double trough_disp = 0.0, trough_plain = 0.0, trough_ref = 0.0;
    const int mid = (inum + 1) / 2 - 1;
    for (int i = mid + 10; i < mid + static_cast<int>(x_disp / dx); ++i) {
        trough_disp = std::min(trough_disp, static_cast<double>(disp[static_cast<size_t>(i)]));
        trough_plain = std::min(trough_plain, static_cast<double>(plain[static_cast<size_t>(i)]));
        trough_ref = std::min(trough_ref, boussinesq_level((i - mid) * static_cast<double>(dx), t, h, sigma, a));
    }
    EXPECT_GT(-trough_plain, -0.002 * a);
    EXPECT_LT(trough_ref, -0.05 * a);
    EXPECT_NEAR(trough_disp, trough_ref, 0.03 * std::fabs(trough_ref));
}

namespace {

// Mirror images of a region's state: cells (i, j) -> (inum + 1 - i, j) in x;
// the east face of cell i maps to that of cell inum - i and its flux changes
// sign. Likewise in y. The edge faces of the last column or row have no
// image and must be 0.
RegionState mirrored(const RegionState& rg, bool in_y) {
    RegionState o = rg;
    const int I = rg.inum, J = rg.jnum;
    auto img = [&](int i, int j) { return in_y ? cell(rg, i, J + 1 - j) : cell(rg, I + 1 - i, j); };
    // The face of cell (i, j) across the mirror line lies on the cell before the image.
    auto face_img = [&](int i, int j) { return in_y ? cell(rg, i, J - j) : cell(rg, I - i, j); };
    for (int j = 1; j <= J; ++j)
        for (int i = 1; i <= I; ++i) {
            const int k = cell(rg, i, j), c = img(i, j);
            for (auto f : {&RegionState::hz, &RegionState::fm}) (o.*f)[c] = (rg.*f)[k];
            for (int l = 0; l < 2; ++l) {
                o.z[l][c] = rg.z[l][k];
                o.dz[l][c] = rg.dz[l][k];
            }
            // Faces along the mirror direction move by one cell and flip sign.
            const bool flips_edge = in_y ? j == J : i == I;
            auto& hx = in_y ? o.hn : o.hm;
            auto& hy = in_y ? o.hm : o.hn;
            const auto& rhx = in_y ? rg.hn : rg.hm;
            const auto& rhy = in_y ? rg.hm : rg.hn;
            hy[c] = rhy[k];
            if (!flips_edge) hx[face_img(i, j)] = rhx[k];
            for (int l = 0; l < 2; ++l) {
                auto& qx = in_y ? o.n[l] : o.m[l];
                auto& qy = in_y ? o.m[l] : o.n[l];
                auto& dx = in_y ? o.dn[l] : o.dm[l];
                auto& dy = in_y ? o.dm[l] : o.dn[l];
                const auto& rqx = in_y ? rg.n[l] : rg.m[l];
                const auto& rqy = in_y ? rg.m[l] : rg.n[l];
                const auto& rdx = in_y ? rg.dn[l] : rg.dm[l];
                const auto& rdy = in_y ? rg.dm[l] : rg.dn[l];
                qy[c] = rqy[k];
                dy[c] = rdy[k];
                if (!flips_edge) {
                    qx[face_img(i, j)] = -rqx[k];
                    dx[face_img(i, j)] = rdx[k];
                }
            }
            // Walls: north faces at 2k-1, east faces at 2k.
            const int off_x = in_y ? 1 : 0, off_y = 1 - off_x;
            o.ir[2 * c - off_y] = rg.ir[2 * k - off_y];
            if (!flips_edge) o.ir[2 * face_img(i, j) - off_x] = rg.ir[2 * k - off_x];
        }
    return o;
}

// A small non-linear state: a sloping, bumpy floor that rises to land in the
// north-east corner, a hump, fluxes with exact zeros next to strong flow,
// friction and a few walls; still and flat within six cells of the edges.
RegionState nonlinear_state() {
    const int I = 30, J = 27;
    RegionState rg = fixture::flat_region(I, J, 20.0f, 0.5f, 50.0f, 50.0f);
    auto quiet = [&](int i, int j) { return i <= 6 || j <= 6 || i >= I - 5 || j >= J - 5; };
    for (int j = 1; j <= J; ++j)
        for (int i = 1; i <= I; ++i) {
            const int k = cell(rg, i, j);
            const float h = quiet(i, j)
                                ? 20.0f
                                : 24.0f - 1.3f * (i - 6) - 0.9f * (j - 6) + 2.0f * std::sin(0.9f * (i - 6) * (j - 6));
            rg.hz[k] = h;
            const float z = quiet(i, j) ? 0.0f : 0.6f * std::exp(-0.08f * ((i - 13) * (i - 13) + (j - 12) * (j - 12)));
            for (int l = 0; l < 2; ++l) {
                const float d = z + h;
                rg.dz[l][k] = d > gx ? d : 0.0f;
                rg.z[l][k] = d > gx ? z : -h;
            }
            rg.fm[k] = 0.025f;
        }
    for (int j = 1; j <= J; ++j)
        for (int i = 1; i <= I; ++i) {
            const int k = cell(rg, i, j);
            const bool e = i < I, nth = j < J;
            rg.hm[k] = e ? std::min(rg.hz[k], rg.hz[k + 1]) : rg.hz[k];
            rg.hn[k] = nth ? std::min(rg.hz[k], rg.hz[k + I]) : rg.hz[k];
            for (int l = 0; l < 2; ++l) {
                auto mean = [&](int b) {
                    const float d = 0.5f * (rg.dz[l][k] + rg.dz[l][b]);
                    return d < gx ? 0.0f : d;
                };
                rg.dm[l][k] = e ? mean(k + 1) : 0.0f;
                rg.dn[l][k] = nth ? mean(k + I) : 0.0f;
            }
            const bool flow = !quiet(i, j) && !quiet(i + 1, j + 1);
            // Every third face still: a zero flux beside moving water.
            const float mq = flow && (i + 2 * j) % 3 != 0 ? 1.5f * std::sin(0.7f * i + 0.3f * j) : 0.0f;
            const float nq = flow && (2 * i + j) % 3 != 0 ? 1.2f * std::cos(0.4f * i - 0.8f * j) : 0.0f;
            rg.m[0][k] = rg.dm[0][k] > gx && e ? mq : 0.0f;
            rg.n[0][k] = rg.dn[0][k] > gx && nth ? nq : 0.0f;
        }
    // Walls on a few inner faces near the flow.
    for (auto [i, j, face] : {std::tuple{12, 12, 0}, {14, 11, 1}, {16, 14, 0}, {11, 15, 1}, {13, 13, 1}})
        rg.ir[2 * cell(rg, i, j) - face] = 1;
    return rg;
}

void nl_disp_step(RegionState& rg, const DispersiveSettings& set) {
    std::ostringstream out;
    alloc_nlmomentum_work(out, rg);
    nlmomentum_disp(out, rg, set);
}

}  // namespace

TEST(Dispersive, NonLinearKernelIsMirrorSymmetric) {
    // The step of a mirrored state is the mirrored step. The solve's rounding
    // follows its sweep direction, so the corrected fluxes of a state and its
    // image may differ in the last bit; everything else is exact.
    DispersiveSettings set = converged();
    set.conv_val = 1e-15;
    const RegionState base = nonlinear_state();
    RegionState a = base;
    nl_disp_step(a, set);
    float qmax = 0.0f;
    for (size_t k = 1; k < a.m[1].size(); ++k) qmax = std::max({qmax, std::fabs(a.m[1][k]), std::fabs(a.n[1][k])});
    ASSERT_GT(qmax, 0.5f);
    for (bool in_y : {false, true}) {
        RegionState b = mirrored(base, in_y);
        nl_disp_step(b, set);
        const RegionState back = mirrored(b, in_y);
        for (int j = 1; j <= base.jnum; ++j)
            for (int i = 1; i <= base.inum; ++i) {
                const int k = cell(base, i, j);
                const float tol = 2.0f * std::numeric_limits<float>::epsilon() * qmax;
                const char* axis = in_y ? "y " : "x ";
                if (i < base.inum) {
                    EXPECT_NEAR(back.m[1][k], a.m[1][k], tol) << axis << i << "," << j;
                }
                if (j < base.jnum) {
                    EXPECT_NEAR(back.n[1][k], a.n[1][k], tol) << axis << i << "," << j;
                }
            }
    }
}

TEST(Dispersive, NonLinearRunUpFaceWorkedByHand) {
    // No cell deep enough for the system: the new flux is the provisional
    // one, M - dt (F + P + A). The face of cell (4,4) of a 7 x 7 region,
    // depth 10 m, dt 0.5 s, spacings 2 m, as an east face and as a north
    // face; the cell ahead is dry ground 0.3 m above the tide, the level
    // behind 0.5 m, so the flux depth is D = 0.5 - 0.3 = 0.2 (run-up).
    //   P = 4.9 D (0.3 - 0.5) = -0.196
    //   A = (0.6^2 / 0.25 - 0.3^2 / 10) / 2                 (along, upwind)
    //     + (0.1 * 0.6 / 0.25 - 0.2 * 0.5 / 10) / 2 = 0.8305  (across, Nb = 0.1 > 0)
    //   F = 0.05^2 * 9.8 * 0.6 * sqrt(0.1^2 + 0.6^2) / 0.2^(7/3) = 0.38225063
    //   M = 0.6 - 0.5 (F + P + A) = 0.0916247
    RegionState base = fixture::flat_region(7, 7, 10.0f, 0.5f, 2.0f, 2.0f);
    DispersiveSettings set;
    set.min_depth = 1.0e6f;
    for (const bool north : {false, true}) {
        RegionState rg = base;
        const fixture::FaceView f{rg, north, 4, 4};
        f.q(0, 0) = 0.6f, f.q(-1, 0) = 0.3f, f.d1(0, 0) = 0.25f;  // time-centred depth of the face
        f.z2(0, 0) = 0.5f;
        f.dry(1, 0, -0.3f);
        f.fm(0, 0) = 0.05f;
        // Nb = 0.1 from the two faces below; below them Nb = 0.2 and q = 0.5.
        f.x(0, -1) = f.x(1, -1) = f.x(0, -2) = f.x(1, -2) = 0.2f;
        f.q(0, -1) = 0.5f;
        nl_disp_step(rg, set);
        EXPECT_NEAR(f.result(), 0.0916247f, 2e-6f) << (north ? "north face" : "east face");
    }
}

TEST(Dispersive, NonLinearFluxDepthOfExactlyGxForcesNorthFacesOnly) {
    // The face of cell (4,4) of a 7 x 7 region (depth 10 m, spacings 2 m)
    // carries an old flux of 1e-3 to dry ground at the tide level from a
    // level of 1e-5 m: a run-up depth of exactly 1e-5 m. Neither face's new
    // flux passes (the correction needs more than 1e-5 m), but a north face
    // keeps its forcing, which enters the system's right side at the cell;
    // an east face gets none. No time-centred depth: no advection. The
    // cell's other three faces see the level step of 1e-5 over 10 m:
    // 4.9 * 10 * 1e-5 = 4.9e-4 each, pushing out of the cell.
    //   F = 0.1^2 * 9.8 * 1e-3 * 1e-3 / 0.01^(7/3) = 4.5487571e-3 (depth held at 0.01 m)
    //   east:  br = -(10/3) ((0 - 4.9e-4) / 2 + (-4.9e-4 - 4.9e-4) / 2) = 2.45e-3
    //   north: br = -(10/3) ((-4.9e-4 - 4.9e-4) / 2 + (F - 4.9e-10 - 4.9e-4) / 2)
    //             = -5.1312609e-3
    const RegionState base = fixture::flat_region(7, 7, 10.0f, 0.5f, 2.0f, 2.0f);
    DispersiveSettings set;  // every wet cell in the system, no iteration
    for (const auto& [north, want] : {std::pair{false, 2.45e-3}, std::pair{true, -5.1312609e-3}}) {
        RegionState rg = base;
        const fixture::FaceView f{rg, north, 4, 4};
        f.q(0, 0) = 1e-3f, f.d1(0, 0) = 0.0f, f.z2(0, 0) = 1e-5f, f.fm(0, 0) = 0.1f;
        f.dry(1, 0, 0.0f);
        nl_disp_step(rg, set);
        const char* face = north ? "north face" : "east face";
        EXPECT_EQ(f.result(), 0.0f) << face;
        EXPECT_NEAR(rg.disp.br[f.at(0, 0)], want, 1e-5 * std::fabs(want)) << face;
    }
}

TEST(Dispersive, DriverDispatchesAndKeepsWorkArrays) {
    // A linear region with its dispersive switch set takes the dispersive
    // step through the momentum driver, with the run's solver settings; the
    // second step reuses the work arrays of the first.
    std::ostringstream console;
    Solver s(console);
    s.common.conv_val = 1e-10;
    s.common.max_iter = 50;
    RegionState rg = linear_region(30, 20, 50.0f, 1.0f, 100.0f);
    for (int j = 1; j <= 20; ++j)
        for (int i = 1; i <= 30; ++i)
            rg.z[1][cell(rg, i, j)] = 0.2f * std::exp(-0.05f * ((i - 15) * (i - 15) + (j - 10) * (j - 10)));
    rg.dispersive = 1;
    rg.rt = 1;
    rg.calc = CalcState::calculate;
    rg.dt = 1.0f;
    RegionState direct = rg;
    s.ts.na = 1;
    s.ts.regions.push_back(rg);
    tsunami_momentum(s, 1);
    std::ostringstream out;
    DispersiveSettings set;
    set.conv_val = 1e-10;
    set.max_iter = 50;
    momentum_disp(out, direct, set);
    EXPECT_EQ(console.str(), out.str());
    EXPECT_NE(out.str().find(" m1bcgs iter:"), std::string::npos);
    EXPECT_EQ(s.ts.region(1).m[1], direct.m[1]);
    EXPECT_EQ(s.ts.region(1).n[1], direct.n[1]);
    const DispersiveWork& w = s.ts.region(1).disp;
    const void* before[] = {w.psi.data(),  w.ajk.data(),   w.br.data(),   w.f1.data(),
                            w.imap.data(), w.bcg.d.data(), w.bcg.t.data()};
    tsunami_momentum(s, 2);
    const void* after[] = {w.psi.data(),  w.ajk.data(),   w.br.data(),   w.f1.data(),
                           w.imap.data(), w.bcg.d.data(), w.bcg.t.data()};
    for (size_t q = 0; q < std::size(before); ++q) EXPECT_EQ(before[q], after[q]) << q;
}
