// Whole steps of a one-region case through the device build's drivers in
// lock step with the CPU solver's drivers: every field after every step,
// cell by cell, within the bounds that the device's own orders of
// operations allow, with the same wet/dry cells and the same broken walls;
// and the same bits whatever order the blocks of every kernel run in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "case_fixture.h"
#include "gpu_layer.h"
#include "gpu_program.h"
#include "gpu_stepping.h"
#include "hostcuda/testing.h"
#include "input/parameter_read.h"
#include "main_program.h"
#include "nesting/sphere_nesting.h"
#include "output_compare.h"
#include "setup/setup.h"
#include "small_nest.h"
#include "sphere_fixture.h"
#include "stability_cases.h"
#include "state/solver.h"
#include "stepping/spherical.h"
#include "stepping/stepping.h"
#include "test_support.h"
#include "tsunami_gpu.h"
#include "two_top_level.h"

using namespace gpulayer;
using fixture::CaseText;
using fixture::RegionBlock;
using surge::DeviceArray;
using surge::RegionState;
using testsupport::cell_grid;
using testsupport::face_grid;
using testsupport::TempDir;
namespace ht = hostcuda::testing;

namespace {

// The fields of one region after a step, in device order (cell 0 first).
struct Fields {
    std::vector<float> z, m, n, dz, zmax, zmin;
    std::vector<int32_t> ir;
    int inum = 0, jnum = 0;
};

Fields cpu_fields(const RegionState& rg) {
    const int c = rg.cnum;
    Fields f{cells(rg.z[0], c), cells(rg.m[0], c), cells(rg.n[0], c), {}, cells(rg.zmax, c), cells(rg.zmin, c), {}};
    if (rg.nl == surge::LongWave::nonlinear) f.dz = cells(rg.dz[0], c), f.ir = faces(rg.ir, 2 * c);
    f.inum = rg.inum, f.jnum = rg.jnum;
    return f;
}

Fields device_fields(const surge::DeviceLayer& layer, surge::LongWave nl, int r = 1) {
    Fields f{read_device<float>(layer, r, DeviceArray::z, 0),
             read_device<float>(layer, r, DeviceArray::m, 0),
             read_device<float>(layer, r, DeviceArray::n, 0),
             {},
             read_device<float>(layer, r, DeviceArray::zmax, 0),
             read_device<float>(layer, r, DeviceArray::zmin, 0),
             {}};
    if (nl == surge::LongWave::nonlinear)
        f.dz = read_device<float>(layer, r, DeviceArray::dz, 0), f.ir = read_device<int32_t>(layer, r, DeviceArray::ir);
    return f;
}

bool same(const Fields& a, const Fields& b) {
    return same_bits(a.z, b.z) && same_bits(a.m, b.m) && same_bits(a.n, b.n) && same_bits(a.dz, b.dz) &&
           same_bits(a.zmax, b.zmax) && a.ir == b.ir;
}

using Case = fixture::OneRegionCase;

// The largest difference of a device field from the CPU's, in units of
// `scale` (the field's largest magnitude), and whether every cell lies
// within `bound` of that.
struct Gap {
    double worst = 0.0;
    void take(const std::vector<float>& g, const std::vector<float>& c, float scale) {
        for (size_t k = 0; k < g.size(); ++k) worst = std::max(worst, std::fabs(double(g[k]) - c[k]) / scale);
    }
};

float largest(const std::vector<float>& v) {
    float m = 0.0f;
    for (float x : v) m = std::max(m, std::fabs(x));
    return std::max(m, 1e-6f);
}

// The worst gap of a run so far: levels in metres, fluxes in units of the
// largest flux of the run so far.
struct RunGap {
    Gap z, m;
    float ms = 0.0f;  // the largest flux of the run so far
    void take(const Fields& cpu, const Fields& device) {
        ms = std::max({ms, largest(cpu.m), largest(cpu.n)});
        z.take(device.z, cpu.z, 1.0f);
        m.take(device.m, cpu.m, ms);
        m.take(device.n, cpu.n, ms);
    }
};

// Steps the case `steps` times on the CPU and on the device in lock step,
// calling check(step, cpu, device) after every step; returns the device
// fields after the last step. With `copy_every_step` every advance copies
// the fields back, and the host copies must equal the device's fields as
// the step left them (after the sponge and the open boundary).
// `prepare` reshapes both host states after the host set-up and before the
// device receives them.
Fields lock_step(const std::filesystem::path& dir, int steps,
                 const std::function<void(int, const Fields&, const Fields&)>& check, bool copy_every_step = false,
                 const std::function<void(surge::Solver&)>& prepare = {}) {
    std::ostringstream cpu_out, gpu_out, gpu_err;
    surge::Solver cpu(cpu_out);
    surge::GpuSolver g(gpu_out, gpu_err);
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    surge::parameter_read(cpu, "CalcParameter.txt");
    surge::tsunami_init(cpu);
    surge::parameter_read(g.s, "CalcParameter.txt");
    if (prepare) {
        g.s.ts.host_face_depths = false;
        surge::tsunami_init(g.s);
        prepare(cpu);
        prepare(g.s);
        surge::tsunami_init_device(g);
    } else {
        surge::tsunami_init_gpu(g);
    }
    std::filesystem::current_path(here);
    EXPECT_GE(cpu.param.ke, steps);
    const surge::LongWave nl = cpu.ts.region(1).nl;
    for (int step = 1; step <= steps; ++step) {
        surge::tsunami_mass(cpu, step);
        surge::tsunami_momentum(cpu, step);
        surge::tsunami_change(cpu, step);
        if (copy_every_step) g.gpu.get_device_val.fill(1);
        surge::tsunami_mass_gpu(g, step);
        surge::tsunami_momentum_gpu(g, step);
        surge::tsunami_change_gpu(g, step);
        const Fields device = device_fields(g.layer, nl);
        check(step, cpu_fields(cpu.ts.region(1)), device);
        if (copy_every_step) {
            const RegionState& host = g.s.ts.region(1);
            EXPECT_TRUE(same_bits(cells(host.z[1], host.cnum), device.z)) << "step " << step;
            EXPECT_TRUE(same_bits(cells(host.m[1], host.cnum), device.m)) << "step " << step;
            EXPECT_TRUE(same_bits(cells(host.n[1], host.cnum), device.n)) << "step " << step;
        }
    }
    Fields last = device_fields(g.layer, nl);
    surge::tsunami_destroy_gpu(g);
    surge::tsunami_destroy(cpu);
    EXPECT_EQ(ht::live_allocations(), 0u);
    return last;
}

// A 1000 m deep region with a 300 m shelf in its south-west corner and a
// 1 m Gaussian hump in the middle; writes the case. With `ring` > 0 the
// edge cells stand `ring` m deep.
void write_hump_on_shelf(Case& c, int nx, int ny, float ring = 0.0f) {
    c.grid("tpg.bin",
           cell_grid(nx, ny,
                     [=](int i, int j) {
                         if (ring > 0.0f && (i == 1 || j == 1 || i == nx || j == ny)) return -ring;
                         return i <= 6 && j <= 5 ? -300.0f : -1000.0f;
                     }),
           &RegionBlock::tpg);
    c.grid("iwh.bin",
           cell_grid(nx, ny,
                     [nx, ny](int i, int j) {
                         const float x = float(i - nx / 2), y = float(j - ny / 2);
                         return std::exp(-(x * x + y * y) / 8.0f);
                     }),
           &RegionBlock::iwh);
    c.write();
}

class GpuLockStep : public ::testing::Test {
protected:
    void SetUp() override { ht::reset(); }
    void TearDown() override { ht::reset(); }
};

TEST_F(GpuLockStep, LinearRegionWithOpenBoundaryAndSpongeFollowsTheCpu) {
    // 1000 m deep with a 300 m shelf (open boundary cells there stay as the
    // continuity leaves them), 500 m cells, dt 3 s, a 1 m hump in the middle.
    // With the sponge, its 50-cell bands widen the region on every side and
    // damp the wave before the ring; without it the wave leaves through the
    // open boundary at full height.
    struct Layout {
        const char* sponge;
        int nx, ny;
        double ring_reached;  // the largest ring level must pass this, m
    };
    for (const Layout& lay : {Layout{"1", 20, 16, 2e-5}, Layout{"0", 44, 36, 0.05}}) {
        SCOPED_TRACE(lay.sponge);
        ht::reset();
        const int nx = lay.nx, ny = lay.ny;
        Case c(nx, ny, 500.0f, "600.0", "3.0");
        c.text.sponge = lay.sponge;
        write_hump_on_shelf(c, nx, ny);
        // Bounds: by design the device divides by the sponge divisors in
        // single precision (a few ulp each, added up over the steps), cuts
        // nothing in its level sponge and cuts ring levels below 1e-5 m,
        // where the CPU cuts sponge levels below 1e-5 m after each division
        // and ring levels below 1e-10 m: so the levels of a 1 m wave agree
        // within 1e-4 m, the fluxes within 1e-4 of the largest flux of the run.
        RunGap gap;
        double ring_worst = 0.0, ring_peak = 0.0;
        lock_step(
            c.dir.path(), 200,
            [&](int step, const Fields& cf, const Fields& gf) {
                const int inum = cf.inum, jnum = cf.jnum;
                ASSERT_EQ(inum, lay.sponge[0] == '1' ? nx + 100 : nx);  // the sponge bands widen the region
                for (int k = 0; k < inum * jnum; ++k) {
                    const int i = k % inum, j = k / inum;
                    if (i == 0 || j == 0 || i == inum - 1 || j == jnum - 1) {
                        ring_worst = std::max(ring_worst, std::fabs(double(gf.z[k]) - cf.z[k]));
                        ring_peak = std::max(ring_peak, std::fabs(double(cf.z[k])));
                    }
                }
                gap.take(cf, gf);
                ASSERT_LE(gap.z.worst, 1e-4) << "step " << step;
                ASSERT_LE(gap.m.worst, 1e-4) << "step " << step;
            },
            true);
        EXPECT_GT(ring_peak, lay.ring_reached);
        std::cout << "linear lock step, sponge " << lay.sponge << ": levels within " << gap.z.worst
                  << " m, fluxes within " << gap.m.worst << " of the largest flux of the run, ring cells within "
                  << ring_worst << " m (ring levels up to " << ring_peak << " m)\n";
    }
}

TEST_F(GpuLockStep, DispersiveLinearRegionFollowsTheCpuThroughTheDrivers) {
    // The hump on the shelf with the dispersive switch set and a solve that
    // converges (no input sets either: the test sets both on each build's
    // state). The drivers take the dispersive step on both builds; its
    // arithmetic is the CPU's, so the bounds are those of the plain linear
    // lock step: levels within 1e-4 m, fluxes within 1e-4 of the largest.
    const int nx = 20, ny = 16;
    Case c(nx, ny, 500.0f, "600.0", "3.0");
    c.text.sponge = "0";
    write_hump_on_shelf(c, nx, ny);
    RunGap gap;
    const auto settings = [](bool dispersive) {
        return [dispersive](surge::Solver& s) {
            s.ts.region(1).dispersive = dispersive ? 1 : 0;
            s.common.max_iter = 100;
            s.common.conv_val = 1e-10;
        };
    };
    const Fields with = lock_step(
        c.dir.path(), 40,
        [&](int step, const Fields& cf, const Fields& gf) {
            gap.take(cf, gf);
            ASSERT_LE(gap.z.worst, 1e-4) << "step " << step;
            ASSERT_LE(gap.m.worst, 1e-4) << "step " << step;
        },
        true, settings(true));
    // The same case without the switch parts from it by far more than the
    // bounds: the comparison sees the correction.
    const Fields without = lock_step(
        c.dir.path(), 40, [](int, const Fields&, const Fields&) {}, true, settings(false));
    Gap apart;
    apart.take(with.z, without.z, 1.0f);
    EXPECT_GT(apart.worst, 1e-2);
    std::cout << "dispersive linear lock step through the drivers: levels within " << gap.z.worst
              << " m, fluxes within " << gap.m.worst << " of the largest flux; " << apart.worst
              << " m from the plain linear step\n";
}

// A basin with a sloping beach, run-up over dry land, friction, and walls of
// every type in the way of a wave from the deep end.
void write_beach(Case& c) {
    const int nx = c.nx, ny = c.ny;
    c.region.nl = 1;
    // Land on the outer ring: the device's non-linear open boundary treats
    // every ring cell below the tide, the CPU's only those deeper than
    // 400 m, so a shallow sea on the ring would part the two by design.
    c.grid("tpg.bin",
           cell_grid(nx, ny,
                     [nx, ny](int i, int j) {
                         if (i == 1 || j == 1 || i == nx || j == ny) return 3.0f;
                         return -12.0f + 0.45f * float(i) + 0.2f * float(j % 3);
                     }),
           &RegionBlock::tpg);
    c.grid("iwh.bin",
           cell_grid(nx, ny,
                     [](int i, int j) {
                         const float x = float(i - 8), y = float(j - 11);
                         return 2.5f * std::exp(-(x * x + y * y) / 30.0f);
                     }),
           &RegionBlock::iwh);
    c.walls(face_grid<int32_t>(nx, ny,
                               [](int i, int j, bool east) {
                                   if (east && i == 22 && j >= 3 && j <= 8) return 1;       // breaks when overtopped
                                   if (east && i == 23 && j >= 10 && j <= 15) return 2;     // fragile
                                   if (!east && j == 16 && i >= 18 && i <= 30) return 100;  // never breaks
                                   if (!east && j == 8 && i >= 20 && i <= 27)
                                       return 1;  // north faces on a block edge, breakable
                                   return 0;
                               }),
            face_grid<float>(nx, ny, [](int i, int j, bool east) {
                if (east && i == 22) return 0.4f;
                if (east && i == 23) return 1.2f;
                if (!east && j == 16) return 0.9f;
                if (!east && j == 8) return 0.3f;
                (void)i;
                return 0.0f;
            }));
    c.write();
}

TEST_F(GpuLockStep, NonLinearRegionWithWallsAndRunUpFollowsTheCpuBitForBit) {
    const int nx = 32, ny = 24;  // one block across, three down
    Case c(nx, ny, 10.0f, "60.0", "0.2");
    write_beach(c);
    // The wave runs up the beach and back, so cells wet and dry all along
    // its front, at total depths as small as the wet/dry threshold. Both
    // builds take every per-cell and per-face rule of the step from
    // solver/rules/ (the continuity level and its wet/dry rule, the face
    // depths, the cross mean of the fluxes around a face, the momentum and
    // the walls): every field has the CPU's bits after every step, so every
    // wet/dry decision and every wall break is the same.
    int broken_steps = 0, wet_max = 0, fronts = 0;
    lock_step(c.dir.path(), 300, [&](int step, const Fields& cf, const Fields& gf) {
        int wet = 0;
        bool front = false;
        for (int k = 0; k < nx * ny; ++k) {
            wet += cf.dz[k] > 0.0f;
            front = front || (cf.dz[k] > 0.0f && cf.dz[k] < 1e-3f);
        }
        wet_max = std::max(wet_max, wet);
        fronts += front;
        broken_steps += std::count(cf.ir.begin(), cf.ir.end(), -1) > 0;
        ASSERT_TRUE(same(gf, cf)) << "step " << step;
        ASSERT_EQ(gf.ir, cf.ir) << "step " << step;
    });
    // The wave ran up the beach and broke walls during the run, and some cell
    // held less than 1 mm of water on more than 100 of the steps.
    EXPECT_GT(broken_steps, 10);
    EXPECT_GT(fronts, 100);
    std::cout << "non-linear lock step: 300 of 300 steps bit for bit, up to " << wet_max << " wet cells, " << fronts
              << " steps with a cell under 1 mm deep, walls broken from step " << 301 - broken_steps << "\n";
}

TEST_F(GpuLockStep, DispersiveNonLinearRegionFollowsTheCpuThroughTheDrivers) {
    // The beach with its walls and run-up, the dispersive switch set and a
    // solve that converges (set on each build's state). The step's
    // arithmetic is the CPU's on both builds (the face rules, the system and
    // the solve), so, as in the plain non-linear lock step, every field has
    // the CPU's bits after every step.
    const int nx = 32, ny = 24;
    Case c(nx, ny, 10.0f, "60.0", "0.2");
    write_beach(c);
    const auto settings = [](bool dispersive) {
        return [dispersive](surge::Solver& s) {
            s.ts.region(1).dispersive = dispersive ? 1 : 0;
            s.common.max_iter = 100;
            s.common.conv_val = 1e-10;
        };
    };
    Gap zgap, mgap;
    int broken_steps = 0, exact_steps = 0;
    const int steps = 80;
    const Fields with = lock_step(
        c.dir.path(), steps,
        [&](int step, const Fields& cf, const Fields& gf) {
            const float zs = largest(cf.z), ms = std::max(largest(cf.m), largest(cf.n));
            for (int k = 0; k < nx * ny; ++k)
                ASSERT_EQ(gf.dz[k] > 0.0f, cf.dz[k] > 0.0f) << "cell " << k % nx << "," << k / nx << " step " << step;
            ASSERT_EQ(gf.ir, cf.ir) << "step " << step;
            broken_steps += std::count(cf.ir.begin(), cf.ir.end(), -1) > 0;
            zgap.take(gf.z, cf.z, zs);
            zgap.take(gf.dz, cf.dz, zs);
            mgap.take(gf.m, cf.m, ms);
            mgap.take(gf.n, cf.n, ms);
            exact_steps += same(gf, cf);
            ASSERT_TRUE(same(gf, cf)) << "step " << step;
        },
        false, settings(true));
    EXPECT_GT(broken_steps, 0);
    // Without the switch the run parts from this one by far more.
    const Fields without = lock_step(
        c.dir.path(), steps, [](int, const Fields&, const Fields&) {}, false, settings(false));
    Gap apart;
    apart.take(with.z, without.z, largest(with.z));
    EXPECT_GT(apart.worst, 1e-2);
    std::cout << "dispersive non-linear lock step: levels within " << zgap.worst
              << " of the largest level, fluxes within " << mgap.worst << " of the largest flux; " << exact_steps
              << " of " << steps << " steps bit for bit; " << apart.worst
              << " of the largest level from the plain step\n";
}

TEST_F(GpuLockStep, EveryBlockOrderGivesTheSameBits) {
    const int nx = 32, ny = 24;  // one block across, three down
    Case c(nx, ny, 10.0f, "60.0", "0.2");
    write_beach(c);
    std::vector<Fields> finals;
    for (const ht::BlockOrder order :
         {ht::BlockOrder::Forward, ht::BlockOrder::Reverse, ht::BlockOrder::Random, ht::BlockOrder::Concurrent}) {
        ht::reset();
        ht::set_block_order(order, 1234);
        finals.push_back(lock_step(c.dir.path(), 100, [](int, const Fields&, const Fields&) {}));
    }
    EXPECT_TRUE(same(finals[0], finals[1]));
    EXPECT_TRUE(same(finals[0], finals[2]));
    EXPECT_TRUE(same(finals[0], finals[3]));
    EXPECT_GT(std::count(finals[0].ir.begin(), finals[0].ir.end(), -1), 0);
}

// ---- Three nested regions -------------------------------------------------------

// A coast under three nested regions: a linear outer region of 30 x 24 cells
// of 270 m, a linear shelf region of 90 m cells (the same time step) over its
// cells 14..25 x 8..17, and a non-linear coast region of 30 m cells (a third
// of the time step) over the shelf's cells 17..24 x 11..18. The ground rises
// eastward from 40 m below the tide through the shore near x = 5330 m, so
// the shelf's footprint ring crosses the shore: some of its blocks hold shelf
// cells of 2.5 m or less, which a linear region keeps dry at level 0. A 1 m
// hump stands in the outer region's west.
struct NestedCase {
    static constexpr int nx1 = 30, ny1 = 24, nx2 = 36, ny2 = 30, nx3 = 24, ny3 = 24;
    static constexpr double c1 = 270.0, c2 = 90.0, c3 = 30.0;
    // South-west cell centres: each child's first cell lies a third of a
    // parent cell in from its footprint's south-west corner.
    static constexpr double x2 = 13 * c1 - c1 / 2 + c2 / 2, y2 = 7 * c1 - c1 / 2 + c2 / 2;
    static constexpr double x3 = x2 + 16 * c2 - c2 / 2 + c3 / 2, y3 = y2 + 10 * c2 - c2 / 2 + c3 / 2;
    static float ground(double x, double y) {
        return static_cast<float>(-40.0 + 45.0 * x / 6000.0 + std::sin(y / 400.0));
    }
    static std::vector<float> topography(double x0, double y0, int nx, int ny, double cell) {
        return cell_grid(nx, ny, [=](int i, int j) { return ground(x0 + (i - 1) * cell, y0 + (j - 1) * cell); });
    }

    TempDir dir;
    explicit NestedCase(const std::string& total) {
        using testsupport::write_grid;
        std::filesystem::create_directories(dir / "proj/OUTPUT");
        write_grid(dir / "tpg1.bin", 0.0, 0.0, nx1, ny1, float(c1), topography(0.0, 0.0, nx1, ny1, c1));
        write_grid(dir / "iwh1.bin", 0.0, 0.0, nx1, ny1, float(c1), cell_grid(nx1, ny1, [](int i, int j) {
                       const double x = (i - 1) * c1 - 2500.0, y = (j - 1) * c1 - 3200.0;
                       return static_cast<float>(std::exp(-(x * x + y * y) / (2 * 600.0 * 600.0)));
                   }));
        write_grid(dir / "tpg2.bin", x2, y2, nx2, ny2, float(c2), topography(x2, y2, nx2, ny2, c2));
        write_grid(dir / "tpg3.bin", x3, y3, nx3, ny3, float(c3), topography(x3, y3, nx3, ny3, c3));
        CaseText text;
        text.total = total;
        text.dtmin = "1.0";
        text.outputs_off();
        RegionBlock outer;
        outer.tpg = "tpg1.bin";
        outer.iwh = "iwh1.bin";
        RegionBlock shelf;
        shelf.number = 2, shelf.name = "shelf", shelf.base = 1, shelf.tsr = 1, shelf.tpg = "tpg2.bin";
        RegionBlock coast;
        coast.number = 3, coast.name = "coast", coast.base = 2, coast.tsr = 3, coast.nl = 1, coast.tpg = "tpg3.bin";
        text.regions = {outer, shelf, coast};
        testsupport::write_file(dir / "CalcParameter.txt", text.render());
    }
};

TEST_F(GpuLockStep, ThreeNestedRegionsFollowTheCpuBitForBit) {
    // Both builds step the case side by side; after every step each region's
    // levels, fluxes and total depths are compared cell by cell.
    const int steps = 300;
    NestedCase c("300.0");
    std::ostringstream cpu_out, gpu_out, gpu_err;
    surge::Solver cpu(cpu_out);
    surge::GpuSolver g(gpu_out, gpu_err);
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(c.dir.path());
    surge::parameter_read(cpu, "CalcParameter.txt");
    surge::tsunami_init(cpu);
    surge::parameter_read(g.s, "CalcParameter.txt");
    surge::tsunami_init_gpu(g);
    std::filesystem::current_path(here);
    ASSERT_EQ(cpu.ts.na, 3);
    ASSERT_EQ(cpu.ts.region(2).jt, (std::array<int, 4>{14, 8, 25, 17}));
    ASSERT_EQ(cpu.ts.region(3).jt, (std::array<int, 4>{17, 11, 24, 18}));
    ASSERT_EQ(cpu.param.ke, steps);
    // No sponge, and the outer ring is too shallow for the open boundary:
    // nothing the builds do differently by design acts here, and every rule
    // of the step, the nesting exchange included, is shared. Every region's
    // fields have the CPU's bits after every step, the coast region's
    // wet/dry front included.
    RunGap gap[4];
    double ring_peak = 0.0;  // largest level on the shelf's footprint ring in the outer region
    const std::array<int, 4> jt = cpu.ts.region(2).jt;
    for (int step = 1; step <= steps; ++step) {
        step_both(cpu, g, step);
        for (int r = 1; r <= 3; ++r) {
            const RegionState& rg = cpu.ts.region(r);
            const Fields cf = cpu_fields(rg), gf = device_fields(g.layer, rg.nl, r);
            gap[r].take(cf, gf);
            gap[r].z.take(gf.dz, cf.dz, 1.0f);
            ASSERT_TRUE(same(gf, cf)) << "region " << r << " step " << step;
        }
        const RegionState& outer = cpu.ts.region(1);
        for (int i = jt[0]; i <= jt[2]; ++i)
            for (int j = jt[1]; j <= jt[3]; ++j)
                if (i == jt[0] || i == jt[2] || j == jt[1] || j == jt[3])
                    ring_peak = std::max(ring_peak, std::fabs(double(outer.z[1][size_t((j - 1) * outer.inum + i)])));
    }
    // The wave reached the shelf's ring and the coast.
    EXPECT_GT(ring_peak, 0.1);
    std::cout << "three nested regions: levels within " << gap[1].z.worst << ", " << gap[2].z.worst << ", "
              << gap[3].z.worst << " m, fluxes within " << gap[1].m.worst << ", " << gap[2].m.worst << ", "
              << gap[3].m.worst << " of each region's largest; ring levels up to " << ring_peak << " m\n";
    surge::tsunami_destroy_gpu(g);
    surge::tsunami_destroy(cpu);
}

TEST_F(GpuLockStep, ReadersBetweenARegionsStepsGetTheDevicesFields) {
    // The outer and shelf regions advance every third loop step; the coast
    // region, the shelf's child, feeds its levels back into the shelf and
    // takes its boundary fluxes from it on the steps between. After every
    // step a reader of each region asks for both levels, the new fluxes and
    // the edge inflows: its host copies then hold the device's fields bit for
    // bit, and asking again copies nothing.
    NestedCase c("60.0");
    std::ostringstream gpu_out, gpu_err;
    surge::GpuSolver g(gpu_out, gpu_err);
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(c.dir.path());
    surge::parameter_read(g.s, "CalcParameter.txt");
    surge::tsunami_init_gpu(g);
    std::filesystem::current_path(here);
    ASSERT_EQ(g.s.ts.region(2).rt, 3);
    ASSERT_EQ(g.s.ts.region(3).rt, 1);
    const surge::HostFields read = surge::kHostLevels | surge::HostField::fluxes | surge::HostField::inflows;
    int between = 0;  // copies a reader needed on a step its region did not advance
    for (int step = 1; step <= g.s.param.ke; ++step) {
        surge::tsunami_mass_gpu(g, step);
        surge::tsunami_momentum_gpu(g, step);
        surge::tsunami_change_gpu(g, step);
        for (int r = 1; r <= 3; ++r) {
            const RegionState& rg = g.s.ts.region(r);
            const long before = ht::copies_to_host();
            g.layer.bring_host_copies(r, read);
            if (ht::copies_to_host() > before && !surge::region_due(step, rg.rt)) ++between;
            const long once = ht::copies_to_host();
            g.layer.bring_host_copies(r, read);
            EXPECT_EQ(ht::copies_to_host(), once) << "region " << r << " step " << step;
            const auto expect_copy = [&](const std::vector<float>& host, DeviceArray a, int level, const char* name) {
                const std::vector<float> device = read_device<float>(g.layer, r, a, level);
                EXPECT_TRUE(same_bits(cells(host, static_cast<int>(device.size())), device))
                    << name << " of region " << r << " step " << step;
            };
            for (int level : {0, 1}) {
                expect_copy(rg.z[static_cast<size_t>(level)], DeviceArray::z, level, "z");
                if (rg.nl == surge::LongWave::nonlinear)
                    expect_copy(rg.dz[static_cast<size_t>(level)], DeviceArray::dz, level, "dz");
            }
            expect_copy(rg.m[1], DeviceArray::m, 1, "m");
            expect_copy(rg.n[1], DeviceArray::n, 1, "n");
            expect_copy(rg.m_wst, DeviceArray::mwst, 0, "m_wst");
            expect_copy(rg.n_sth, DeviceArray::nsth, 0, "n_sth");
        }
    }
    // The shelf's levels and the coast's inflows changed between their
    // regions' own steps, and reached the readers.
    EXPECT_GT(between, 0);
    surge::tsunami_destroy_gpu(g);
}

// Region 1 turned into a latitude-longitude region of 0.005-degree cells from
// (140 E, 33 N), with its row tables; its depths and levels stay.
void to_sphere(surge::Solver& s) {
    RegionState& rg = s.ts.region(1);
    rg.coordinate = surge::Coordinates::latlon;
    rg.dxy = {0.005f, 0.005f};
    rg.origin = {140.0, 33.0};
    devtest::set_row_tables(rg);
}

// ---- A Cartesian region in a latitude-longitude region ------------------------

// The outer region of 30 x 24 cells becomes a latitude-longitude region of
// 0.005-degree cells from (140 E, 33 N); the shelf region of 24 x 24 cells of
// 90 m keeps its plane, placed over the outer cells 12..17 x 10..14 by a
// plane projection of about 465 m and 555 m per cell. Both are 100 m deep;
// a 1 m hump stands five cells west of the shelf.
struct SpherePlaneCase {
    static constexpr int nx1 = 30, ny1 = 24, nx2 = 24, ny2 = 24;
    static constexpr double c1 = 270.0, c2 = 90.0;
    static constexpr double kx = 93000.0, ky = 111000.0;  // metres per degree of the plane projection
    TempDir dir;
    SpherePlaneCase() {
        using testsupport::write_grid;
        std::filesystem::create_directories(dir / "proj/OUTPUT");
        // The case file places the shelf over the outer cells 12..19 x 9..16
        // (the reader's Cartesian footprint); the test then moves it.
        const double x2 = 11 * c1 - c1 / 2 + c2 / 2, y2 = 8 * c1 - c1 / 2 + c2 / 2;
        write_grid(dir / "tpg1.bin", 0.0, 0.0, nx1, ny1, float(c1),
                   cell_grid(nx1, ny1, [](int, int) { return -100.0f; }));
        write_grid(dir / "iwh1.bin", 0.0, 0.0, nx1, ny1, float(c1), cell_grid(nx1, ny1, [](int i, int j) {
                       const double x = i - 8.0, y = j - 12.0;
                       return static_cast<float>(std::exp(-(x * x + y * y) / 3.0));
                   }));
        write_grid(dir / "tpg2.bin", x2, y2, nx2, ny2, float(c2),
                   cell_grid(nx2, ny2, [](int, int) { return -100.0f; }));
        CaseText text;
        text.total = "150.0";
        text.dtmin = "1.0";
        text.sponge = "0";
        text.outputs_off();
        RegionBlock outer;
        outer.tpg = "tpg1.bin";
        outer.iwh = "iwh1.bin";
        RegionBlock shelf;
        shelf.number = 2, shelf.name = "shelf", shelf.base = 1, shelf.tsr = 1, shelf.tpg = "tpg2.bin";
        text.regions = {outer, shelf};
        testsupport::write_file(dir / "CalcParameter.txt", text.render());
    }

    // Region 1 to latitude-longitude, region 2 onto the plane of the
    // projection, and the exchange tables of the pair, as the set-up builds
    // them for such a pair.
    static void to_sphere_pair(surge::Solver& s) {
        to_sphere(s);
        RegionState &p = s.ts.region(1), &c = s.ts.region(2);
        c.origin = {11 * 0.005 * kx, 9 * 0.005 * ky};
        surge::SphereNesting& sn = s.ts.s2c;
        const size_t cells = static_cast<size_t>(std::max(p.cnum, c.cnum)) + 1;
        devtest::size_sphere_tables(sn, cells);
        const surge::LonLatToPlane plane = [](int n, const double* lon, const double* lat, double* x, double* y) {
            for (int i = 0; i < n; ++i) x[i] = (lon[i] - 140.0) * kx, y[i] = (lat[i] - 33.0) * ky;
        };
        surge::transll2xy(s.out, p, plane, sn);
        surge::setcell_s2c(s.out, p, c, sn);
        surge::setcoef_s2c_boundary(s.out, p, c, sn);
        surge::setcoef_c2s_boundary(s.out, p, c, sn);
    }
};

// Both builds step the pair side by side with the exchange both ways at
// every step; each region's levels and fluxes are compared after every step.
// The outer region's ring lies in 100 m of water, which the open boundary
// leaves alone, and the device steps it over the CPU's row tables with the
// CPU's rules, as it exchanges and steps the shelf: over 150 steps of a 1 m
// wave every level and flux of both regions is the CPU's, bit for bit.
void sphere_plane_lock_step(bool dispersive) {
    const int steps = 150;
    SpherePlaneCase c;
    std::ostringstream cpu_out, gpu_out, gpu_err;
    surge::Solver cpu(cpu_out);
    surge::GpuSolver g(gpu_out, gpu_err);
    const auto prepare = [dispersive](surge::Solver& s) {
        SpherePlaneCase::to_sphere_pair(s);
        s.ts.region(2).dispersive = dispersive ? 1 : 0;
        s.common.max_iter = 100;
        s.common.conv_val = 1e-10;
    };
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(c.dir.path());
    surge::parameter_read(cpu, "CalcParameter.txt");
    surge::tsunami_init(cpu);
    surge::parameter_read(g.s, "CalcParameter.txt");
    g.s.ts.host_face_depths = false;
    surge::tsunami_init(g.s);
    prepare(cpu);
    prepare(g.s);
    surge::tsunami_init_device(g);
    std::filesystem::current_path(here);
    ASSERT_EQ(cpu.ts.na, 2);
    ASSERT_EQ(cpu.param.ke, steps);
    // The shelf lies where the projection puts it.
    ASSERT_EQ(cpu.ts.s2c.cell_s2c[1], 9 * 30 + 12);
    RunGap gap[3];
    double shelf_peak = 0.0;
    for (int step = 1; step <= steps; ++step) {
        step_both(cpu, g, step);
        for (int r = 1; r <= 2; ++r) {
            const RegionState& rg = cpu.ts.region(r);
            const Fields cf = cpu_fields(rg), gf = device_fields(g.layer, rg.nl, r);
            gap[r].take(cf, gf);
            ASSERT_TRUE(same_bits(gf.z, cf.z) && same_bits(gf.m, cf.m) && same_bits(gf.n, cf.n))
                << "region " << r << " step " << step << ": levels within " << gap[r].z.worst << " m, fluxes within "
                << gap[r].m.worst;
            if (r == 2) shelf_peak = std::max(shelf_peak, double(largest(cf.z)));
        }
    }
    // The wave crossed into the shelf.
    EXPECT_GT(shelf_peak, 0.05);
    std::cout << "Cartesian region" << (dispersive ? " (dispersive)" : "")
              << " in a latitude-longitude region: levels within " << gap[1].z.worst << " and " << gap[2].z.worst
              << " m, fluxes within " << gap[1].m.worst << " and " << gap[2].m.worst
              << " of each region's largest; shelf levels up to " << shelf_peak << " m\n";
    surge::tsunami_destroy_gpu(g);
    surge::tsunami_destroy(cpu);
}

TEST_F(GpuLockStep, CartesianRegionInALatitudeLongitudeRegionFollowsTheCpu) { sphere_plane_lock_step(false); }

TEST_F(GpuLockStep, DispersiveCartesianRegionInALatitudeLongitudeRegionFollowsTheCpu) { sphere_plane_lock_step(true); }

}  // namespace

namespace {

// ---- Copy-back schedule -------------------------------------------------------

struct ScheduleCase {
    const char* name;
    int rt;
    float dt;
    int id;  // output setting switched on (0: none)
    float start, interval;
    int nog, station_every;  // gauges of the region, station row interval in steps
    int step;                // the advance after which the schedule is made
    bool copy, sync;
    int ke = 0;  // the run's last step (0: beyond every step of the table)
    friend void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }
};

class Schedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedule, MarksTheRegionsNextAdvance) {
    const ScheduleCase& c = GetParam();
    std::ostringstream out, err;
    surge::GpuSolver g(out, err);
    surge::Solver& s = g.s;
    s.ts.na = 1;
    s.ts.regions.resize(1);
    RegionState& rg = s.ts.region(1);
    rg.rt = c.rt, rg.dt = c.dt, rg.nog = c.nog;
    s.common.monolithic = 0;
    for (surge::dump_setting& d : s.common.dumps) d.flag = 0;
    if (c.id != 0) {
        surge::dump_setting& d = s.common.dump(c.id);
        d.flag = 1, d.start = c.start, d.interval = c.interval;
    }
    s.ts.o1dintervalstep = c.station_every;
    s.param.ke = c.ke;
    g.gpu.get_device_val.fill(1);
    g.gpu.output_maxmin.fill(1);
    surge::schedule_copy_back(g, 1, c.step);
    EXPECT_EQ(g.gpu.get_device_val[1], c.copy ? 1 : 0);
    EXPECT_EQ(g.gpu.output_maxmin[1], c.sync ? 1 : 0);
    EXPECT_EQ(g.gpu.get_device_val[2], 1);  // other regions untouched
}

// Hand-worked: with dt 0.3 s a Dump2d_Z every 10 s falls on step 33
// (t = 9.9, within 0.15 s of 10) and not on step 34 (t = 10.2); a region of
// rt 3 and dt 3 s advancing on step 5 serves steps 8 to 10 (t = 8, 9, 10 s).
INSTANTIATE_TEST_SUITE_P(
    Table, Schedule,
    ::testing::Values(
        ScheduleCase{"SnapshotWithinHalfAStep", 1, 0.3f, surge::id_dump2d_z, 0, 10, 0, 1000, 32, true, false},
        ScheduleCase{"SnapshotBeyondHalfAStep", 1, 0.3f, surge::id_dump2d_z, 0, 10, 0, 1000, 33, false, false},
        ScheduleCase{"CoarseRegionLooksAheadItsWholeStep", 3, 3.0f, surge::id_dump2d_mn, 0, 10, 0, 1000, 5, true,
                     false},
        ScheduleCase{"CoarseRegionBetweenOutputs", 3, 3.0f, surge::id_dump2d_mn, 0, 10, 0, 1000, 8, false, false},
        ScheduleCase{"NotYetStarted", 3, 3.0f, surge::id_dump2d_z, 20, 10, 0, 1000, 5, false, false},
        ScheduleCase{"OutputOff", 1, 0.3f, 0, 0, 10, 0, 1000, 32, false, false},
        ScheduleCase{"MonitorStepSynchronises", 1, 0.3f, 0, 0, 10, 0, 1000, 99, true, true},
        ScheduleCase{"BeforeTheMonitorStep", 1, 0.3f, 0, 0, 10, 0, 1000, 98, false, false},
        // An interval that rounds to 0 s: a snapshot takes it as
        // 1 s (t = 3.0 on step 10), any other output never falls due.
        ScheduleCase{"SnapshotIntervalBelowHalfASecond", 1, 0.3f, surge::id_dump2d_z, 0, 0.3f, 0, 1000, 9, true, false},
        ScheduleCase{"CoastalIntervalBelowHalfASecond", 1, 0.3f, surge::id_dumpch, 0, 0.3f, 0, 1000, 9, false, false},
        ScheduleCase{"CoastalEveryTenSeconds", 1, 0.3f, surge::id_dumpch, 0, 10, 0, 1000, 32, true, false},
        // Station rows every 7 steps read the region's gauges.
        ScheduleCase{"StationRow", 1, 0.3f, 0, 0, 10, 1, 7, 6, true, false},
        ScheduleCase{"BetweenStationRows", 1, 0.3f, 0, 0, 10, 1, 7, 7, false, false},
        ScheduleCase{"StationRowOfARegionWithoutGauges", 1, 0.3f, 0, 0, 10, 0, 7, 6, false, false},
        // The last step's scan for non-finite values reads the copies.
        ScheduleCase{"LastStepOfTheRun", 1, 0.3f, 0, 0, 10, 0, 1000, 41, true, false, 42},
        ScheduleCase{"BeforeTheLastStep", 1, 0.3f, 0, 0, 10, 0, 1000, 40, false, false, 42}),
    [](const ::testing::TestParamInfo<ScheduleCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// ---- The programs end to end ---------------------------------------------------

// Values of a 2D Binary result grid after its 28-byte header.
std::vector<float> grid_values(const std::filesystem::path& p, std::string& header) {
    const std::string bytes = testsupport::read_file(p);
    header = bytes.substr(0, 28);
    std::vector<float> v((bytes.size() - 28) / sizeof(float));
    std::memcpy(v.data(), bytes.data() + 28, v.size() * sizeof(float));
    return v;
}

// Runs CalcParameter.txt through surgesim in directory `cpu` and through the
// device build in `gpu`, keeping their consoles: both end with status 0 and
// the device reports nothing on standard error.
void run_both(const std::filesystem::path& cpu, const std::filesystem::path& gpu, std::string& cpu_out,
              std::string& gpu_out) {
    const auto here = std::filesystem::current_path();
    std::ostringstream cout_, gout, gerr;
    std::filesystem::current_path(cpu);
    const int cpu_status = surge::tsunami_main({"CalcParameter.txt"}, cout_);
    std::filesystem::current_path(gpu);
    ht::reset();
    const int gpu_status = surge::tsunami_gpu_main({"CalcParameter.txt"}, gout, gerr);
    std::filesystem::current_path(here);
    cpu_out = cout_.str(), gpu_out = gout.str();
    ASSERT_EQ(cpu_status, 0) << cpu_out;
    ASSERT_EQ(gpu_status, 0) << gpu_out << gerr.str();
    EXPECT_EQ(gerr.str(), "");
}

TEST(GpuProgram, OneRegionCaseWritesTheSolversResults) {
    // The beach of the lock-step test run by both programs with snapshots
    // every 10 s and the end-of-run extremes: the same files, the same
    // headers and dry cells, values within 1e-4 m (1e-4 m^2/s).
    Case c(32, 24, 10.0f, "40.0", "0.2");
    c.text.settings = {"0 0.000 60.000", "0 0.000 60.000", "0 0.000 60.000",
                       "1 0.000 10.000", "1 0.000 10.000", "0 0.000 60.000"};
    write_beach(c);
    TempDir gpu_dir;
    for (const auto& e : std::filesystem::recursive_directory_iterator(c.dir.path())) {
        const auto rel = std::filesystem::relative(e.path(), c.dir.path());
        if (e.is_directory())
            std::filesystem::create_directories(gpu_dir / rel.string());
        else
            std::filesystem::copy_file(e.path(), gpu_dir / rel.string());
    }
    std::string cpu_out, gpu_out;
    ASSERT_NO_FATAL_FAILURE(run_both(c.dir.path(), gpu_dir.path(), cpu_out, gpu_out));

    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(c.dir / "proj/OUTPUT"))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> gpu_names;
    for (const auto& e : std::filesystem::directory_iterator(gpu_dir / "proj/OUTPUT"))
        gpu_names.push_back(e.path().filename().string());
    std::sort(gpu_names.begin(), gpu_names.end());
    EXPECT_EQ(gpu_names, names);
    // Snapshots at 0, 10, 20, 30 and 40 s of Z, M and N, and the six extremes.
    EXPECT_EQ(names.size(), 3u * 5u + 6u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string ch, gh;
        const std::vector<float> cv = grid_values(c.dir / "proj/OUTPUT" / name, ch);
        const std::vector<float> gv = grid_values(gpu_dir / "proj/OUTPUT" / name, gh);
        EXPECT_EQ(gh, ch);
        ASSERT_EQ(gv.size(), cv.size());
        for (size_t k = 0; k < cv.size(); ++k) {
            if (cv[k] == -9999.0f || gv[k] == -9999.0f)
                EXPECT_EQ(gv[k], cv[k]) << k;
            else
                EXPECT_NEAR(gv[k], cv[k], 1e-4) << k;
        }
    }
    // The monitor lines of the device build name the same cells.
    const auto cpu_lines = testsupport::split_lines(cpu_out), gpu_lines = testsupport::split_lines(gpu_out);
    std::vector<std::string> cpu_monitor, gpu_monitor;
    for (const auto& l : cpu_lines)
        if (l.starts_with("step=") || l.starts_with("region :")) cpu_monitor.push_back(l);
    for (const auto& l : gpu_lines)
        if (l.starts_with("step=") || l.starts_with("region :")) gpu_monitor.push_back(l);
    EXPECT_EQ(gpu_monitor, cpu_monitor);
    EXPECT_EQ(ht::live_allocations(), 0u);
}

TEST(GpuProgram, TwoTopLevelRegionsWithTheSpongeWriteTheCpuFiles) {
    // Two top-level regions with the sponge on, each with a hump of its own:
    // region 1 (step multiple 3) is enlarged by the band, region 2 is damped
    // in its own outer 50 cells, where its hump stands. Both programs run
    // to the end and write the same files; the device keeps sponge levels
    // below 1e-5 m that the CPU sets to 0, well inside the comparison's
    // bound.
    fixture::TwoTopLevel c;
    c.text.regions[0].iwh = "grids/w_hump.bin";
    c.text.regions[1].iwh = "grids/e_hump.bin";
    c.text.settings[3] = "1 0.000 10.000";  // levels every 10 s
    c.text.settings[4] = "1 0.000 10.000";  // fluxes every 10 s
    TempDir cpu_dir, gpu_dir;
    c.write(cpu_dir.path());
    c.write(gpu_dir.path());
    std::string cpu_out, gpu_out;
    ASSERT_NO_FATAL_FAILURE(run_both(cpu_dir.path(), gpu_dir.path(), cpu_out, gpu_out));
    // Levels and fluxes of both regions at 0, 10, 20, 30 and 40 s, and the
    // six extremes of each.
    EXPECT_EQ(testsupport::compare_outputs(cpu_dir / "proj/OUTPUT", gpu_dir / "proj/OUTPUT"), 2u * (3u * 5u + 6u));
    EXPECT_EQ(ht::live_allocations(), 0u);
}

TEST(GpuProgram, InitialHeightAloneReachesTheChildAsOnTheCpu) {
    // A plane wave due at 18 s in the parent's list, no deformation: at loop
    // step 5 (15 s of the child) both builds hand the parent's increment
    // down to the child, which has no list, with the same console line, and
    // the child's level is the plane wave at its cell centres.
    fixture::SmallNest c(100.0f, "iwh.txt", "15.0");
    c.write_plane_wave("grids/wave.bin");
    testsupport::write_file(c.dir / "iwh.txt", "18.000000       0.000000        grids/wave.bin\n");
    c.text.settings[3] = "1 15.000 15.000";  // levels at 15 s
    c.write();
    TempDir gpu_dir;
    std::filesystem::copy(c.dir.path(), gpu_dir.path(), std::filesystem::copy_options::recursive);
    std::string cpu_out, gpu_out;
    ASSERT_NO_FATAL_FAILURE(run_both(c.dir.path(), gpu_dir.path(), cpu_out, gpu_out));
    for (const std::string* out : {&cpu_out, &gpu_out}) {
        const size_t loop = out->find("MAIN CALCULATION");
        ASSERT_NE(loop, std::string::npos);
        const std::string line = "\n  Start interpolate2d_C2C UPZ\n";
        const size_t at = out->find(line, loop);
        EXPECT_NE(at, std::string::npos) << *out;
        EXPECT_EQ(out->find(line, at + 1), std::string::npos);
    }
    EXPECT_GE(testsupport::compare_outputs(c.dir / "proj/OUTPUT", gpu_dir / "proj/OUTPUT"), 2u);
    std::string header;
    const std::vector<float> z = grid_values(gpu_dir / "proj/OUTPUT/Z02_t000015.bin", header);
    ASSERT_EQ(z.size(), 81u);
    for (int j = 1; j <= 9; ++j)
        for (int i = 1; i <= 9; ++i) {
            const double x = fixture::SmallNest::child_x0 + (i - 1) * 1000.0;
            const double y = fixture::SmallNest::child_y0 + (j - 1) * 1000.0;
            EXPECT_NEAR(z[static_cast<size_t>((j - 1) * 9 + i - 1)], fixture::SmallNest::plane_wave(x, y), 2e-6)
                << i << "," << j;
        }
}

TEST(GpuProgram, UnstableStepsAndDivergedRunsEndAsOnTheCpu) {
    // The stability cases through the device build: the same refusals at
    // set-up before the device is touched, the same Courant stops after a
    // deformation (the host's depths, which the device then takes), the
    // same stops of diverged runs and of levels no sea holds (the monitor
    // and the last step's scan read the host copies), the same exit
    // statuses, last lines and files left.
    for (const fixture::StabilityRun& c : fixture::stability_runs()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fixture::write_stability_case(dir.path(), c);
        const auto here = std::filesystem::current_path();
        std::ostringstream out, err;
        std::filesystem::current_path(dir.path());
        ht::reset();
        const int status = surge::tsunami_gpu_main({"CalcParameter.txt"}, out, err);
        std::filesystem::current_path(here);
        EXPECT_EQ(status, c.status) << out.str() << err.str();
        EXPECT_EQ(err.str(), "");
        const std::vector<std::string> lines = testsupport::split_lines(out.str());
        ASSERT_GE(lines.size(), c.last.size());
        for (size_t q = 0; q < c.last.size(); ++q) {
            const std::string& line = lines[lines.size() - c.last.size() + q];
            EXPECT_TRUE(std::regex_match(line, std::regex(c.last[q]))) << line;
        }
        EXPECT_EQ(std::filesystem::exists(dir / "proj/OUTPUT/ZMAX01.bin"), c.status == 0);
        EXPECT_EQ(fixture::output_faults(dir.path(), c), std::vector<std::string>{});
        if (c.status == 0) {  // a stop leaves the teardown to the process's end
            EXPECT_EQ(ht::live_allocations(), 0u);
        }
    }
}

}  // namespace

TEST_F(GpuLockStep, LatitudeLongitudeRegionFollowsTheCpu) {
    // A 1 m hump on a 1000 m sea with a 300 m shelf, 500 m cells turned into
    // 0.005-degree cells (about 465 m north-south, 390 m east-west) before
    // the device set-up: the drivers step it with the latitude-longitude
    // continuity and momentum kernels, which take the CPU's row tables and
    // rules (the Cartesian kernels on these degree spacings would miss by
    // orders of magnitude). Where the ring lies in water the open boundary
    // leaves alone (300 m), every level, flux and extreme is the CPU's, bit
    // for bit. Where the open boundary treats the ring, the device cuts ring
    // levels below 1e-5 m that the CPU keeps (down to 1e-10 m), and that
    // alone parts the builds: levels and fluxes within 1.5e-5 of the wave
    // and of the largest flux.
    struct Layout {
        const char* name;
        float ring;  // depth of the edge cells, m (0: as the rest)
        bool exact;
    };
    for (const Layout& lay : {Layout{"open ring", 0.0f, false}, Layout{"ring left alone", 300.0f, true}}) {
        SCOPED_TRACE(lay.name);
        ht::reset();
        const int nx = 30, ny = 24;
        Case c(nx, ny, 500.0f, "300.0", "2.0");
        c.text.sponge = "0";
        write_hump_on_shelf(c, nx, ny, lay.ring);
        RunGap gap;
        double moved = 0.0;  // how far the CPU's levels left the start
        std::vector<float> start;
        lock_step(
            c.dir.path(), 120,
            [&](int step, const Fields& cf, const Fields& gf) {
                if (start.empty()) start = cf.z;
                for (size_t k = 0; k < cf.z.size(); ++k) moved = std::max(moved, std::fabs(double(cf.z[k]) - start[k]));
                gap.take(cf, gf);
                if (lay.exact) {
                    ASSERT_TRUE(same(gf, cf) && same_bits(gf.zmin, cf.zmin)) << "step " << step;
                }
                ASSERT_LE(gap.z.worst, 1.5e-5) << "step " << step;
                ASSERT_LE(gap.m.worst, 1.5e-5) << "step " << step;
            },
            false, to_sphere);
        EXPECT_GT(moved, 0.3);  // the wave travelled
        EXPECT_GT(gap.ms, 10.0f);
        std::cout << "latitude-longitude lock step, " << lay.name << ": levels within " << gap.z.worst
                  << " m, fluxes within " << gap.m.worst << " of the largest flux of the run\n";
    }
}

TEST_F(GpuLockStep, NonLinearLatitudeLongitudeRegionMovesNoFaceAsOnTheCpu) {
    // The non-linear flag on a latitude-longitude region (the set-up makes
    // every such region linear; a state set up otherwise keeps it): the CPU
    // gives it no momentum step, so its fluxes stay 0 and the hump stands;
    // the device does the same, bit for bit, in every field.
    const int nx = 30, ny = 24;
    Case c(nx, ny, 500.0f, "300.0", "2.0");
    c.text.sponge = "0";
    c.region.nl = 1;
    write_hump_on_shelf(c, nx, ny);
    int checked = 0;
    const Fields last = lock_step(
        c.dir.path(), 20,
        [&](int step, const Fields& cf, const Fields& gf) {
            ASSERT_EQ(gf.m, std::vector<float>(gf.m.size(), 0.0f)) << "step " << step;
            ASSERT_EQ(gf.n, std::vector<float>(gf.n.size(), 0.0f)) << "step " << step;
            ASSERT_TRUE(same(gf, cf)) << "step " << step;
            ++checked;
        },
        false, to_sphere);
    EXPECT_EQ(checked, 20);
    EXPECT_EQ(last.z[static_cast<size_t>((ny / 2 - 1) * nx + nx / 2 - 1)], 1.0f);  // the hump's crest stands
}

TEST_F(GpuLockStep, LatitudeLongitudeRunWritesTheCpuFilesBitForBit) {
    // The hump with the ring the open boundary leaves alone, run from start
    // to end through each build's procedures in the solver's main loop, every
    // output on (station series, snapshots of levels and fluxes every 60 s,
    // extremes, coastal heights): every file the CPU writes, the device build
    // writes byte for byte.
    namespace fs = std::filesystem;
    const int nx = 30, ny = 24;
    Case c(nx, ny, 500.0f, "300.0", "2.0");
    c.text.sponge = "0";
    c.text.settings = {"1 0.000 60.000", "1 0.000 60.000", "1 0.000 60.000",
                       "1 0.000 60.000", "1 0.000 60.000", "1 0.000 60.000"};
    write_hump_on_shelf(c, nx, ny, 300.0f);
    TempDir cpu_dir, gpu_dir;
    for (const fs::path& d : {cpu_dir.path(), gpu_dir.path()}) {
        fs::create_directories(d / "proj/OUTPUT");
        for (const char* f : {"CalcParameter.txt", "tpg.bin", "iwh.bin"}) fs::copy_file(c.dir / f, d / f);
    }
    const auto here = fs::current_path();
    std::ostringstream cpu_out, gpu_out, gpu_err;
    {
        surge::Solver cpu(cpu_out);
        fs::current_path(cpu_dir.path());
        surge::parameter_read(cpu, "CalcParameter.txt");
        surge::tsunami_init(cpu);
        to_sphere(cpu);
        surge::main_loop(cpu, surge::cpu_procedures(cpu));
        surge::tsunami_destroy(cpu);
    }
    {
        surge::GpuSolver g(gpu_out, gpu_err);
        fs::current_path(gpu_dir.path());
        surge::parameter_read(g.s, "CalcParameter.txt");
        g.s.ts.host_face_depths = false;
        surge::tsunami_init(g.s);
        to_sphere(g.s);
        surge::tsunami_init_device(g);
        surge::main_loop(g.s, surge::gpu_procedures(g));
        surge::tsunami_destroy_gpu(g);
    }
    fs::current_path(here);
    EXPECT_EQ(gpu_err.str(), "");
    std::set<std::string> cpu_files, gpu_files;
    for (const auto& e : fs::directory_iterator(cpu_dir / "proj/OUTPUT"))
        cpu_files.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(gpu_dir / "proj/OUTPUT"))
        gpu_files.insert(e.path().filename().string());
    EXPECT_EQ(gpu_files, cpu_files);
    // Six snapshot times of Z, M and N, six extremes, four station series, the coastal heights.
    EXPECT_EQ(cpu_files.size(), 3u * 6u + 6u + 4u + 1u);
    for (const std::string& f : cpu_files) {
        const std::string a = testsupport::read_file(cpu_dir / "proj/OUTPUT" / f);
        EXPECT_TRUE(a == testsupport::read_file(gpu_dir / "proj/OUTPUT" / f)) << f;
    }
    EXPECT_EQ(ht::live_allocations(), 0u);
}
