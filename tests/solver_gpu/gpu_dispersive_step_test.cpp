// The device's dispersive step against the CPU solver: the potential's solve
// on a set-up five-band system (the same outcome and the same bits as the
// CPU's BiCGSTAB in every case of its outcome table, a small residual of the
// equations themselves, identical bits in every block order), and regions
// stepped in lock step with the CPU (Cartesian: identical bits; latitude-
// longitude: within the float trigonometry of the device).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "device_regions.h"
#include "five_band_pattern.h"
#include "sphere_fixture.h"
#include "stepping/dispersive/dispersive_kernels.h"
#include "stepping/dispersive/sub_solve_bcg.h"
#include "stepping/face_depths.h"
#include "stepping/linear.h"
#include "stepping/spherical.h"

namespace {

namespace ht = hostcuda::testing;
using devtest::cells;
using devtest::read_device;
using devtest::write_device;
using surge::DeviceArray;
using surge::RegionState;

const ht::BlockOrder kOrders[] = {ht::BlockOrder::Forward, ht::BlockOrder::Reverse, ht::BlockOrder::Random};

class GpuDispersiveStep : public ::testing::Test {
protected:
    void SetUp() override { ht::reset(); }
    void TearDown() override { ht::reset(); }
};

// A five-band system on an inum x jnum grid in the CPU solver's storage
// (1-based, row j fastest in i): couplings of the dispersive kind (negative
// off the diagonal, the diagonal one more than their magnitudes), none
// beyond the grid, a mask with holes, a right side and a guess everywhere.
struct BandSystem {
    int inum, jnum;
    std::vector<double> a0, a1, a2, a3, a4, b, x;
    std::vector<int32_t> mask;

    BandSystem(int ni, int nj, unsigned seed) : inum(ni), jnum(nj) {
        const size_t c = static_cast<size_t>(ni * nj) + 1;
        for (auto* v : {&a0, &a1, &a2, &a3, &a4, &b, &x}) v->assign(c, 0.0);
        mask.assign(c, 0);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> coupling(0.05, 3.0), value(-2.0, 2.0);
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                const size_t k = static_cast<size_t>((j - 1) * ni + i);
                mask[k] = rng() % 9 == 0 ? 0 : 1;
                a1[k] = i > 1 ? -coupling(rng) : 0.0;
                a2[k] = j > 1 ? -coupling(rng) : 0.0;
                a3[k] = i < ni ? -coupling(rng) : 0.0;
                a4[k] = j < nj ? -coupling(rng) : 0.0;
                a0[k] = 1.0 - (a1[k] + a2[k] + a3[k] + a4[k]);
                b[k] = value(rng);
                x[k] = value(rng);
            }
    }
    // The matrix values in the device's compressed rows (south, west,
    // centre, east, north), counted from 0.
    std::vector<double> csr() const {
        std::vector<double> val;
        for (int k = 1; k <= inum * jnum; ++k) {
            const int i = (k - 1) % inum + 1, j = (k - 1) / inum + 1;
            const size_t u = static_cast<size_t>(k);
            if (j > 1) val.push_back(a2[u]);
            if (i > 1) val.push_back(a1[u]);
            val.push_back(a0[u]);
            if (i < inum) val.push_back(a3[u]);
            if (j < jnum) val.push_back(a4[u]);
        }
        return val;
    }
};

struct Outcome {
    int iter;
    double r0norm, resnorm;
    std::vector<double> x;  // from 0
};

Outcome cpu_solve(const BandSystem& s, int max_iter, double tol) {
    std::ostringstream out;
    std::vector<double> x = s.x;
    surge::BcgWork work;
    const surge::FiveBands bands{s.a0.data(), s.a1.data(), s.a2.data(), s.a3.data(), s.a4.data()};
    const surge::BcgGrid grid{s.mask.data(), s.inum, s.jnum, s.inum, s.jnum};
    const surge::BcgResult res =
        surge::m1bcgs(out, grid, bands, s.b.data(), x.data(),
                      {.rel = tol, .abs = tol, .div_lim = 1.0e30, .max_iter = max_iter}, 0.95, 1, work);
    return {res.iter, res.r0norm, res.resnorm, std::vector<double>(x.begin() + 1, x.end())};
}

Outcome device_solve(const BandSystem& s, int max_iter, double tol) {
    RegionState rg = fixture::flat_region(s.inum, s.jnum, 50.0f, 1.0f, 100.0f, 100.0f);
    rg.nl = surge::LongWave::linear;
    rg.dispersive = 1;
    devtest::DeviceRegions dev({&rg}, 0.0f, 0.0f, max_iter, tol);
    write_device(dev.layer(), 1, DeviceArray::csrValA, 0, s.csr());
    write_device(dev.layer(), 1, DeviceArray::br, 0, cells(s.b, rg.cnum));
    write_device(dev.layer(), 1, DeviceArray::psi, 0, cells(s.x, rg.cnum));
    write_device(dev.layer(), 1, DeviceArray::imap, 0, std::vector<int>(s.mask.begin() + 1, s.mask.end()));
    const surge::PotentialSolve p = dev.layer().deRariruvSolvePotential(1);
    return {p.iter, p.r0norm, p.resnorm, read_device<double>(dev.layer(), 1, DeviceArray::psi)};
}

::testing::AssertionResult same_doubles(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " " << b.size();
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k]) return ::testing::AssertionFailure() << "cell " << k << ": " << a[k] << " vs " << b[k];
    return ::testing::AssertionSuccess();
}

TEST_F(GpuDispersiveStep, SolveTakesTheCpuSolversOutcomeAndBitsInEveryCase) {
    struct Case {
        const char* name;
        int max_iter;
        double tol;
        void (*shape)(BandSystem&);
        int expected_iter;  // 0: some count within the limit
        int columns = 23, rows = 14;
    };
    const Case cases[] = {
        {"converges", 200, 1e-11, [](BandSystem&) {}, 0},
        {"stops at the limit", 3, 0.0, [](BandSystem&) {}, 4},
        {"no iterations: the guess stays", 0, 0.0, [](BandSystem&) {}, 1},
        {"empty mask", 50, 1e-11, [](BandSystem& s) { std::fill(s.mask.begin(), s.mask.end(), 0); }, 1},
        {"zero right side and guess", 50, 1e-11,
         [](BandSystem& s) {
             std::fill(s.b.begin(), s.b.end(), 0.0);
             std::fill(s.x.begin(), s.x.end(), 0.0);
         },
         1},
        // A negative pivot half-way through: the first cell in row order
        // that fails decides, and psi is left as it was.
        {"negative pivot", 50, 1e-11,
         [](BandSystem& s) {
             const size_t k = static_cast<size_t>(7 * s.inum + 9);
             s.mask[k] = 1;
             s.a0[k] = -1.0;
         },
         surge::kBcgPivot},
        // A single row or column holds no system cell: nothing to solve.
        {"single row", 50, 1e-11, [](BandSystem&) {}, 1, 23, 1},
        {"single column", 50, 1e-11, [](BandSystem&) {}, 1, 1, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BandSystem s(c.columns, c.rows, 11);
        c.shape(s);
        const Outcome cpu = cpu_solve(s, c.max_iter, c.tol);
        if (c.expected_iter != 0) {
            EXPECT_EQ(cpu.iter, c.expected_iter);
        } else {
            EXPECT_GT(cpu.iter, 2);
            EXPECT_LE(cpu.iter, c.max_iter);
        }
        for (const ht::BlockOrder order : kOrders) {
            ht::set_block_order(order, 7);
            const Outcome dev = device_solve(s, c.max_iter, c.tol);
            EXPECT_EQ(dev.iter, cpu.iter);
            EXPECT_EQ(dev.r0norm, cpu.r0norm);
            EXPECT_EQ(dev.resnorm, cpu.resnorm);
            EXPECT_TRUE(same_doubles(dev.x, cpu.x)) << static_cast<int>(order);
        }
    }
}

TEST_F(GpuDispersiveStep, SolutionSatisfiesTheEquations) {
    // Residual of the system itself (unknowns outside the system are 0),
    // summed in long double. The solve stops at a preconditioned residual of
    // 1e-12 of the preconditioned right side; the matrix's rows sum to at
    // most about 25 in magnitude, so the residual stays below 1e-10 of the
    // right side. Cells outside the system keep the guess.
    const BandSystem s(31, 17, 5);
    const Outcome dev = device_solve(s, 300, 1e-12);
    ASSERT_GT(dev.iter, 0);
    ASSERT_LE(dev.iter, 300);
    const int inum = s.inum, jnum = s.jnum;
    auto in_system = [&](int i, int j) {
        return i >= 2 && j >= 2 && i <= inum && j <= jnum && s.mask[static_cast<size_t>((j - 1) * inum + i)] != 0;
    };
    auto x = [&](int i, int j) -> long double {
        return in_system(i, j) ? dev.x[static_cast<size_t>((j - 1) * inum + i - 1)] : 0.0L;
    };
    long double worst = 0.0L, bmax = 0.0L;
    int solved = 0;
    for (int j = 1; j <= jnum; ++j)
        for (int i = 1; i <= inum; ++i) {
            const size_t k = static_cast<size_t>((j - 1) * inum + i);
            if (!in_system(i, j)) {
                EXPECT_EQ(dev.x[k - 1], s.x[k]) << i << "," << j;
                continue;
            }
            ++solved;
            const long double ax = s.a0[k] * x(i, j) + s.a1[k] * x(i - 1, j) + s.a2[k] * x(i, j - 1) +
                                   s.a3[k] * x(i + 1, j) + s.a4[k] * x(i, j + 1);
            worst = std::max(worst, std::fabs(s.b[k] - ax));
            bmax = std::max(bmax, std::fabs(static_cast<long double>(s.b[k])));
        }
    EXPECT_GT(solved, 300);
    EXPECT_LT(static_cast<double>(worst), 1e-10 * static_cast<double>(bmax));
    std::cout << "device solve in " << dev.iter << " iterations: residual up to " << static_cast<double>(worst / bmax)
              << " of the right side\n";
}

// ---- Lock step of whole steps ----------------------------------------------

constexpr int kMaxIter = 200;
constexpr double kTol = 1e-10;

surge::DispersiveSettings cpu_settings() {
    surge::DispersiveSettings set;
    set.max_iter = kMaxIter;
    set.conv_val = kTol;
    return set;
}

// A 1 m Gaussian hump of a few cells' width on still water.
void hump(RegionState& rg, double ci, double cj, double width) {
    for (int j = 1; j <= rg.jnum; ++j)
        for (int i = 1; i <= rg.inum; ++i) {
            const double x = (i - ci) / width, y = (j - cj) / width;
            rg.z[0][static_cast<size_t>((j - 1) * rg.inum + i)] = static_cast<float>(std::exp(-(x * x + y * y)));
        }
}

// The level change of a linear region on the CPU: the new levels become the
// old ones.
void change_levels(RegionState& rg) {
    rg.z[0] = rg.z[1];
    rg.m[0] = rg.m[1];
    rg.n[0] = rg.n[1];
}

// The device's new levels and fluxes of region 1 (from 0), as the level
// change left them.
struct Fields {
    std::vector<float> z, m, n;
};
Fields device_fields(devtest::DeviceRegions& dev) {
    return {read_device<float>(dev.layer(), 1, DeviceArray::z, 0),
            read_device<float>(dev.layer(), 1, DeviceArray::m, 0),
            read_device<float>(dev.layer(), 1, DeviceArray::n, 0)};
}

// Largest difference of a device field from the CPU's, over the largest
// CPU value.
double relative_gap(const std::vector<float>& dev, const std::vector<float>& cpu, int cnum) {
    double gap = 0.0, scale = 1e-30;
    for (int k = 1; k <= cnum; ++k) {
        gap = std::max(gap, std::fabs(double(dev[static_cast<size_t>(k - 1)]) - cpu[static_cast<size_t>(k)]));
        scale = std::max(scale, std::fabs(double(cpu[static_cast<size_t>(k)])));
    }
    return gap / scale;
}

TEST_F(GpuDispersiveStep, CartesianRegionFollowsTheCpuBitForBit) {
    // 100 m deep, 200 m cells, a hump three cells wide (dispersion matters
    // at that length), an island and a shallow bank that the mask and the
    // dry limit leave out. The same arithmetic in the same order on both
    // sides: identical bits after every step, in every block order.
    RegionState rg = fixture::flat_region(30, 20, 100.0f, 1.0f, 200.0f, 200.0f);
    rg.nl = surge::LongWave::linear;
    rg.dispersive = 1;
    for (int j = 1; j <= rg.jnum; ++j)
        for (int i = 1; i <= rg.inum; ++i) {
            float& h = rg.hz[static_cast<size_t>((j - 1) * rg.inum + i)];
            if (i >= 20 && i <= 23 && j >= 6 && j <= 9) h = -5.0f;  // island
            if (i <= 4 && j >= 14) h = 2.0f;                        // bank
        }
    std::fill(rg.hm.begin(), rg.hm.end(), 0.0f);
    std::fill(rg.hn.begin(), rg.hn.end(), 0.0f);
    surge::calhmn(rg);
    hump(rg, 12.0, 10.0, 1.5);
    rg.z[1] = rg.z[0];

    for (const ht::BlockOrder order : kOrders) {
        SCOPED_TRACE(static_cast<int>(order));
        ht::set_block_order(order, 9);
        RegionState cpu = rg;
        devtest::DeviceRegions dev({&rg}, 0.0f, 0.0f, kMaxIter, kTol);
        const float cx = rg.dt / rg.dxy[0], cy = rg.dt / rg.dxy[1];
        std::ostringstream out;
        for (int step = 1; step <= 20; ++step) {
            surge::mass(cpu.window(), cpu.z[0].data(), cpu.z[1].data(), cpu.m[0].data(), cpu.m_wst.data(),
                        cpu.n[0].data(), cpu.n_sth.data(), cpu.upz.data(), cpu.hz.data(), cx, cy);
            surge::momentum_disp(out, cpu, cpu_settings());
            change_levels(cpu);
            dev.layer().deRariruvMassL(1, rg.cnum, false, false);
            dev.layer().deRariruvMomentumDisp(1, rg.cnum, false);
            dev.layer().deRariruvChange(1, 0);
            const Fields d = device_fields(dev);
            ASSERT_TRUE(gpulayer::same_bits(d.z, cells(cpu.z[0], rg.cnum))) << "step " << step;
            ASSERT_TRUE(gpulayer::same_bits(d.m, cells(cpu.m[0], rg.cnum))) << "step " << step;
            ASSERT_TRUE(gpulayer::same_bits(d.n, cells(cpu.n[0], rg.cnum))) << "step " << step;
        }
        // The solve ran (its progress lines) and the correction is not
        // trivial: the potential is far from 0 somewhere.
        EXPECT_NE(out.str().find("m1bcgs iter:"), std::string::npos);
        const std::vector<double> psi = read_device<double>(dev.layer(), 1, DeviceArray::psi);
        double largest = 0.0;
        for (double v : psi) largest = std::max(largest, std::fabs(v));
        EXPECT_GT(largest, 1e-3);
    }
}

TEST_F(GpuDispersiveStep, LatitudeLongitudeRegionFollowsTheCpu) {
    // 0.01 degree cells near 30 degrees south, 150 m deep; the first row and
    // column are land (the device leaves them out of the mask and the
    // correction, the CPU corrects their faces only when they are wet).
    RegionState rg = devtest::sphere_region(28, 22, 0.01f, -30.0, 150.0f, 1.0f);
    rg.dispersive = 1;
    for (int j = 1; j <= rg.jnum; ++j)
        for (int i = 1; i <= rg.inum; ++i)
            if (i == 1 || j == 1 || (i >= 18 && i <= 20 && j >= 15 && j <= 17))
                rg.hz[static_cast<size_t>((j - 1) * rg.inum + i)] = -3.0f;
    std::fill(rg.hm.begin(), rg.hm.end(), 0.0f);
    std::fill(rg.hn.begin(), rg.hn.end(), 0.0f);
    surge::calhmn(rg);
    hump(rg, 13.0, 11.0, 1.5);
    rg.z[1] = rg.z[0];

    RegionState cpu = rg;
    devtest::DeviceRegions dev({&rg}, 0.0f, 0.0f, kMaxIter, kTol);
    std::ostringstream out;
    double zgap = 0.0, mgap = 0.0, ngap = 0.0;
    for (int step = 1; step <= 40; ++step) {
        surge::mass_spher(cpu);
        surge::momentum_disp_spher(out, cpu, cpu_settings());
        change_levels(cpu);
        dev.layer().deRariruvMassSpher(1, rg.cnum, false, false);
        dev.layer().deRariruvMomentumDispSpher(1, rg.cnum, false);
        dev.layer().deRariruvChange(1, 0);
        const Fields d = device_fields(dev);
        zgap = std::max(zgap, relative_gap(d.z, cpu.z[0], rg.cnum));
        mgap = std::max(mgap, relative_gap(d.m, cpu.m[0], rg.cnum));
        ngap = std::max(ngap, relative_gap(d.n, cpu.n[0], rg.cnum));
    }
    double largest = 0.0;
    for (double v : read_device<double>(dev.layer(), 1, DeviceArray::psi)) largest = std::max(largest, std::fabs(v));
    EXPECT_GT(largest, 1e-3);  // the correction is far from trivial
    std::cout << "latitude-longitude dispersive lock step: levels within " << zgap << ", fluxes within " << mgap
              << " and " << ngap << " of the largest\n";
    // Single-precision trigonometry on the device (a few parts in 10^7 of
    // each term) over 40 steps; the two solves, converged to 1e-10, add
    // nothing at this level.
    EXPECT_LT(zgap, 2e-6);
    EXPECT_LT(mgap, 2e-6);
    EXPECT_LT(ngap, 2e-6);
}

}  // namespace
