// Result records on the device: coastal and land arrival times and maxima
// against the CPU solver's recording over a run of random levels, with the
// rules in which the two builds differ by hand, and the copies of the
// records and the running extremes into the host arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "device_case.h"
#include "gpu_hooks.h"
#include "output/recording.h"
#include "state/constant.h"

using surge::DeviceArray;
using surge::RegionState;
namespace ht = hostcuda::testing;

namespace {

class GpuRecords : public ::testing::Test {
protected:
    void SetUp() override { ht::reset(); }
    void TearDown() override { ht::reset(); }
};

// A 40 x 12 non-linear region (2 x 2 launch blocks) with coastal points on
// sea and land cells, two of them on one cell, and land cells above the
// datum; thresholds on all three lists.
constexpr int kI = 40, kJ = 12;

struct Coast {
    devcase::Case c;
    surge::Solver cpu{c.out};
    std::vector<std::array<int, 2>> points{{3, 2}, {35, 7}, {20, 6}, {20, 6}, {7, 11}, {38, 1}};
    // Points 5 and 6 lie on land cells.
    static bool on_land(int p) { return p >= 5; }

    Coast() {
        RegionState rg = devcase::region(kI, kJ, surge::LongWave::nonlinear, 8.0f);
        rg.nep = static_cast<int>(points.size());
        rg.ep = points;
        for (int p = 1; p <= rg.nep; ++p) rg.epid.push_back("P" + std::to_string(p));
        surge::Common& common = c.s().common;
        common.tidewl = 0.25f;
        set_list(common.arrival(surge::id_arrtch), {0.0f, 50.0f, -50.0f, 120.0f});
        set_list(common.arrival(surge::id_arrtcrh), {30.0f, -40.0f});
        set_list(common.arrival(surge::id_arrtli), {0.0f, 25.0f, 75.0f});
        const int c1 = 4, c2 = 2, c3 = 3;
        rg.maxwlt.assign(2 * points.size() + 1, -9999.0f);
        rg.maxrht.assign(2 * points.size() + 1, -9999.0f);
        rg.wlarrt.assign(c1 * points.size() + 1, -9999.0f);
        rg.rharrt.assign(c2 * points.size() + 1, -9999.0f);
        rg.sdarrt.assign(static_cast<size_t>(c3) * rg.cnum + 1, -99.0f);
        // Land: the northern four rows and the cells of points 5 and 6;
        // the sea floor was lifted by 0.3 m (hz = hini - 0.3).
        std::mt19937 rng(41);
        std::uniform_real_distribution<float> ground(-1.5f, -0.1f);
        for (int k = 1; k <= rg.cnum; ++k) {
            rg.hini[k] = rg.hz[k] + 0.3f;
            if ((k - 1) / kI >= kJ - 4) {
                rg.lm[k] = 1.0f;
                rg.hz[k] = ground(rng);
            }
        }
        for (int p : {5, 6}) {
            rg.lm[cell(p)] = 1.0f;
            rg.hz[cell(p)] = -0.5f;
            rg.hini[cell(p)] = -0.2f;
        }
        c.set_regions({rg});
        cpu.common = common;
        cpu.ts = c.s().ts;
        c.to_device();
    }
    int cell(int p) const {
        const auto& e = points[static_cast<size_t>(p - 1)];
        return (e[1] - 1) * kI + e[0];
    }
    static void set_list(surge::arrival_setting& a, const std::vector<float>& thr) {
        a.flag = 1;
        a.nthr = static_cast<int>(thr.size());
        a.thr = thr;
    }
    // One step of both builds with the levels z (total depths from the
    // region's depths, dry below gx).
    void step(int n, const std::vector<float>& z) {
        RegionState& rg = cpu.ts.region(1);
        for (int k = 1; k <= rg.cnum; ++k) {
            float v = z[static_cast<size_t>(k - 1)];
            float d = v + rg.hz[k];
            if (d < surge::gx) d = 0.0f, v = -rg.hz[k];
            rg.z[1][k] = v;
            rg.dz[1][k] = d;
        }
        gpulayer::write_device(c.layer(), 1, DeviceArray::z, 1, gpulayer::cells(rg.z[1], rg.cnum));
        gpulayer::write_device(c.layer(), 1, DeviceArray::dz, 1, gpulayer::cells(rg.dz[1], rg.cnum));
        const float t = (static_cast<float>(n) * rg.dt) / static_cast<float>(rg.rt);
        c.layer().deRariruvCalCoastArrivalTime(1, t);
        c.layer().deRariruvCalLandArrivalTime(1, t);
        surge::tsunami_cal_arrivaltime(cpu, n);
    }
};

std::vector<float> random_levels(std::mt19937& rng, float amplitude) {
    std::uniform_real_distribution<float> u(-amplitude, amplitude);
    std::vector<float> z(kI * kJ);
    for (float& v : z) v = u(rng);
    return z;
}

}  // namespace

TEST_F(GpuRecords, CoastalRecordsMatchTheCpuOnSeaPoints) {
    // Over 40 steps of random levels: maxima and arrival times of the sea
    // points as the CPU records them (the relative height is formed as
    // (level + depth) - initial depth on the device, within 2 ulp of the
    // CPU's order). The device records points on land cells too, and of two
    // points on one cell only the later one.
    for (const ht::BlockOrder order : devcase::kOrders) {
        SCOPED_TRACE(static_cast<int>(order));
        Coast co;
        ht::set_block_order(order, 13);
        std::mt19937 rng(5);
        for (int n = 1; n <= 40; ++n) co.step(n, random_levels(rng, 1.0f + 0.05f * static_cast<float>(n)));
        const RegionState& rg = co.c.region(1);
        co.c.layer().deRariruvGetCoast(1, rg.nep, 4, 2);
        const RegionState& cp = co.cpu.ts.region(1);
        for (int p = 1; p <= rg.nep; ++p) {
            SCOPED_TRACE("point " + std::to_string(p));
            const size_t v = static_cast<size_t>(2 * p - 1);
            if (p == 3) {
                // Shadowed by point 4 on the same cell: start values.
                EXPECT_EQ(rg.maxwlt[v], -9999.0f);
                EXPECT_EQ(rg.maxwlt[v + 1], -9999.0f);
                for (int q = 1; q <= 4; ++q) EXPECT_EQ(rg.wlarrt[static_cast<size_t>(4 * (p - 1) + q)], -9999.0f);
                continue;
            }
            if (Coast::on_land(p)) {
                // Not recorded by the CPU; recorded on the device.
                EXPECT_EQ(cp.maxwlt[v], -9999.0f);
                EXPECT_GT(rg.maxwlt[v], -9999.0f);
                EXPECT_GT(rg.maxwlt[v + 1], 0.0f);
                continue;
            }
            EXPECT_EQ(rg.maxwlt[v], cp.maxwlt[v]);
            EXPECT_EQ(rg.maxwlt[v + 1], cp.maxwlt[v + 1]);
            EXPECT_NEAR(rg.maxrht[v], cp.maxrht[v], 2.0f * std::nextafter(8.3f, 9.0f) - 2.0f * 8.3f);
            EXPECT_EQ(rg.maxrht[v + 1], cp.maxrht[v + 1]);
            for (int q = 1; q <= 4; ++q) {
                const size_t a = static_cast<size_t>(4 * (p - 1) + q);
                EXPECT_EQ(rg.wlarrt[a], cp.wlarrt[a]) << "height threshold " << q;
            }
            for (int q = 1; q <= 2; ++q) {
                const size_t a = static_cast<size_t>(2 * (p - 1) + q);
                EXPECT_EQ(rg.rharrt[a], cp.rharrt[a]) << "relative threshold " << q;
            }
        }
        // The run reached thresholds on both sides: the table is not empty.
        EXPECT_GT(cp.wlarrt[2], 0.0f);
        EXPECT_GT(cp.wlarrt[3], 0.0f);
    }
}

TEST_F(GpuRecords, CoastalThresholdsByHand) {
    // Point 1 at tide 0.25 m: levels 0.1, -0.8, 0.3, 0.9 m at steps 1..4
    // (t = 0.5 s per step) give water levels 0.35, -0.55, 0.55, 1.15 m:
    // 0 cm reached at 0.5 s, -50 cm at 1.0 s, 50 cm at 1.5 s, 120 cm never;
    // the maximum 1.15 m at 2.0 s.
    Coast co;
    const float levels[] = {0.1f, -0.8f, 0.3f, 0.9f};
    for (int n = 1; n <= 4; ++n) co.step(n, std::vector<float>(kI * kJ, levels[n - 1]));
    RegionState& rg = co.c.region(1);
    co.c.layer().deRariruvGetCoast(1, rg.nep, 4, 2);
    EXPECT_FLOAT_EQ(rg.maxwlt[1], 1.15f);
    EXPECT_EQ(rg.maxwlt[2], 2.0f);
    EXPECT_EQ(rg.wlarrt[1], 0.5f);
    EXPECT_EQ(rg.wlarrt[2], 1.5f);
    EXPECT_EQ(rg.wlarrt[3], 1.0f);
    EXPECT_EQ(rg.wlarrt[4], -9999.0f);
}

TEST_F(GpuRecords, LandRecordsByHandAndAgainstTheCpu) {
    // The first land cell of row 9, its ground 0.5 m above the datum, takes
    // depths 0.25 (exactly the 25 cm threshold), 0.5, 0.125 and 0.75 m
    // (exactly 75 cm) at steps 1..4; every other cell stays dry. The device
    // keeps the greatest depth with its time per land point and the first
    // time the depth exceeds each threshold strictly; the CPU records depths
    // at or above a threshold.
    Coast co;
    const int cell = (kJ - 4) * kI + 1;
    co.cpu.ts.region(1).hz[cell] = -0.5f;
    gpulayer::write_device(co.c.layer(), 1, DeviceArray::hz, 0, gpulayer::cells(co.cpu.ts.region(1).hz, kI * kJ));
    const float depths[] = {0.25f, 0.5f, 0.125f, 0.75f};
    for (int n = 1; n <= 4; ++n) {
        std::vector<float> z(kI * kJ, -5.0f);
        z[static_cast<size_t>(cell - 1)] = 0.5f + depths[n - 1];
        co.step(n, z);
    }
    const int p = co.c.g.gpu.region_points(1).landp[static_cast<size_t>(cell)];
    ASSERT_GT(p, 0);
    co.c.layer().deRariruvGetLand(1, co.c.g.gpu.region_points(1).nland, 3);
    const std::vector<float>& maxsdt = co.c.g.gpu.region_points(1).maxsdt;
    const std::vector<float>& arr = co.c.g.gpu.region_points(1).sdarrt1d;
    const size_t v = static_cast<size_t>(2 * p - 1), a = static_cast<size_t>(3 * (p - 1));
    EXPECT_EQ(maxsdt[v], 0.75f);
    EXPECT_EQ(maxsdt[v + 1], 2.0f);
    EXPECT_EQ(arr[a + 1], 0.5f);    // 0 cm: the first wet step
    EXPECT_EQ(arr[a + 2], 1.0f);    // 25 cm: not at 0.25 m, at 0.5 m
    EXPECT_EQ(arr[a + 3], -99.0f);  // 75 cm: 0.75 m is not above it
    // The CPU counts a depth equal to the threshold.
    const RegionState& cp = co.cpu.ts.region(1);
    const size_t c3 = static_cast<size_t>(cell - 1) * 3;
    EXPECT_EQ(cp.sdarrt[c3 + 1], 0.5f);
    EXPECT_EQ(cp.sdarrt[c3 + 2], 0.5f);
    EXPECT_EQ(cp.sdarrt[c3 + 3], 2.0f);
    EXPECT_EQ(cp.maxsd[cell], 0.75f);
    EXPECT_EQ(cp.maxsdarrt[cell], 2.0f);
    // Every other land point stayed dry: start values.
    for (int q = 1; q <= co.c.g.gpu.region_points(1).nland; ++q) {
        if (q == p) continue;
        EXPECT_EQ(maxsdt[static_cast<size_t>(2 * q - 1)], -99.0f) << q;
        EXPECT_EQ(arr[static_cast<size_t>(3 * (q - 1) + 1)], -99.0f) << q;
    }
}

TEST_F(GpuRecords, LandMaximaMatchTheCpuOverARandomRun) {
    for (const ht::BlockOrder order : devcase::kOrders) {
        SCOPED_TRACE(static_cast<int>(order));
        Coast co;
        ht::set_block_order(order, 31);
        std::mt19937 rng(8);
        for (int n = 1; n <= 30; ++n) co.step(n, random_levels(rng, 2.0f));
        co.c.layer().deRariruvGetLand(1, co.c.g.gpu.region_points(1).nland, 3);
        const RegionState& cp = co.cpu.ts.region(1);
        const std::vector<int32_t>& landp = co.c.g.gpu.region_points(1).landp;
        const std::vector<float>& maxsdt = co.c.g.gpu.region_points(1).maxsdt;
        int wet = 0;
        for (int k = 1; k <= cp.cnum; ++k) {
            const int p = landp[static_cast<size_t>(k)];
            if (p == 0) continue;
            const size_t v = static_cast<size_t>(2 * p - 1);
            if (cp.maxsd[k] > 0.0f) {
                ++wet;
                EXPECT_EQ(maxsdt[v], cp.maxsd[k]) << k;
                EXPECT_EQ(maxsdt[v + 1], cp.maxsdarrt[k]) << k;
            } else {
                EXPECT_EQ(maxsdt[v], -99.0f) << k;
            }
        }
        EXPECT_GT(wet, 20);
    }
}

TEST_F(GpuRecords, SharedCellPointsTakeTheRecordedPointsValuesAtTheEnd) {
    // Points 3 and 4 share a sea cell: after the completion both carry the
    // records of point 4, which are the CPU's for both points.
    Coast co;
    std::mt19937 rng(6);
    for (int n = 1; n <= 25; ++n) co.step(n, random_levels(rng, 1.5f));
    RegionState& rg = co.c.region(1);
    co.c.layer().deRariruvGetCoast(1, rg.nep, 4, 2);
    const std::vector<float> before = rg.maxwlt;
    surge::complete_shared_points(co.c.g, 1);
    const RegionState& cp = co.cpu.ts.region(1);
    for (const int p : {3, 4}) {
        const size_t v = static_cast<size_t>(2 * p - 1);
        EXPECT_EQ(rg.maxwlt[v], cp.maxwlt[v]) << p;
        EXPECT_EQ(rg.maxwlt[v + 1], cp.maxwlt[v + 1]) << p;
        EXPECT_EQ(rg.maxrht[v + 1], cp.maxrht[v + 1]) << p;
        for (int q = 1; q <= 4; ++q)
            EXPECT_EQ(rg.wlarrt[static_cast<size_t>(4 * (p - 1) + q)], cp.wlarrt[static_cast<size_t>(4 * (p - 1) + q)]);
        for (int q = 1; q <= 2; ++q)
            EXPECT_EQ(rg.rharrt[static_cast<size_t>(2 * (p - 1) + q)], cp.rharrt[static_cast<size_t>(2 * (p - 1) + q)]);
    }
    // Points with records of their own keep them.
    for (const int p : {1, 2, 5, 6})
        EXPECT_EQ(rg.maxwlt[static_cast<size_t>(2 * p - 1)], before[static_cast<size_t>(2 * p - 1)]) << p;
}

TEST_F(GpuRecords, SharedCellPointsNeverReachedKeepTheirStartValues) {
    Coast co;
    RegionState& rg = co.c.region(1);
    surge::complete_shared_points(co.c.g, 1);
    for (int k = 1; k <= 2 * rg.nep; ++k) EXPECT_EQ(rg.maxwlt[static_cast<size_t>(k)], -9999.0f);
}

TEST_F(GpuRecords, LandPointRecordsSpreadOverTheLandGrids) {
    // Three land cells: one flooded to 0.75 m at 2.0 s (threshold times 0.5
    // and 1.0 s, 75 cm never), one that held only 5e-6 m (kept at 0 and -99),
    // one never wet; a sea cell keeps its -999.
    Coast co;
    surge::GpuSolver& g = co.c.g;
    RegionState& rg = co.c.region(1);
    const std::vector<int32_t>& landp = g.gpu.region_points(1).landp;
    std::vector<int> land;
    for (int k = 1; k <= rg.cnum && land.size() < 3; ++k)
        if (landp[static_cast<size_t>(k)] > 0) land.push_back(k);
    ASSERT_EQ(land.size(), 3u);
    auto point = [&](int k) { return static_cast<size_t>(landp[static_cast<size_t>(k)]); };
    std::vector<float>& maxsdt = g.gpu.region_points(1).maxsdt;
    std::vector<float>& arr = g.gpu.region_points(1).sdarrt1d;
    maxsdt[2 * point(land[0]) - 1] = 0.75f, maxsdt[2 * point(land[0])] = 2.0f;
    arr[3 * (point(land[0]) - 1) + 1] = 0.5f, arr[3 * (point(land[0]) - 1) + 2] = 1.0f;
    maxsdt[2 * point(land[1]) - 1] = 5e-6f, maxsdt[2 * point(land[1])] = 1.5f;
    std::fill(rg.maxsd.begin(), rg.maxsd.end(), -999.0f);
    std::fill(rg.maxsdarrt.begin(), rg.maxsdarrt.end(), -999.0f);
    for (const int k : land) rg.maxsd[static_cast<size_t>(k)] = 0.0f, rg.maxsdarrt[static_cast<size_t>(k)] = -99.0f;
    surge::spread_land_points(g);
    const auto sd = [&](int k, int q) { return rg.sdarrt[static_cast<size_t>((k - 1) * 3 + q)]; };
    EXPECT_EQ(rg.maxsd[static_cast<size_t>(land[0])], 0.75f);
    EXPECT_EQ(rg.maxsdarrt[static_cast<size_t>(land[0])], 2.0f);
    EXPECT_EQ(sd(land[0], 1), 0.5f);
    EXPECT_EQ(sd(land[0], 2), 1.0f);
    EXPECT_EQ(sd(land[0], 3), -99.0f);
    for (const int k : {land[1], land[2]}) {
        EXPECT_EQ(rg.maxsd[static_cast<size_t>(k)], 0.0f) << k;
        EXPECT_EQ(rg.maxsdarrt[static_cast<size_t>(k)], -99.0f) << k;
        for (int q = 1; q <= 3; ++q) EXPECT_EQ(sd(k, q), -99.0f) << k;
    }
    EXPECT_EQ(rg.maxsd[1], -999.0f);
}

TEST_F(GpuRecords, InundationDepthIsRecordedWithoutLandThresholds) {
    // The inundation depth grid is written whenever its output is on, so the
    // deepest water of a land point is recorded with an empty threshold list.
    Coast co;
    co.c.s().common.arrival(surge::id_arrtli) = surge::arrival_setting("LandInundation");
    co.c.to_device();
    const int cell = (kJ - 4) * kI + 1;
    RegionState& rg = co.c.region(1);
    std::vector<float> z = gpulayer::cells(rg.z[0], rg.cnum);
    z[static_cast<size_t>(cell - 1)] = -rg.hz[cell] + 0.5f;
    gpulayer::write_device(co.c.layer(), 1, DeviceArray::z, 1, z);
    std::vector<float> dz(static_cast<size_t>(rg.cnum), 0.0f);
    dz[static_cast<size_t>(cell - 1)] = 0.5f;
    gpulayer::write_device(co.c.layer(), 1, DeviceArray::dz, 1, dz);
    surge::tsunami_cal_arrivaltime_gpu(co.c.g, 3);
    co.c.layer().deRariruvGetLand(1, co.c.g.gpu.region_points(1).nland, 0);
    const size_t p = static_cast<size_t>(co.c.g.gpu.region_points(1).landp[static_cast<size_t>(cell)]);
    EXPECT_EQ(co.c.g.gpu.region_points(1).maxsdt[2 * p - 1], 0.5f);
    EXPECT_EQ(co.c.g.gpu.region_points(1).maxsdt[2 * p], 1.5f);
}
TEST_F(GpuRecords, ExtremesReachTheHostColumns) {
    Coast co;
    const RegionState& rg = co.c.region(1);
    const DeviceArray arrays[] = {DeviceArray::zmax, DeviceArray::zmin, DeviceArray::mmax,
                                  DeviceArray::mmin, DeviceArray::nmax, DeviceArray::nmin};
    const std::vector<float> RegionState::*columns[] = {&RegionState::zmax, &RegionState::zmin, &RegionState::mmax,
                                                        &RegionState::mmin, &RegionState::nmax, &RegionState::nmin};
    std::vector<float> entry0;
    for (int a = 0; a < 6; ++a) {
        entry0.push_back((rg.*columns[a])[0]);
        std::vector<float> v(static_cast<size_t>(rg.cnum));
        for (size_t k = 0; k < v.size(); ++k) v[k] = static_cast<float>(a * 1000) + static_cast<float>(k) * 0.5f;
        gpulayer::write_device(co.c.layer(), 1, arrays[a], 0, v);
    }
    co.c.layer().deRariruvGetMaxMin(1, rg.cnum);
    for (int a = 0; a < 6; ++a) {
        const std::vector<float>& host = rg.*columns[a];
        EXPECT_EQ(host[0], entry0[static_cast<size_t>(a)]) << a;  // entry 0 is not a cell
        for (int k = 1; k <= rg.cnum; ++k)
            ASSERT_EQ(host[static_cast<size_t>(k)], static_cast<float>(a * 1000) + static_cast<float>(k - 1) * 0.5f);
    }
}
