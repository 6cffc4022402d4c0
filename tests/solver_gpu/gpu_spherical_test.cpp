// Latitude-longitude regions on the device against their CPU twins (both
// step over the CPU's row tables with the same rules: the same bits), against
// the equations in double precision, mass conservation on the sphere and
// hand-computed Coriolis and pressure terms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "device_regions.h"
#include "sphere_fixture.h"

namespace {

namespace ht = hostcuda::testing;
using devtest::cells;
using devtest::read_device;
using devtest::write_device;
using surge::DeviceArray;
using surge::RegionState;

using devtest::kEarthRadius;
using devtest::kPi;
using devtest::kTwoOmega;
using devtest::latitude;
using devtest::sphere_region;

const ht::BlockOrder kOrders[] = {ht::BlockOrder::Forward, ht::BlockOrder::Reverse, ht::BlockOrder::Random,
                                  ht::BlockOrder::Concurrent};

class GpuSpherical : public ::testing::Test {
protected:
    void SetUp() override { ht::reset(); }
    void TearDown() override { ht::reset(); }
};

// Random levels, fluxes, increments and edge inflows on a 70 x 19 region of
// three by three blocks, depths around the dry limit.
RegionState random_sphere_region(unsigned seed) {
    RegionState rg = sphere_region(70, 19, 0.05f, 33.0, 50.0f, 2.0f);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f), flux(-20.0f, 20.0f), depth(-10.0f, 4000.0f);
    for (int k = 1; k <= rg.cnum; ++k) {
        rg.z[0][k] = level(rng), rg.z[1][k] = level(rng), rg.upz[k] = 0.1f * level(rng);
        rg.m[0][k] = flux(rng), rg.n[0][k] = flux(rng);
        const int kind = static_cast<int>(rng() % 6);
        rg.hz[k] = kind == 0 ? 2.5f : depth(rng);
        rg.hm[k] = kind == 1 ? 2.5f : depth(rng);
        rg.hn[k] = kind == 2 ? 2.5f : depth(rng);
    }
    for (float& v : rg.m_wst) v = flux(rng);
    for (float& v : rg.n_sth) v = flux(rng);
    return rg;
}

TEST_F(GpuSpherical, ContinuityAgreesWithTheCpuAndTheEquation) {
    for (const ht::BlockOrder order : kOrders) {
        SCOPED_TRACE(static_cast<int>(order));
        ht::reset();
        ht::set_block_order(order, 3);
        RegionState rg = random_sphere_region(7);
        std::vector<float> first;
        for (const bool with_upz : {true, false}) {
            devtest::DeviceRegions dev({&rg});
            std::copy(rg.upz.begin() + 1, rg.upz.end(), dev.host(1).upz.begin() + 1);
            const int calls = dev.layer().deRariruvStepCount();
            dev.layer().deRariruvMassSpher(1, rg.cnum, with_upz, true);
            dev.layer().bring_host_copies(1, surge::HostField::new_levels);
            EXPECT_EQ(dev.layer().deRariruvStepCount(), calls + 1);
            const std::vector<float> z2 = cells(dev.host(1).z[1], rg.cnum);
            EXPECT_EQ(cells(dev.host(1).z[0], rg.cnum), cells(rg.z[0], rg.cnum));  // level 1 comes back unchanged

            RegionState cpu = rg;
            if (!with_upz) std::fill(cpu.upz.begin(), cpu.upz.end(), 0.0f);
            surge::mass_spher(cpu);
            const double dl = rg.dxy[0] * kPi / 180.0;
            for (int j = 1; j <= rg.jnum; ++j)
                for (int i = 1; i <= rg.inum; ++i) {
                    const int k = (j - 1) * rg.inum + i;
                    const float gpu = z2[static_cast<size_t>(k - 1)];
                    if (rg.hz[k] <= 2.5f) {
                        EXPECT_EQ(gpu, 0.0f) << i << "," << j;
                        continue;
                    }
                    // The equation in double precision.
                    const double mw = i == 1 ? rg.m_wst[j] : rg.m[0][k - 1];
                    const double ns = j == 1 ? rg.n_sth[i] : rg.n[0][k - rg.inum];
                    const double flux = rg.dt / (kEarthRadius * std::cos(latitude(rg, j)) * dl) *
                                        ((rg.m[0][k] - mw) + (rg.n[0][k] * std::cos(latitude(rg, j, 0.5)) -
                                                              ns * std::cos(latitude(rg, j, -0.5))));
                    const double base = static_cast<double>(rg.z[0][k]) + cpu.upz[k];
                    const double tolerance = 1e-6 * (std::fabs(base) + std::fabs(flux));
                    EXPECT_NEAR(gpu, base - flux, tolerance) << i << "," << j;
                    EXPECT_EQ(gpu, cpu.z[1][k]) << i << "," << j;
                }
            if (with_upz) {
                if (first.empty()) first = z2;
                EXPECT_EQ(z2, first);  // every block order gives the same bits
            }
        }
    }
}

TEST_F(GpuSpherical, ContinuityConservesVolumeOnTheSphere) {
    // A closed basin: no inflow at the west and south edges, no flux through
    // the east and north edges. The volume change, sum of cos(phi) dz over
    // the cells times R^2 dlambda dphi, telescopes to zero.
    RegionState rg = sphere_region(40, 30, 0.1f, -20.0, 200.0f, 5.0f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> flux(-50.0f, 50.0f);
    for (int j = 1; j <= rg.jnum; ++j)
        for (int i = 1; i <= rg.inum; ++i) {
            const int k = (j - 1) * rg.inum + i;
            rg.m[0][k] = i == rg.inum ? 0.0f : flux(rng);
            rg.n[0][k] = j == rg.jnum ? 0.0f : flux(rng);
        }
    devtest::DeviceRegions dev({&rg});
    dev.layer().deRariruvMassSpher(1, rg.cnum, false, true);
    dev.layer().bring_host_copies(1, surge::HostField::new_levels);
    double change = 0.0, size = 0.0;
    for (int j = 1; j <= rg.jnum; ++j)
        for (int i = 1; i <= rg.inum; ++i) {
            const double dz = dev.host(1).z[1][static_cast<size_t>((j - 1) * rg.inum + i)];
            change += std::cos(latitude(rg, j)) * dz;
            size += std::cos(latitude(rg, j)) * std::fabs(dz);
        }
    EXPECT_GT(size, 1.0);
    EXPECT_LT(std::fabs(change), 1e-6 * size);
}

TEST_F(GpuSpherical, MomentumAgreesWithTheCpuAndLeavesTheLastColumnAndRow) {
    RegionState rg = random_sphere_region(11);
    const float sentinel = 7.0f;
    for (auto* f : {&rg.m[1], &rg.n[1]}) std::fill(f->begin(), f->end(), sentinel);
    std::vector<float> first_m;
    for (const ht::BlockOrder order : kOrders) {
        ht::reset();
        ht::set_block_order(order, 5);
        devtest::DeviceRegions dev({&rg});
        dev.layer().deRariruvMomentumSpher(1, rg.cnum, true);
        dev.layer().bring_host_copies(1, surge::HostField::fluxes);
        const std::vector<float> m = cells(dev.host(1).m[1], rg.cnum);
        const std::vector<float> n = cells(dev.host(1).n[1], rg.cnum);
        if (first_m.empty()) first_m = m;
        EXPECT_EQ(m, first_m);

        RegionState cpu = rg;
        surge::momentum_spher(cpu, 0.0f);
        const double a = 9.8 * rg.dt / (kEarthRadius * rg.dxy[0] * kPi / 180.0);
        for (int j = 1; j <= rg.jnum; ++j)
            for (int i = 1; i <= rg.inum; ++i) {
                const int k = (j - 1) * rg.inum + i;
                const auto q = static_cast<size_t>(k - 1);
                // The last column's m and the last row's n stay as they were.
                if (i == rg.inum) {
                    EXPECT_EQ(m[q], sentinel);
                    EXPECT_EQ(cpu.m[1][k], 0.0f);
                } else if (rg.hm[k] <= 2.5f) {
                    EXPECT_EQ(m[q], 0.0f);
                } else {
                    // The equation in double precision, with the mean of the
                    // north fluxes around the face (two on the first row).
                    const double p = a / std::cos(latitude(rg, j)) * rg.hm[k] * (rg.z[1][k + 1] - rg.z[1][k]);
                    const double nbar =
                        j == 1
                            ? (double(rg.n[0][k]) + rg.n[0][k + 1]) / 2.0
                            : (double(rg.n[0][k]) + rg.n[0][k + 1] + rg.n[0][k - rg.inum] + rg.n[0][k + 1 - rg.inum]) /
                                  4.0;
                    const double c = kTwoOmega * std::sin(latitude(rg, j)) * rg.dt;
                    EXPECT_NEAR(m[q], rg.m[0][k] - p + c * nbar,
                                1e-6 * (std::fabs(rg.m[0][k]) + std::fabs(p) + c * 20.0))
                        << i << "," << j;
                    EXPECT_EQ(m[q], cpu.m[1][k]) << i << "," << j;
                }
                if (j == rg.jnum) {
                    EXPECT_EQ(n[q], sentinel);
                } else if (rg.hn[k] <= 2.5f) {
                    EXPECT_EQ(n[q], 0.0f);
                } else {
                    const double p = a * rg.hn[k] * (rg.z[1][k + rg.inum] - rg.z[1][k]);
                    const double mbar =
                        i == 1
                            ? (double(rg.m[0][k]) + rg.m[0][k + rg.inum]) / 2.0
                            : (double(rg.m[0][k]) + rg.m[0][k + rg.inum] + rg.m[0][k - 1] + rg.m[0][k - 1 + rg.inum]) /
                                  4.0;
                    const double c = kTwoOmega * std::sin(latitude(rg, j, 0.5)) * rg.dt;
                    EXPECT_NEAR(n[q], rg.n[0][k] - p - c * mbar,
                                1e-6 * (std::fabs(rg.n[0][k]) + std::fabs(p) + c * 20.0))
                        << i << "," << j;
                    EXPECT_EQ(n[q], cpu.n[1][k]) << i << "," << j;
                }
            }
    }
}

TEST_F(GpuSpherical, CoriolisAndPressureTermsByHand) {
    // Uniform cross fluxes on a flat sea turn by f dt: m gains f N dt at the
    // centre latitude, n loses f M dt at the north-face latitude. A level
    // rising eastward by s per cell drives m by -g h s dt / (R cos(phi) dlambda).
    const float n0 = 30.0f, m0 = -12.0f, s = 0.01f, h = 1000.0f;
    // Each cross flux alone, so that the turn is the whole new flux.
    for (const bool north : {true, false}) {
        RegionState rg = sphere_region(9, 6, 0.25f, 50.0, h, 10.0f);
        for (int k = 1; k <= rg.cnum; ++k) (north ? rg.n : rg.m)[0][k] = north ? n0 : m0;
        devtest::DeviceRegions dev({&rg});
        dev.layer().deRariruvMomentumSpher(1, rg.cnum, true);
        dev.layer().bring_host_copies(1, surge::HostField::fluxes);
        for (int j = 1; j < rg.jnum; ++j) {
            const size_t q = static_cast<size_t>((j - 1) * rg.inum + 3);
            if (north) {
                const double mx = kTwoOmega * std::sin(latitude(rg, j)) * n0 * rg.dt;
                EXPECT_NEAR(dev.host(1).m[1][q + 1], mx, 1e-6 * std::fabs(mx)) << j;
                EXPECT_EQ(dev.host(1).n[1][q + 1], n0);
            } else {
                const double ny = -kTwoOmega * std::sin(latitude(rg, j, 0.5)) * m0 * rg.dt;
                EXPECT_NEAR(dev.host(1).n[1][q + 1], ny, 1e-6 * std::fabs(ny)) << j;
                EXPECT_EQ(dev.host(1).m[1][q + 1], m0);
            }
        }
    }

    RegionState slope = sphere_region(9, 6, 0.25f, 50.0, h, 10.0f);
    for (int j = 1; j <= slope.jnum; ++j)
        for (int i = 1; i <= slope.inum; ++i) slope.z[1][(j - 1) * slope.inum + i] = s * static_cast<float>(i);
    devtest::DeviceRegions dev2({&slope});
    dev2.layer().deRariruvMomentumSpher(1, slope.cnum, true);
    dev2.layer().bring_host_copies(1, surge::HostField::fluxes);
    const double dl = 0.25 * kPi / 180.0;
    for (int j = 1; j <= slope.jnum; ++j) {
        const double mx = -9.8 * h * s * slope.dt / (kEarthRadius * std::cos(latitude(slope, j)) * dl);
        EXPECT_NEAR(dev2.host(1).m[1][static_cast<size_t>((j - 1) * slope.inum + 5)], mx, 2e-5 * std::fabs(mx)) << j;
        if (j < slope.jnum) {
            EXPECT_EQ(dev2.host(1).n[1][static_cast<size_t>((j - 1) * slope.inum + 5)], 0.0f);
        }
    }
}

TEST_F(GpuSpherical, SingleRowAndColumnAndUncopiedCalls) {
    // A single row computes no y face, a single column no x face.
    RegionState row = sphere_region(5, 1, 0.1f, 10.0, 100.0f, 1.0f);
    RegionState column = sphere_region(1, 5, 0.1f, 10.0, 100.0f, 1.0f);
    for (RegionState* rg : {&row, &column}) {
        for (int k = 1; k <= rg->cnum; ++k) rg->m[0][k] = 3.0f, rg->n[0][k] = 4.0f, rg->m[1][k] = rg->n[1][k] = 9.0f;
        rg->z[1][1] = 0.5f;
    }
    devtest::DeviceRegions dev({&row, &column});
    dev.layer().deRariruvMomentumSpher(1, row.cnum, true);
    dev.layer().bring_host_copies(1, surge::HostField::fluxes);
    dev.layer().deRariruvMomentumSpher(2, column.cnum, true);
    dev.layer().bring_host_copies(2, surge::HostField::fluxes);
    EXPECT_EQ(cells(dev.host(1).n[1], row.cnum), std::vector<float>(5, 9.0f));
    EXPECT_EQ(cells(dev.host(2).m[1], column.cnum), std::vector<float>(5, 9.0f));
    EXPECT_NE(dev.host(1).m[1][1], 9.0f);
    EXPECT_NE(dev.host(2).n[1][1], 9.0f);

    // The steps copy nothing to the host: its arrays wait for a reader to ask.
    std::fill(dev.host(1).m[1].begin() + 1, dev.host(1).m[1].end(), -1.0f);
    std::fill(dev.host(1).z[1].begin() + 1, dev.host(1).z[1].end(), -1.0f);
    dev.layer().deRariruvMomentumSpher(1, row.cnum, true);
    dev.layer().deRariruvMassSpher(1, row.cnum, false, true);
    EXPECT_EQ(cells(dev.host(1).m[1], row.cnum), std::vector<float>(5, -1.0f));
    EXPECT_EQ(cells(dev.host(1).z[1], row.cnum), std::vector<float>(5, -1.0f));
    // Without upz_new the device increment is zero for the step.
    EXPECT_EQ(read_device<float>(dev.layer(), 1, DeviceArray::upz), std::vector<float>(5, 0.0f));
}

TEST_F(GpuSpherical, LevelsBelowTheSmallValueLimitBecomeZero) {
    // Still water but for the old levels: the new level is the old one, and
    // one below 1e-5 m in size becomes 0; a cell at the dry limit stays 0.
    RegionState rg = sphere_region(4, 1, 0.1f, 0.0, 10.0f, 1.0f);
    const float old[4] = {9.9e-6f, -9.9e-6f, 1.01e-5f, 0.3f};
    for (int i = 1; i <= 4; ++i) rg.z[0][i] = old[i - 1];
    rg.hz[4] = 2.5f;
    devtest::DeviceRegions dev({&rg});
    dev.layer().deRariruvMassSpher(1, rg.cnum, false, true);
    dev.layer().bring_host_copies(1, surge::HostField::new_levels);
    EXPECT_EQ(cells(dev.host(1).z[1], rg.cnum), (std::vector<float>{0.0f, 0.0f, 1.01e-5f, 0.0f}));
}

}  // namespace
