// Whole cases stepped through the drivers and checked against ground truth:
// the exact discrete dispersion relation of a standing wave in a closed
// basin, the analytic axisymmetric spreading of a Gaussian hump across a
// nested child, and the open boundary and sponge letting a wave leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "case_fixture.h"
#include "step_run.h"

using fixture::CaseText;
using fixture::RegionBlock;
using fixture::StepRun;
using surge::RegionState;
using testsupport::TempDir;
using testsupport::write_grid;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kG = 9.8;

// A case directory with the output folder the solver expects and every
// output switched off.
CaseText quiet_case(const std::string& total, const std::string& dtmin) {
    CaseText t;
    t.total = total;
    t.dtmin = dtmin;
    t.outputs_off();
    return t;
}

void write_case(const TempDir& dir, const CaseText& t) { fixture::write_case(dir / "CalcParameter.txt", t); }

// Values of f(x, y) at the cell centres of a grid, row by row from the south.
template <class F>
std::vector<float> sample(int nx, int ny, double x0, double y0, double cell, F&& f) {
    std::vector<float> v;
    v.reserve(static_cast<size_t>(nx) * static_cast<size_t>(ny));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) v.push_back(static_cast<float>(f(x0 + i * cell, y0 + j * cell)));
    return v;
}

int cell_of(const RegionState& rg, int i, int j) { return (j - 1) * rg.inum + i; }

}  // namespace

TEST(StandingWave, PeriodAmplitudeVolumeAndClosedWalls) {
    // 100 x 60 cells of 1000 m, depth 100 m: the open boundary is inert
    // (edge cells not deeper than 400 m) and the outer faces are closed.
    const int nx = 100, ny = 60;
    const double dx = 1000.0, depth = 100.0, dt = 10.0, amp = 0.5;
    const double lx = nx * dx, ly = ny * dx;
    TempDir dir;
    std::filesystem::create_directory(dir / "grids");
    fixture::flat_grid(dir / "grids/basin.bin", nx, ny, static_cast<float>(dx), static_cast<float>(-depth), 0.0, 0.0);
    // The gravest mode, sampled at the cell centres x = (i - 1/2) dx.
    write_grid(dir / "grids/iwh.bin", 0.0, 0.0, nx, ny, static_cast<float>(dx),
               sample(nx, ny, 0.5 * dx, 0.5 * dx, dx,
                      [&](double x, double y) { return amp * std::cos(kPi * x / lx) * std::cos(kPi * y / ly); }));
    // Exact period of the staggered leap-frog scheme for this mode.
    const double kx = kPi / lx, ky = kPi / ly, c = std::sqrt(kG * depth);
    const double s = c * dt * std::hypot(std::sin(kx * dx / 2) / dx, std::sin(ky * dx / 2) / dx);
    const double period = 2 * kPi * dt / (2 * std::asin(s));
    const int steps = static_cast<int>(std::ceil(4.2 * period / dt));

    CaseText t = quiet_case(std::to_string(steps * dt), "10.0");
    RegionBlock r;
    r.tpg = "grids/basin.bin";
    r.iwh = "grids/iwh.bin";
    t.regions = {r};
    write_case(dir, t);
    StepRun run(dir.path());
    RegionState& rg = run.s.ts.region(1);
    ASSERT_EQ(rg.inum, nx);
    ASSERT_EQ(rg.jnum, ny);

    auto volume = [&] {
        double v = 0.0;
        for (int k = 1; k <= rg.cnum; ++k) v += rg.z[0][k];
        return v;
    };
    double abs_volume = 0.0;
    for (int k = 1; k <= rg.cnum; ++k) abs_volume += std::fabs(rg.z[0][k]);
    const double volume0 = volume();
    const int probe = cell_of(rg, 1, 1);
    const double z0 = rg.z[0][probe];
    std::vector<double> series{z0};
    double worst_volume = 0.0;
    float worst_wall = 0.0f;
    run.run_to(steps, [&](int) {
        series.push_back(rg.z[0][probe]);
        worst_volume = std::max(worst_volume, std::fabs(volume() - volume0));
        for (int j = 1; j <= ny; ++j)
            worst_wall = std::max({worst_wall, std::fabs(rg.m[0][cell_of(rg, nx, j)]), std::fabs(rg.m_wst[j])});
        for (int i = 1; i <= nx; ++i)
            worst_wall = std::max({worst_wall, std::fabs(rg.n[0][cell_of(rg, i, ny)]), std::fabs(rg.n_sth[i])});
    });

    // Period from the zero crossings (linear interpolation between steps).
    std::vector<double> crossings;
    for (size_t n = 0; n + 1 < series.size(); ++n)
        if ((series[n] > 0) != (series[n + 1] > 0))
            crossings.push_back(static_cast<double>(n) + series[n] / (series[n] - series[n + 1]));
    ASSERT_GE(crossings.size(), 8u);
    const double measured = 2.0 * dt * (crossings.back() - crossings.front()) / double(crossings.size() - 1);
    EXPECT_NEAR(measured / period, 1.0, 5e-4) << "measured " << measured << " s, exact " << period << " s";

    // Amplitude over the last period.
    const size_t last = static_cast<size_t>(period / dt) + 1;
    double late = 0.0;
    for (size_t n = series.size() - last; n < series.size(); ++n) late = std::max(late, std::fabs(series[n]));
    EXPECT_GE(late / z0, 0.99);

    EXPECT_LT(worst_volume, 1e-6 * abs_volume) << "volume drift, sum |z| = " << abs_volume;
    EXPECT_EQ(worst_wall, 0.0f);
}

namespace {

// Analytic free-surface elevation of the linear long-wave equation for an
// initial Gaussian hump a exp(-r^2 / 2 s^2) at rest (Hankel transform).
struct Axisymmetric {
    double a, s, c;
    // Elevation at distance r for each time in ts.
    std::vector<double> at(double r, const std::vector<double>& ts) const {
        const int nk = 4000;
        const double kmax = 8.0 / s, dk = kmax / nk;
        std::vector<double> w(nk + 1);
        for (int q = 0; q <= nk; ++q) {
            const double k = q * dk;
            const double simpson = (q == 0 || q == nk) ? 1.0 : (q % 2 ? 4.0 : 2.0);
            w[q] = simpson * dk / 3.0 * k * a * s * s * std::exp(-0.5 * k * k * s * s) * std::cyl_bessel_j(0.0, k * r);
        }
        std::vector<double> out;
        for (double t : ts) {
            double v = 0.0;
            for (int q = 0; q <= nk; ++q) v += w[q] * std::cos(c * q * dk * t);
            out.push_back(v);
        }
        return out;
    }
};

struct Peak {
    double value = -1e30, time = 0.0;
};

Peak peak_of(const std::vector<double>& v, double dt) {
    Peak p;
    for (size_t n = 0; n < v.size(); ++n)
        if (v[n] > p.value) p = {v[n], static_cast<double>(n) * dt};
    return p;
}

// A parent of 201 x 201 cells of 3000 m at depth 4000 m with a Gaussian hump
// at its centre, and optionally a child of 150 x 150 cells of 1000 m (step
// ratio 3) covering parent columns 131..180 and rows 76..125.
struct HumpCase {
    static constexpr int np = 201, nc = 150;
    static constexpr double dp = 3000.0, dc = 1000.0, depth = 4000.0, sigma = 15000.0;
    static constexpr double xc = 100 * dp, yc = 100 * dp;             // hump centre: parent cell (101, 101)
    static constexpr double cx0 = 130 * dp - dc, cy0 = 75 * dp - dc;  // child's south-west cell centre
    TempDir dir;
    HumpCase(bool nested, const std::string& total, const std::string& dtmin) {
        std::filesystem::create_directory(dir / "grids");
        fixture::flat_grid(dir / "grids/p.bin", np, np, float(dp), float(-depth), 0.0, 0.0);
        write_grid(dir / "grids/iwh.bin", 0.0, 0.0, np, np, float(dp),
                   sample(np, np, 0.0, 0.0, dp, [](double x, double y) {
                       const double r2 = (x - xc) * (x - xc) + (y - yc) * (y - yc);
                       return std::exp(-r2 / (2 * sigma * sigma));
                   }));
        CaseText t = quiet_case(total, dtmin);
        RegionBlock p;
        p.tpg = "grids/p.bin";
        p.iwh = "grids/iwh.bin";
        t.regions = {p};
        if (nested) {
            fixture::flat_grid(dir / "grids/c.bin", nc, nc, float(dc), float(-depth), cx0, cy0);
            t.regions.push_back(fixture::child_block("grids/c.bin"));
        }
        write_case(dir, t);
    }
};

}  // namespace

TEST(NestedHump, ArrivalAmplitudeAndEdgeReflection) {
    const std::string total = "1100.0";  // 367 child steps of 3 s
    // The parent steps at 9 s in both runs: alone it is the finest region.
    HumpCase nested(true, total, "3.0"), alone(false, total, "9.0");
    StepRun run(nested.dir.path()), ref(alone.dir.path());
    const RegionState& child = run.s.ts.region(2);
    const RegionState& parent = run.s.ts.region(1);
    ASSERT_EQ(child.jt, (std::array<int, 4>{131, 76, 180, 125}));
    ASSERT_EQ(parent.rt, 3);
    ASSERT_EQ(child.rt, 1);

    // Probes in the child on the row through the hump centre (child row 77)
    // at 120 km and 180 km from it; a parent probe 30 km west of the child.
    const int child_row = 77;
    const double radii[] = {120000.0, 180000.0};
    int child_probe[2];
    for (int q = 0; q < 2; ++q)
        child_probe[q] = cell_of(
            child, static_cast<int>(std::lround((HumpCase::xc + radii[q] - HumpCase::cx0) / 1000.0)) + 1, child_row);
    const int parent_probe = cell_of(parent, 121, 101);
    std::vector<double> series[2], parent_nested, parent_alone;
    run.run_to(run.s.param.ke, [&](int step) {
        for (int q = 0; q < 2; ++q) series[q].push_back(child.z[0][child_probe[q]]);
        if (step % 3 == 2) parent_nested.push_back(parent.z[0][parent_probe]);  // the parent's own steps
    });
    const RegionState& lone = ref.s.ts.region(1);
    ref.run_to(ref.s.param.ke, [&](int) { parent_alone.push_back(lone.z[0][parent_probe]); });

    const Axisymmetric exact{1.0, HumpCase::sigma, std::sqrt(kG * HumpCase::depth)};
    for (int q = 0; q < 2; ++q) {
        std::vector<double> ts;
        for (size_t n = 0; n < series[q].size(); ++n) ts.push_back(3.0 * double(n + 1));
        const Peak got = peak_of(series[q], 3.0), want = peak_of(exact.at(radii[q], ts), 3.0);
        EXPECT_NEAR(got.time / want.time, 1.0, 0.03) << "arrival at " << radii[q];
        EXPECT_NEAR(got.value / want.value, 1.0, 0.03) << "amplitude at " << radii[q];
    }
    // What the child sends back into its parent: the difference from the
    // same parent without a child, against the incident wave there.
    ASSERT_EQ(parent_nested.size(), parent_alone.size());
    double incident = 0.0, reflected = 0.0;
    for (size_t n = 0; n < parent_alone.size(); ++n) {
        incident = std::max(incident, std::fabs(parent_alone[n]));
        reflected = std::max(reflected, std::fabs(parent_nested[n] - parent_alone[n]));
    }
    EXPECT_LT(reflected / incident, 0.02) << "incident " << incident << " reflected " << reflected;
}

namespace {

// A Gaussian hump (4 km) at the centre of a square of n x n cells of 1000 m
// at depth 1000 m; the probe lies 32 km east of the centre.
struct PulseCase {
    TempDir dir;
    PulseCase(int n, bool sponge) {
        std::filesystem::create_directory(dir / "grids");
        const double x0 = -(n / 2) * 1000.0;  // the centre cell sits at x = 0
        fixture::flat_grid(dir / "grids/r.bin", n, n, 1000.0f, -1000.0f, x0, x0);
        write_grid(dir / "grids/iwh.bin", x0, x0, n, n, 1000.0f, sample(n, n, x0, x0, 1000.0, [](double x, double y) {
                       return std::exp(-(x * x + y * y) / (2 * 4000.0 * 4000.0));
                   }));
        CaseText t = quiet_case("700.0", "5.0");
        t.sponge = sponge ? "1" : "0";
        RegionBlock r;
        r.tpg = "grids/r.bin";
        r.iwh = "grids/iwh.bin";
        t.regions = {r};
        write_case(dir, t);
    }
};

// The level at the cell whose centre is (x, y) relative to the centre cell.
std::vector<double> probe_series(StepRun& run, int n, int band, int dx_cells, int dy_cells) {
    const RegionState& rg = run.s.ts.region(1);
    const int k = cell_of(rg, n / 2 + 1 + band + dx_cells, n / 2 + 1 + band + dy_cells);
    std::vector<double> v;
    run.run_to(run.s.param.ke, [&](int) { v.push_back(rg.z[0][k]); });
    return v;
}

double reflection(const std::vector<double>& got, const std::vector<double>& far) {
    double incident = 0.0, reflected = 0.0;
    for (size_t n = 0; n < far.size(); ++n) {
        incident = std::max(incident, std::fabs(far[n]));
        reflected = std::max(reflected, std::fabs(got[n] - far[n]));
    }
    return reflected / incident;
}

}  // namespace

TEST(OpenBoundaryCase, WaveLeavesWithLittleReflection) {
    // The same hump in a domain three times as wide gives the wave without
    // any reflection for the time of the run.
    PulseCase small(80, false), wide(240, false), sponged(80, true);
    ASSERT_EQ(StepRun(sponged.dir.path()).s.ts.region(1).inum, 180);  // the 50-cell band on each side
    // Head-on the radiation condition returns about 3 % of the wave; toward
    // a corner, at 45 degrees to both edges, about 9 %. The sponge band
    // returns less than 0.1 % either way.
    struct Probe {
        const char* where;
        int dx, dy;
        double open;
    } probes[] = {{"east", 32, 0, 0.05}, {"north-east", 30, 30, 0.10}};
    for (const Probe& p : probes) {
        StepRun a(small.dir.path()), b(wide.dir.path()), c(sponged.dir.path());
        const auto got = probe_series(a, 80, 0, p.dx, p.dy);
        const auto far = probe_series(b, 240, 0, p.dx, p.dy);
        const auto spo = probe_series(c, 80, 50, p.dx, p.dy);
        EXPECT_LT(reflection(got, far), p.open) << p.where << " open boundary";
        EXPECT_LT(reflection(spo, far), 0.01) << p.where << " sponge";
    }
}
