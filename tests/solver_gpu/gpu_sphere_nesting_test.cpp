// The exchange between a latitude-longitude parent and its Cartesian child on
// the device: the tables that the CPU set-up builds (with an affine stand-in
// for the projection) uploaded and checked, and both directions of the
// exchange equal to the CPU's bit for bit, in every block order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "device_case.h"
#include "device_regions.h"
#include "gpu_exchange.h"
#include "nesting/calc_control.h"
#include "nesting/sphere_nesting.h"
#include "region_fixture.h"
#include "sphere_fixture.h"
#include "tsunami_gpu.h"

namespace {

namespace ht = hostcuda::testing;
using devtest::cells;
using devtest::read_device;
using surge::CalcState;
using surge::DeviceArray;
using surge::LongWave;
using surge::RegionState;

// Parent: 16 x 16 cells of 0.25 degrees from (140, 35); child: 12 x 12 cells
// of 250 m, turned against the parent's grid so that its edges cross many
// parent cells.
struct Pair {
    RegionState p = fixture::flat_region(16, 16, 100.0f, 1.0f, 0.25f, 0.25f);
    RegionState c = fixture::flat_region(12, 12, 10.0f, 1.0f, 250.0f, 250.0f);
    surge::SphereNesting sn;
    std::ostringstream out;

    explicit Pair(LongWave child_nl = LongWave::linear) {
        p.coordinate = surge::Coordinates::latlon, p.nl = LongWave::linear, p.origin = {140.0, 35.0};
        devtest::set_row_tables(p);
        c.nl = child_nl, c.origin = {125.0, 9125.0};
        const size_t cells = static_cast<size_t>(p.cnum) + 1;
        devtest::size_sphere_tables(sn, cells);
        // A rotation by (0.8, 0.6) and 4000 m per degree.
        const surge::LonLatToPlane affine = [](int n, const double* lon, const double* lat, double* x, double* y) {
            for (int i = 0; i < n; ++i) {
                const double u = (lon[i] - 140.0) * 4000.0, v = (lat[i] - 35.0) * 4000.0;
                x[i] = 0.8 * u - 0.6 * v;
                y[i] = 0.6 * u + 0.8 * v;
            }
        };
        surge::transll2xy(out, p, affine, sn);
        surge::setcell_s2c(out, p, c, sn);
        surge::setcoef_s2c_boundary(out, p, c, sn);
        surge::setcoef_c2s_boundary(out, p, c, sn);
    }

    // Random parent fluxes and levels, child levels and total depths, and
    // depths on both sides around the dry limit.
    void randomise(unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> flux(-30.0f, 30.0f), level(-2.0f, 2.0f), depth(0.0f, 8.0f);
        for (int k = 1; k <= p.cnum; ++k) {
            for (int l : {0, 1}) p.m[l][k] = flux(rng), p.n[l][k] = flux(rng), p.z[l][k] = level(rng);
            p.hz[k] = rng() % 5 == 0 ? 2.5f : depth(rng);
        }
        for (int k = 1; k <= c.cnum; ++k) {
            for (int l : {0, 1}) {
                c.m[l][k] = flux(rng), c.n[l][k] = flux(rng), c.z[l][k] = level(rng);
                c.dz[l][k] = rng() % 3 == 0 ? 0.0f : depth(rng);
            }
            c.hz[k] = rng() % 5 == 0 ? 2.5f : depth(rng);
        }
        for (float& v : c.m_wst) v = flux(rng);
        for (float& v : c.n_sth) v = flux(rng);
    }

    // The tables to the layer's device; returns the status.
    int upload(surge::DeviceLayer& layer) {
        int ierr = -1;
        layer.deRariruvInitArraysSpher(2, 1, c.cnum, p.cnum, sn, ierr);
        return ierr;
    }
};

// Runs the CPU exchange of pair a (parent region 1, child region 2) both ways
// and expects the device to hold its result in every entry, the untouched
// ones included; returns the CPU's parent and child.
std::pair<RegionState, RegionState> expect_device_holds_cpu_exchange(const surge::DeviceLayer& layer, const Pair& a) {
    RegionState p = a.p, c = a.c;
    surge::interpolate_s2c_boundary(p, c, a.sn);
    surge::interpolate_c2s_boundary(p, c, a.sn);
    EXPECT_EQ(read_device<float>(layer, 2, DeviceArray::m, 1), cells(c.m[1], c.cnum));
    EXPECT_EQ(read_device<float>(layer, 2, DeviceArray::n, 1), cells(c.n[1], c.cnum));
    EXPECT_EQ(read_device<float>(layer, 2, DeviceArray::mwst), cells(c.m_wst, c.jnum));
    EXPECT_EQ(read_device<float>(layer, 2, DeviceArray::nsth), cells(c.n_sth, c.inum));
    EXPECT_EQ(read_device<float>(layer, 1, DeviceArray::z, 1), cells(p.z[1], p.cnum));
    return {std::move(p), std::move(c)};
}

class GpuSphereNesting : public ::testing::Test {
protected:
    void SetUp() override { ht::reset(); }
    void TearDown() override { ht::reset(); }
};

TEST_F(GpuSphereNesting, TablesGoUpCountedFromZero) {
    Pair a;
    ASSERT_EQ(a.out.str(), "");
    devtest::DeviceRegions dev({&a.p, &a.c});
    const size_t before = ht::live_registrations();
    ASSERT_EQ(a.upload(dev.layer()), 0);
    EXPECT_EQ(ht::live_registrations(), before);  // registered for the upload only
    const std::vector<int> s2c = read_device<int>(dev.layer(), 1, DeviceArray::cell_S2C);
    const std::vector<int> c2s = read_device<int>(dev.layer(), 1, DeviceArray::cell_C2S);
    ASSERT_EQ(s2c.size(), 144u);
    ASSERT_EQ(c2s.size(), 256u);
    int fed = 0;
    for (size_t k = 0; k < s2c.size(); ++k) EXPECT_EQ(s2c[k], a.sn.cell_s2c[k + 1] - 1);
    for (size_t k = 0; k < c2s.size(); ++k) {
        EXPECT_EQ(c2s[k], a.sn.cell_c2s[k + 1] - 1);
        fed += c2s[k] >= 0;
    }
    EXPECT_GT(fed, 4);
    EXPECT_EQ(read_device<float>(dev.layer(), 1, DeviceArray::coef_C2S_1), cells(a.sn.coef_c2s_1, a.p.cnum));
    EXPECT_EQ(read_device<float>(dev.layer(), 1, DeviceArray::coef_S2C_1), cells(a.sn.coef_s2c_1, a.c.cnum));
}

TEST_F(GpuSphereNesting, ExchangeEqualsTheCpuBitForBitInEveryBlockOrder) {
    for (const LongWave nl : {LongWave::linear, LongWave::nonlinear})
        for (const ht::BlockOrder order : devcase::kOrders) {
            SCOPED_TRACE(std::to_string(surge::to_int(nl)) + " " + std::to_string(static_cast<int>(order)));
            ht::reset();
            ht::set_block_order(order, 9);
            Pair a(nl);
            a.randomise(21);
            devtest::DeviceRegions dev({&a.p, &a.c});
            ASSERT_EQ(a.upload(dev.layer()), 0);
            dev.layer().deRariruvInterpolateS2CBoundary(2, 1);
            dev.layer().deRariruvInterpolateC2SBoundary(2, 1, surge::to_int(nl), a.p.cnum);

            const auto [p, c] = expect_device_holds_cpu_exchange(dev.layer(), a);
            // The exchange changed something in each direction.
            EXPECT_NE(cells(c.m_wst, c.jnum), cells(a.c.m_wst, a.c.jnum));
            EXPECT_NE(cells(c.n[1], c.cnum), cells(a.c.n[1], a.c.cnum));
            EXPECT_NE(cells(p.z[1], p.cnum), cells(a.p.z[1], a.p.cnum));
        }
}

TEST_F(GpuSphereNesting, UniformStatesCrossUnchangedAndOddSwitchesFeedNothing) {
    // A uniform flux (2, 4) of the parent is a vector turned by the grid's
    // rotation in the child's plane: (0.8 * 2 - 0.6 * 4, 0.6 * 2 + 0.8 * 4).
    Pair a;
    for (int k = 1; k <= a.p.cnum; ++k) a.p.m[1][k] = 2.0f, a.p.n[1][k] = 4.0f, a.p.z[1][k] = 9.0f;
    for (int k = 1; k <= a.c.cnum; ++k) a.c.z[1][k] = 0.75f;
    devtest::DeviceRegions dev({&a.p, &a.c});
    ASSERT_EQ(a.upload(dev.layer()), 0);
    // Without tables for the pair nothing runs.
    dev.layer().deRariruvInterpolateC2SBoundary(1, 2, 0, a.p.cnum);
    dev.layer().deRariruvInterpolateC2SBoundary(2, 1, 2, a.p.cnum);
    EXPECT_EQ(read_device<float>(dev.layer(), 1, DeviceArray::z, 1), std::vector<float>(256, 9.0f));
    dev.layer().deRariruvInterpolateS2CBoundary(2, 1);
    dev.layer().deRariruvInterpolateC2SBoundary(2, 1, 0, a.p.cnum);
    const std::vector<float> mwst = read_device<float>(dev.layer(), 2, DeviceArray::mwst);
    const std::vector<float> nsth = read_device<float>(dev.layer(), 2, DeviceArray::nsth);
    for (float v : mwst) EXPECT_NEAR(v, 0.8 * 2 - 0.6 * 4, 1e-5);
    for (float v : nsth) EXPECT_NEAR(v, 0.6 * 2 + 0.8 * 4, 1e-5);
    // The level of the wet child comes back to every parent cell it feeds;
    // the others keep theirs.
    const std::vector<float> z = read_device<float>(dev.layer(), 1, DeviceArray::z, 1);
    for (int k = 1; k <= a.p.cnum; ++k) {
        if (a.sn.cell_c2s[static_cast<size_t>(k)] == 0)
            EXPECT_EQ(z[static_cast<size_t>(k - 1)], 9.0f);
        else
            EXPECT_NEAR(z[static_cast<size_t>(k - 1)], 0.75f, 1e-6);
    }
}

TEST_F(GpuSphereNesting, TablesThatWouldReadBeyondAGridAndASecondPairAreRefused) {
    struct Case {
        const char* what;
        void (*spoil)(Pair&);
        const char* detail;
    };
    const Case cases[] = {
        {"enclosing cell on the parent's second row", [](Pair& a) { a.sn.cell_s2c[5] = 16 + 8; },
         "child cell 5 lies in parent cell 24, not three cells clear of the parent's edges"},
        {"no enclosing cell", [](Pair& a) { a.sn.cell_s2c[144] = 0; },
         "child cell 144 lies in parent cell 0, not three cells clear of the parent's edges"},
        {"feeding cell on the child's edge", [](Pair& a) { a.sn.cell_c2s[100] = 12; },
         "parent cell 100 takes child cell 12, not inside the child's edge"},
        {"feeding cell beyond the child", [](Pair& a) { a.sn.cell_c2s[100] = 145; },
         "parent cell 100 takes child cell 145, not inside the child's edge"},
    };
    for (const Case& e : cases) {
        SCOPED_TRACE(e.what);
        ht::reset();
        Pair a;
        e.spoil(a);
        std::ostringstream err;
        devtest::DeviceRegions dev({&a.p, &a.c}, 0.0f, 0.0f, 0, 0.0, err);
        const size_t allocations = ht::live_allocations();
        EXPECT_EQ(a.upload(dev.layer()), 1);
        EXPECT_EQ(ht::live_allocations(), allocations);
        EXPECT_EQ(err.str(), std::string("\n Abnormal action in \"cu_tsunami\".\n   Error Detail : Nesting tables of "
                                         "region 2 in region 1: ") +
                                 e.detail + ".\n");
    }
    ht::reset();
    Pair a;
    std::ostringstream err;
    devtest::DeviceRegions dev({&a.p, &a.c}, 0.0f, 0.0f, 0, 0.0, err);
    ASSERT_EQ(a.upload(dev.layer()), 0);
    ASSERT_EQ(err.str(), "");
    const size_t allocations = ht::live_allocations();
    EXPECT_EQ(a.upload(dev.layer()), 1);
    EXPECT_EQ(ht::live_allocations(), allocations);
    EXPECT_EQ(err.str(),
              "\n Abnormal action in \"cu_tsunami\".\n   Error Detail : Only one region can be nested in a "
              "latitude-longitude region: regions 2 and 2.\n");
}

}  // namespace

namespace {

TEST_F(GpuSphereNesting, NestingHooksTakeTheExchangeOfALatitudeLongitudeParent) {
    // The device build's feedback and boundary-flux passes on a Cartesian
    // child of a latitude-longitude parent: the same cells as the CPU's
    // exchange, for either non-linear switch of the child.
    for (const LongWave nl : {LongWave::linear, LongWave::nonlinear}) {
        SCOPED_TRACE(nl);
        ht::reset();
        Pair a(nl);
        a.randomise(5);
        a.c.base = 1;
        std::ostringstream out, err;
        surge::GpuSolver g(out, err);
        g.s.ts.na = 2;
        g.s.ts.regions = {a.p, a.c};
        devtest::DeviceRegions dev(g.layer, {&a.p, &a.c});
        ASSERT_EQ(a.upload(g.layer), 0);
        surge::gpu_boundary_fluxes(g, 2, 1);
        surge::gpu_level_feedback(g, 2);

        const auto [p, c] = expect_device_holds_cpu_exchange(dev.layer(), a);
        EXPECT_NE(cells(c.m_wst, c.jnum), cells(a.c.m_wst, a.c.jnum));
        EXPECT_NE(cells(p.z[1], p.cnum), cells(a.p.z[1], a.p.cnum));
        // A reader of the parent's levels and of the child's fluxes and
        // inflows gets what the exchange left on the device.
        g.layer.bring_host_copies(1, surge::HostField::new_levels);
        g.layer.bring_host_copies(2, surge::HostField::fluxes | surge::HostField::inflows);
        EXPECT_EQ(cells(dev.host(1).z[1], p.cnum), cells(p.z[1], p.cnum));
        EXPECT_EQ(cells(dev.host(2).m[1], c.cnum), cells(c.m[1], c.cnum));
        EXPECT_EQ(cells(dev.host(2).n[1], c.cnum), cells(c.n[1], c.cnum));
        EXPECT_EQ(cells(dev.host(2).m_wst, c.jnum), cells(c.m_wst, c.jnum));
        EXPECT_EQ(cells(dev.host(2).n_sth, c.inum), cells(c.n_sth, c.inum));
    }
}

// Calculation control on, as the start-up sets it before the pair's tables
// arrive: the control windows of both regions (the child's as the CPU set-up
// gives it for a latitude-longitude parent), then the tables.
int upload_with_control(surge::DeviceLayer& layer, Pair& a) {
    const int inum[2] = {a.p.inum, a.c.inum}, jnum[2] = {a.p.jnum, a.c.jnum};
    const int jtctrl[8] = {0, 0, 0, 0, 0, 0, a.c.inum + 1, a.c.jnum + 1};
    int ierr = -1;
    layer.deRariruvInitCalcCtrl(2, inum, jnum, 1, jtctrl, ierr);
    EXPECT_EQ(ierr, 0);
    return a.upload(layer);
}

// Parent levels in [-4, 4] and a share of land cells.
void parent_levels(Pair& a, unsigned seed, double land) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> level(-4.0f, 4.0f);
    std::bernoulli_distribution is_land(land);
    for (int k = 1; k <= a.p.cnum; ++k) {
        a.p.z[1][k] = level(rng);
        a.p.lm[k] = is_land(rng) ? 1.0f : 0.0f;
    }
}

TEST_F(GpuSphereNesting, ControlEdgeOfALatitudeLongitudeParentEqualsTheCpuInEveryBlockOrder) {
    struct Case {
        unsigned seed;
        double land;
    };
    for (const Case& k : {Case{3, 0.0}, Case{4, 0.4}, Case{5, 0.8}, Case{6, 1.0}})
        for (const ht::BlockOrder order : devcase::kOrders) {
            SCOPED_TRACE(std::to_string(k.seed) + " order " + std::to_string(static_cast<int>(order)));
            ht::reset();
            ht::set_block_order(order, 13);
            Pair a;
            parent_levels(a, k.seed, k.land);
            devtest::DeviceRegions dev({&a.p, &a.c});
            gpulayer::write_device(dev.layer(), 1, DeviceArray::lm, 0, cells(a.p.lm, a.p.cnum));
            ASSERT_EQ(upload_with_control(dev.layer(), a), 0);
            // One buffer entry per edge cell of the 12 x 12 child.
            size_t bytes = 0;
            dev.layer().deRariruvArray(2, DeviceArray::edge_abszmax, 0, bytes);
            EXPECT_EQ(bytes, 44 * sizeof(float));
            float got = -1.0f;
            dev.layer().deRariruvEdgeAbsMaxZSph(2, 1, a.c.cnum, got);
            const float want = surge::edge_absmaxz_sph(a.p, a.c, a.sn.cell_s2c.data());
            EXPECT_EQ(got, want);
            if (k.land < 1.0)
                EXPECT_GT(want, 1.0f);
            else
                EXPECT_EQ(want, 0.0f);
        }
}

TEST_F(GpuSphereNesting, ControlEdgeReachesTheParentCellsAroundTheEnclosingOnesOnly) {
    // One sea cell of the parent carries a level, all else rests. The
    // child's edge sees it when it lies within one cell of a parent cell
    // enclosing an edge cell of the child, whatever the cell's offset.
    Pair a;
    std::vector<int> enclosing(static_cast<size_t>(a.p.cnum) + 1, 0);
    for (int j = 1; j <= a.c.jnum; ++j)
        for (int i = 1; i <= a.c.inum; ++i)
            if (i == 1 || j == 1 || i == a.c.inum || j == a.c.jnum) {
                const int kp = a.sn.cell_s2c[static_cast<size_t>(fixture::cell(a.c, i, j))];
                if (kp >= 1) enclosing[static_cast<size_t>(kp)] = 1;
            }
    devtest::DeviceRegions dev({&a.p, &a.c});
    ASSERT_EQ(upload_with_control(dev.layer(), a), 0);
    int seen = 0, unseen = 0;
    for (int jp = 1; jp <= a.p.jnum; ++jp)
        for (int ip = 1; ip <= a.p.inum; ++ip) {
            bool near = false;
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    const int x = ip + di, y = jp + dj;
                    if (x >= 1 && x <= a.p.inum && y >= 1 && y <= a.p.jnum)
                        near = near || enclosing[static_cast<size_t>(fixture::cell(a.p, x, y))] == 1;
                }
            // Every cell near the edge, and a sample of the others.
            if (!near && (ip + jp) % 5 != 0) continue;
            std::vector<float> z(static_cast<size_t>(a.p.cnum), 0.0f);
            z[static_cast<size_t>(fixture::cell(a.p, ip, jp) - 1)] = -2.5f;
            gpulayer::write_device(dev.layer(), 1, DeviceArray::z, 1, z);
            float got = -1.0f;
            dev.layer().deRariruvEdgeAbsMaxZSph(2, 1, a.c.cnum, got);
            EXPECT_EQ(got, near ? 2.5f : 0.0f) << ip << "," << jp;
            (near ? seen : unseen) += 1;
        }
    EXPECT_GT(seen, 20);
    EXPECT_GT(unseen, 10);
}

TEST_F(GpuSphereNesting, CalculationControlStartsTheChildOfALatitudeLongitudeParentAboveTheThreshold) {
    // The child waits while its parent calculates; it starts (-1) when the
    // largest level around its edge exceeds the threshold, strictly.
    Pair probe;
    parent_levels(probe, 8, 0.3);
    const float edge = surge::edge_absmaxz_sph(probe.p, probe.c, probe.sn.cell_s2c.data());
    ASSERT_GT(edge, 1.0f);
    for (const float threshold : {0.5f * edge, std::nextafter(edge, 0.0f), edge, 2.0f * edge}) {
        SCOPED_TRACE(threshold);
        ht::reset();
        Pair a;
        parent_levels(a, 8, 0.3);
        a.c.base = 1;
        a.p.calc = CalcState::calculate;
        a.c.calc = CalcState::not_yet;
        std::ostringstream out, err;
        surge::GpuSolver g(out, err);
        g.s.ts.na = 2;
        g.s.ts.regions = {a.p, a.c};
        g.s.common.calctrl = 1;
        g.s.common.ctrlzth = threshold;
        devtest::DeviceRegions dev(g.layer, {&a.p, &a.c});
        gpulayer::write_device(g.layer, 1, DeviceArray::lm, 0, cells(a.p.lm, a.p.cnum));
        ASSERT_EQ(upload_with_control(g.layer, a), 0);
        surge::gpu_update_cal_flag(g, 1);
        EXPECT_EQ(g.s.ts.region(2).calc, threshold < edge ? CalcState::start_next : CalcState::not_yet);
        EXPECT_EQ(g.s.ts.region(1).calc, CalcState::calculate);
    }
}

}  // namespace
