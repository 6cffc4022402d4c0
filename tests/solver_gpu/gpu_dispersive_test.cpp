// The dispersive terms of a region on the device: the system's pattern by
// hand, depths on the faces of the east and north edges that couple nothing,
// and for a latitude-longitude region the mask, forcing terms, matrix rows
// and right side against the CPU's system (float trigonometry and
// single-precision forcing on the device: a few parts in 10^7 of the terms),
// the cells of the starting values by hand, and identical bits in every
// block order (the system's rows read the forcing of their neighbours, which
// a second launch guarantees to be complete).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device_regions.h"
#include "five_band_pattern.h"
#include "sphere_fixture.h"
#include "stepping/dispersive/dispersive_kernels.h"

namespace {

namespace ht = hostcuda::testing;
using devtest::cells;
using devtest::read_device;
using surge::DeviceArray;
using surge::RegionState;

TEST(FiveBandPattern, SmallGridByHand) {
    // 3 x 2 cells: corners have three entries, the middle cells four.
    const surge::FiveBandPattern p = surge::five_band_pattern(3, 2);
    EXPECT_EQ(p.row_ptr, (std::vector<int>{0, 3, 7, 10, 13, 17, 20}));
    EXPECT_EQ(p.nnz(), 20);
    EXPECT_EQ(std::vector<int>(p.col.begin() + 3, p.col.begin() + 7), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(std::vector<int>(p.col.begin() + 13, p.col.begin() + 17), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(surge::five_band_pattern(1, 1).col, std::vector<int>{0});
}

// A 40 x 12 region (two blocks by two) with random levels and fluxes and
// depths on both sides of the dry limit and of the mask's least depth.
RegionState dispersive_region(unsigned seed) {
    RegionState rg = devtest::sphere_region(40, 12, 0.02f, 20.0, 100.0f, 1.0f);
    rg.dispersive = 1;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f), flux(-20.0f, 20.0f), depth(-5.0f, 300.0f);
    for (int k = 1; k <= rg.cnum; ++k) {
        rg.z[0][k] = level(rng), rg.z[1][k] = level(rng), rg.m[0][k] = flux(rng), rg.n[0][k] = flux(rng);
        const int kind = static_cast<int>(rng() % 8);
        rg.hz[k] = kind == 0 ? 0.0f : kind == 1 ? -2.0f : depth(rng);
        rg.hm[k] = kind == 2 ? 2.5f : depth(rng);
        rg.hn[k] = kind == 3 ? 2.5f : depth(rng);
    }
    // No depth on the faces of the east and north edges, as the CPU's face
    // depths leave them.
    for (int j = 1; j <= rg.jnum; ++j) rg.hm[static_cast<size_t>(j * rg.inum)] = 0.0f;
    for (int i = 1; i <= rg.inum; ++i) rg.hn[static_cast<size_t>((rg.jnum - 1) * rg.inum + i)] = 0.0f;
    return rg;
}

class GpuDispersive : public ::testing::Test {
protected:
    void SetUp() override { ht::reset(); }
    void TearDown() override { ht::reset(); }
};

// Everything the dispersive step leaves on the device.
struct Results {
    std::vector<float> m, n;
    std::vector<int> imap, row_ptr, col;
    std::vector<double> f1, f2, val, psi, br;
    bool operator==(const Results&) const = default;
};

Results run_device(const RegionState& rg) {
    devtest::DeviceRegions dev({&rg});
    dev.layer().deRariruvMomentumDispSpher(1, rg.cnum, true);
    dev.layer().bring_host_copies(1, surge::HostField::fluxes);
    Results r{cells(dev.host(1).m[1], rg.cnum),
              cells(dev.host(1).n[1], rg.cnum),
              read_device<int>(dev.layer(), 1, DeviceArray::imap),
              read_device<int>(dev.layer(), 1, DeviceArray::csrRowPtrA),
              read_device<int>(dev.layer(), 1, DeviceArray::csrColIndA),
              read_device<double>(dev.layer(), 1, DeviceArray::f1),
              read_device<double>(dev.layer(), 1, DeviceArray::f2),
              read_device<double>(dev.layer(), 1, DeviceArray::csrValA),
              read_device<double>(dev.layer(), 1, DeviceArray::psi),
              read_device<double>(dev.layer(), 1, DeviceArray::br)};
    // The second value array and the solver's vectors are never written.
    for (double v : read_device<double>(dev.layer(), 1, DeviceArray::csrValM)) EXPECT_EQ(v, 0.0);
    return r;
}

TEST_F(GpuDispersive, EveryBlockOrderGivesTheSameBits) {
    const RegionState rg = dispersive_region(4);
    ht::set_block_order(ht::BlockOrder::Forward);
    const Results forward = run_device(rg);
    for (const uint32_t seed : {1u, 2u, 3u}) {
        ht::set_block_order(ht::BlockOrder::Random, seed);
        EXPECT_TRUE(run_device(rg) == forward) << seed;
    }
    ht::set_block_order(ht::BlockOrder::Reverse);
    EXPECT_TRUE(run_device(rg) == forward);
}

TEST_F(GpuDispersive, SystemAgreesWithTheCpu) {
    RegionState rg = dispersive_region(8);
    const Results d = run_device(rg);
    const surge::FiveBandPattern pattern = surge::five_band_pattern(rg.inum, rg.jnum);
    EXPECT_EQ(d.row_ptr, pattern.row_ptr);
    EXPECT_EQ(d.col, pattern.col);

    RegionState cpu = rg;
    std::ostringstream out;
    surge::DispersiveSettings set;  // no iterations: the CPU's potential stays at its start
    surge::momentum_disp_spher(out, cpu, set);
    const surge::DispersiveWork& w = cpu.disp;

    const double a = 1.0 / (devtest::kEarthRadius * rg.dxy[0] * devtest::kPi / 180.0);
    const int inum = rg.inum, jnum = rg.jnum;
    int rows_compared = 0;
    for (int j = 1; j <= jnum; ++j)
        for (int i = 1; i <= inum; ++i) {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
            const int k = (j - 1) * inum + i;
            const auto q = static_cast<size_t>(k - 1);
            const double cosc = std::cos(devtest::latitude(rg, j));
            // The mask leaves out the first row and column.
            EXPECT_EQ(d.imap[q], i > 1 && j > 1 && rg.hz[k] > 0.0f ? 1 : 0);
            // Forcing: the pressure and Coriolis terms' sizes bound the difference.
            if (i < inum) {
                const double p = 9.8 * a / cosc * std::fabs(rg.hm[k]) * std::fabs(rg.z[1][k + 1] - rg.z[1][k]);
                const double c = devtest::kTwoOmega * 20.0;
                EXPECT_NEAR(d.f1[q], w.f1g[static_cast<size_t>(k)], 1e-6 * (p + c));
                if (rg.hm[k] <= 2.5f) {
                    EXPECT_EQ(d.f1[q], 0.0);
                }
            } else {
                EXPECT_EQ(d.f1[q], 0.0);
            }
            if (j < jnum) {
                const double p = 9.8 * a * std::fabs(rg.hn[k]) * std::fabs(rg.z[1][k + inum] - rg.z[1][k]);
                EXPECT_NEAR(d.f2[q], w.f2g[static_cast<size_t>(k)], 1e-6 * (p + devtest::kTwoOmega * 20.0));
            }
            // The row: south, west, centre, east, north where they exist.
            std::vector<double> row(d.val.begin() + d.row_ptr[q], d.val.begin() + d.row_ptr[q + 1]);
            std::vector<double> expected;
            const auto u = static_cast<size_t>(k);
            if (d.imap[q] == 1) {
                ++rows_compared;
                if (j > 1) expected.push_back(w.ajkm[u]);
                if (i > 1) expected.push_back(w.ajmk[u]);
                expected.push_back(w.ajk[u]);
                if (i < inum) expected.push_back(w.ajpk[u]);
                if (j < jnum) expected.push_back(w.ajkp[u]);
                ASSERT_EQ(row.size(), expected.size());
                for (size_t e = 0; e < row.size(); ++e)
                    EXPECT_NEAR(row[e], expected[e], 1e-6 * std::fabs(expected[e])) << e;
                // The right side, within the size of its forcing terms.
                const double s = rg.hz[k] / 3.0 * a / cosc;
                const double terms = std::fabs(w.f1g[u]) + std::fabs(w.f1g[u - 1]) + std::fabs(w.f2g[u]) +
                                     std::fabs(w.f2g[u - static_cast<size_t>(inum)]);
                EXPECT_NEAR(d.br[q], w.br[u], 1e-6 * s * terms);
            } else {
                // A unit row, no right side, no potential.
                for (size_t e = 0; e < row.size(); ++e)
                    EXPECT_EQ(row[e],
                              static_cast<int>(k - 1) == d.col[static_cast<size_t>(d.row_ptr[q]) + e] ? 1.0 : 0.0);
                EXPECT_EQ(d.br[q], 0.0);
                EXPECT_EQ(d.psi[q], 0.0);
            }
        }
    EXPECT_GT(rows_compared, 200);
}

TEST_F(GpuDispersive, StartingValuesLieNextToTheSystemsEdges) {
    // 9 x 9 cells, all deep but one at column 6, row 6 (from 0): the bands of
    // columns 1 and 7 and rows 1 and 7, and the inner cells from the fifth on
    // beside the shallow one.
    RegionState rg = devtest::sphere_region(9, 9, 0.05f, -40.0, 50.0f, 1.0f);
    rg.dispersive = 1;
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f), flux(-5.0f, 5.0f);
    for (int k = 1; k <= rg.cnum; ++k) rg.z[1][k] = level(rng), rg.m[0][k] = flux(rng), rg.n[0][k] = flux(rng);
    rg.hz[6 * 9 + 6 + 1] = -1.0f;
    const Results d = run_device(rg);
    std::set<std::pair<int, int>> expected;
    for (int j = 1; j < 9; ++j)
        for (int i = 1; i < 9; ++i) {
            const bool band = i == 1 || i == 7 || j == 1 || j == 7;
            const bool beside = i >= 4 && i <= 7 && j >= 4 && j <= 7 && std::abs(i - 6) + std::abs(j - 6) == 1;
            if ((band || beside) && !(i == 6 && j == 6)) expected.insert({i, j});
        }
    std::set<std::pair<int, int>> found;
    for (int k = 0; k < rg.cnum; ++k)
        if (d.psi[static_cast<size_t>(k)] != 0.0) found.insert({k % 9, k / 9});
    EXPECT_EQ(found, expected);
}

TEST_F(GpuDispersive, FirstRowAndColumnAndShallowFacesTakeNoCorrection) {
    RegionState rg = dispersive_region(5);
    const Results d = run_device(rg);
    const int inum = rg.inum;
    int corrected = 0;
    for (int k = 0; k < rg.cnum; ++k) {
        const int i = k % inum, j = k / inum;
        const auto q = static_cast<size_t>(k);
        if (i > inum - 2) continue;
        const float provisional = static_cast<float>(static_cast<double>(rg.m[0][k + 1]) - rg.dt * d.f1[q]);
        if (rg.hm[k + 1] <= 2.5f) {
            EXPECT_EQ(d.m[q], 0.0f);
        } else if (i == 0 || j == 0 || d.imap[q] == 0 || d.psi[q + 1] == d.psi[q]) {
            EXPECT_EQ(d.m[q], provisional) << i << "," << j;
        } else {
            corrected += d.m[q] != provisional;
        }
    }
    EXPECT_GT(corrected, 20);
}

TEST_F(GpuDispersive, DepthsOnTheEastAndNorthEdgeFacesChangeNothing) {
    // No flux crosses those faces, so no depth there may couple the system:
    // the device's own face depths give them the cell's depth, the CPU's 0.
    for (const surge::Coordinates coordinate : {surge::Coordinates::cartesian, surge::Coordinates::latlon}) {
        SCOPED_TRACE(coordinate);
        RegionState rg = dispersive_region(6);
        rg.coordinate = coordinate;
        Results with_depth, without;
        for (Results* out : {&without, &with_depth}) {
            if (out == &with_depth) {
                for (int j = 1; j <= rg.jnum; ++j) rg.hm[static_cast<size_t>(j * rg.inum)] = 80.0f;
                for (int i = 1; i <= rg.inum; ++i) rg.hn[static_cast<size_t>((rg.jnum - 1) * rg.inum + i)] = 80.0f;
            }
            devtest::DeviceRegions dev({&rg}, 0.0f, 0.0f, 5, 1e-10);
            if (coordinate == surge::Coordinates::latlon)
                dev.layer().deRariruvMomentumDispSpher(1, rg.cnum, true);
            else
                dev.layer().deRariruvMomentumDisp(1, rg.cnum, true);
            dev.layer().bring_host_copies(1, surge::HostField::fluxes);
            *out = Results{cells(dev.host(1).m[1], rg.cnum),
                           cells(dev.host(1).n[1], rg.cnum),
                           read_device<int>(dev.layer(), 1, DeviceArray::imap),
                           {},
                           {},
                           {},
                           {},
                           read_device<double>(dev.layer(), 1, DeviceArray::csrValA),
                           read_device<double>(dev.layer(), 1, DeviceArray::psi),
                           read_device<double>(dev.layer(), 1, DeviceArray::br)};
        }
        EXPECT_TRUE(with_depth == without);
        EXPECT_NE(without.psi, std::vector<double>(without.psi.size(), 0.0));
    }
}

TEST_F(GpuDispersive, CartesianCallCopiesTheNewFluxesBackOnlyWhenAsked) {
    RegionState rg = fixture::flat_region(5, 4, 20.0f, 1.0f, 100.0f, 100.0f);
    rg.nl = surge::LongWave::linear;
    rg.dispersive = 1;
    for (int k = 1; k <= rg.cnum; ++k) rg.z[1][k] = 0.1f * static_cast<float>(k % 3), rg.n[1][k] = -1.0f;
    devtest::DeviceRegions dev({&rg});
    dev.layer().deRariruvMomentumDisp(1, rg.cnum, true);
    EXPECT_EQ(cells(dev.host(1).m[1], rg.cnum), std::vector<float>(20, 0.0f));
    EXPECT_EQ(cells(dev.host(1).n[1], rg.cnum), std::vector<float>(20, 0.0f));
    const std::vector<float> m = read_device<float>(dev.layer(), 1, DeviceArray::m, 1);
    EXPECT_NE(m, std::vector<float>(20, 0.0f));  // the step has advanced the fluxes
    dev.layer().deRariruvMomentumDisp(1, rg.cnum, true);
    dev.layer().bring_host_copies(1, surge::HostField::fluxes);
    EXPECT_EQ(cells(dev.host(1).m[1], rg.cnum), read_device<float>(dev.layer(), 1, DeviceArray::m, 1));
    EXPECT_EQ(cells(dev.host(1).n[1], rg.cnum), read_device<float>(dev.layer(), 1, DeviceArray::n, 1));
}

}  // namespace
