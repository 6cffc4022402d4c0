// Device kernels of one step against the CPU solver's kernels on identical
// inputs: open boundary, sponge layers, linear momentum, face total depths,
// non-linear momentum with walls and the time-level change. Where both
// builds share the arithmetic the results are equal bit for bit; where the
// device follows another order of operations the bound is stated; the
// differences the device scheme makes on purpose are checked one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "deRariruv.h"
#include "gpu_layer.h"
#include "hostcuda/testing.h"
#include "setup/initial_state.h"
#include "state/constant.h"
#include "state/tsunami.h"
#include "stepping/boundary.h"
#include "stepping/level_change.h"
#include "stepping/linear.h"
#include "stepping/nl_continuity.h"
#include "stepping/nl_momentum.h"
#include "stepping/walls.h"

using namespace gpulayer;
namespace ht = hostcuda::testing;
using surge::DeviceArray;

namespace {

constexpr float kEps = std::numeric_limits<float>::epsilon();
const ht::BlockOrder kOrders[] = {ht::BlockOrder::Forward, ht::BlockOrder::Reverse, ht::BlockOrder::Random,
                                  ht::BlockOrder::Concurrent};

// Fluxes whose magnitudes spread over ten decades, so that every cut-off
// of the kernels is crossed somewhere.
float spread_flux(std::mt19937& rng) {
    std::uniform_real_distribution<float> e(-9.0f, 1.0f);
    const float v = std::pow(10.0f, e(rng));
    return rng() % 2 == 0 ? v : -v;
}

class GpuKernels : public ::testing::Test {
protected:
    void SetUp() override { ht::reset(); }
    void TearDown() override { ht::reset(); }
};

// ---- Open boundary -------------------------------------------------------------

TEST_F(GpuKernels, OpenBoundaryEqualsTheCpuOnDeepRingCellsSaveTheNamedCutOffs) {
    const int inum = 40, jnum = 12, cnum = inum * jnum;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> deep(401.0f, 3000.0f), shallow(-50.0f, 400.0f);
    std::vector<float> hz(cnum), m1(cnum), n1(cnum), z2(cnum);
    for (int k = 0; k < cnum; ++k) {
        const int kind = static_cast<int>(rng() % 4);
        hz[k] = kind == 0 ? 400.0f : kind == 1 ? shallow(rng) : deep(rng);
        m1[k] = spread_flux(rng), n1[k] = spread_flux(rng), z2[k] = 0.25f;
    }
    const surge::CellWindow w{1, inum, inum, 1, jnum, jnum};
    for (const int nl : {0, 1}) {
        SCOPED_TRACE(nl);
        ht::reset();
        Layer l({inum}, {jnum}, nl);
        l.hz[0] = hz;
        l.init(1, nl);
        write_device(l.dev, 1, DeviceArray::m, 0, m1);
        write_device(l.dev, 1, DeviceArray::n, 0, n1);
        write_device(l.dev, 1, DeviceArray::z, 1, z2);
        std::vector<float> dz2_dev(cnum, 0.75f);
        if (nl == 1) write_device(l.dev, 1, DeviceArray::dz, 1, dz2_dev);
        const int step0 = l.dev.deRariruvStepCount();
        l.dev.deRariruvBound(1, nl);
        EXPECT_EQ(l.dev.deRariruvStepCount(), step0 + 1);
        const std::vector<float> gz = read_device<float>(l.dev, 1, DeviceArray::z, 1);
        const std::vector<float> gdz = nl == 1 ? read_device<float>(l.dev, 1, DeviceArray::dz, 1) : dz2_dev;

        std::vector<float> cz = one(z2), cdz = one(dz2_dev);
        surge::boundary(w, cz.data(), cdz.data(), one(m1).data(), one(n1).data(), one(hz).data(),
                        static_cast<surge::LongWave>(nl));
        int compared = 0, cut = 0, shallow_ring = 0;
        for (int j = 0; j < jnum; ++j)
            for (int i = 0; i < inum; ++i) {
                const int k = j * inum + i;
                const bool ring = i == 0 || j == 0 || i == inum - 1 || j == jnum - 1;
                const float c = cz[k + 1], g = gz[k];
                if (!ring || !(hz[k] > 0.0f) || (nl == 0 && hz[k] <= 400.0f)) {
                    // Interior cells, dry ring cells and (linear) ring cells
                    // of 400 m or less keep the continuity kernel's level.
                    EXPECT_EQ(g, 0.25f) << i << "," << j;
                    EXPECT_EQ(gdz[k], 0.75f) << i << "," << j;
                    continue;
                }
                if (hz[k] <= 400.0f) {
                    // Non-linear ring cells down to 400 m: the device treats
                    // them, the CPU leaves them.
                    EXPECT_EQ(c, 0.25f);
                    EXPECT_NE(g, 0.25f) << i << "," << j;
                    ++shallow_ring;
                    continue;
                }
                if (std::fabs(g) >= 1e-5f && std::fabs(c) >= 1e-5f) {
                    EXPECT_TRUE(same_bits({g}, {c})) << i << "," << j;
                    if (nl == 1) {
                        EXPECT_TRUE(same_bits({gdz[k]}, {cdz[k + 1]})) << i << "," << j;
                    }
                    ++compared;
                } else if (nl == 0) {
                    // Linear: the device cuts below 1e-5, the CPU below 1e-10.
                    EXPECT_EQ(g, 0.0f);
                    EXPECT_LT(std::fabs(c), 1e-5f);
                    ++cut;
                } else {
                    // Non-linear: the CPU cuts below 1e-5, the device only below 1e-10.
                    EXPECT_EQ(c, 0.0f);
                    EXPECT_LT(std::fabs(g), 1e-5f);
                    EXPECT_EQ(gdz[k], hz[k] + g);
                    ++cut;
                }
            }
        EXPECT_GT(compared, 20);
        EXPECT_GT(cut, 0);
        if (nl == 1) {
            EXPECT_GT(shallow_ring, 3);
        }
        l.destroy(1, nl);
    }
}

TEST_F(GpuKernels, OpenBoundaryOnHandComputedRingCells) {
    // A 3 x 3 region 490 m deep (wave speed sqrt(9.8 * 490) = 69.29646 m/s):
    // south edge cell (1, 0) with n = 2 outward... inward (n > 0) and the two
    // east-west fluxes 1 and 3 (mean 2): level -sqrt(4 + 4) / c; the
    // south-west corner with m = 1 inward and n = -3 outward: +sqrt(10) / c.
    const float c = std::sqrt(9.8f * 490.0f);
    for (const int nl : {0, 1}) {
        ht::reset();
        Layer l({3}, {3}, nl);
        l.hz[0].assign(9, 490.0f);
        if (nl == 1) l.hz[0][1] = 10.0f;  // shallow ring cell: non-linear only
        l.init(1, nl);
        write_device(l.dev, 1, DeviceArray::m, 0, std::vector<float>{1.0f, 3.0f, 0, 0, 0, 0, 0, 0, 0});
        write_device(l.dev, 1, DeviceArray::n, 0, std::vector<float>{-3.0f, 2.0f, 0, 0, 0, 0, 0, 0, 0});
        l.dev.deRariruvBound(1, nl);
        const std::vector<float> z = read_device<float>(l.dev, 1, DeviceArray::z, 1);
        EXPECT_FLOAT_EQ(z[0], std::sqrt(10.0f) / c);
        const float south = nl == 0 ? -std::sqrt(8.0f) / c : -std::sqrt(8.0f) / std::sqrt(98.0f);
        EXPECT_FLOAT_EQ(z[1], south);
        if (nl == 1) {
            EXPECT_FLOAT_EQ(read_device<float>(l.dev, 1, DeviceArray::dz, 1)[1], 10.0f + south);
        }
        EXPECT_EQ(z[4], 0.0f);  // the interior cell keeps its level
        l.destroy(1, nl);
    }
}

TEST_F(GpuKernels, OpenBoundaryCutsAnInflowLevelToTheCpuSignedZero) {
    // A 3 x 3 region 490 m deep whose east edge cell (2, 1) takes an inflow of
    // 1e-9 through its west face and nothing else: level -1e-9 / 69.3, below
    // both builds' cut-offs. A linear region keeps the sign of the inflow
    // (-0), a non-linear one cuts the signed level again (+0), in both builds.
    const std::vector<float> m1{0, 0, 0, 0, -1e-9f, 0, 0, 0, 0}, n1(9, 0.0f), hz(9, 490.0f), z2(9, 0.25f);
    for (const int nl : {0, 1}) {
        SCOPED_TRACE(nl);
        ht::reset();
        Layer l({3}, {3}, nl);
        l.hz[0] = hz;
        l.init(1, nl);
        write_device(l.dev, 1, DeviceArray::m, 0, m1);
        write_device(l.dev, 1, DeviceArray::n, 0, n1);
        write_device(l.dev, 1, DeviceArray::z, 1, z2);
        l.dev.deRariruvBound(1, nl);
        const std::vector<float> g = read_device<float>(l.dev, 1, DeviceArray::z, 1);
        std::vector<float> c = one(z2), cdz = one(z2);
        surge::boundary({1, 3, 3, 1, 3, 3}, c.data(), cdz.data(), one(m1).data(), one(n1).data(), one(hz).data(),
                        static_cast<surge::LongWave>(nl));
        EXPECT_EQ(g[5], 0.0f);
        EXPECT_EQ(std::signbit(g[5]), nl == 0);
        EXPECT_TRUE(same_bits(g, cells(c, 9)));
        l.destroy(1, nl);
    }
}

// ---- Sponge -------------------------------------------------------------------

TEST_F(GpuKernels, SpongeDividesLikeTheCpuWithinTwoUlpAndCutsNothing) {
    const int inum = 120, jnum = 104, cnum = inum * jnum;
    std::mt19937 rng(9);
    std::vector<float> z2(cnum), m2(cnum), n2(cnum);
    for (int k = 0; k < cnum; ++k) z2[k] = spread_flux(rng) * 0.1f, m2[k] = spread_flux(rng), n2[k] = spread_flux(rng);
    Layer l({inum}, {jnum}, 0);
    l.init(1, 0);
    write_device(l.dev, 1, DeviceArray::z, 1, z2);
    write_device(l.dev, 1, DeviceArray::m, 1, m2);
    write_device(l.dev, 1, DeviceArray::n, 1, n2);
    l.dev.deRariruvSpongeBoundZ(1);
    l.dev.deRariruvSpongeBoundMN(1);
    const std::vector<float> gz = read_device<float>(l.dev, 1, DeviceArray::z, 1);
    const std::vector<float> gm = read_device<float>(l.dev, 1, DeviceArray::m, 1);
    const std::vector<float> gn = read_device<float>(l.dev, 1, DeviceArray::n, 1);
    const surge::CellWindow w{1, inum, inum, 1, jnum, jnum};
    std::vector<float> cz = one(z2), cm = one(m2), cn = one(n2);
    surge::sponge_boundary_z(w, cz.data());
    surge::sponge_boundary_mn(w, cm.data(), cn.data());
    const auto within = [](float g, float c) { return std::fabs(g - c) <= 2.0f * kEps * std::fabs(c); };
    int kept = 0;
    for (int k = 0; k < cnum; ++k) {
        const int i = k % inum, j = k / inum;
        const bool band = i < 50 || i >= inum - 50 || j < 50 || j >= jnum - 50;
        if (!band) {
            EXPECT_EQ(gz[k], z2[k]);
            EXPECT_EQ(gm[k], m2[k]);
            continue;
        }
        EXPECT_TRUE(within(gm[k], cm[k + 1])) << i << "," << j << ": " << gm[k] << " " << cm[k + 1];
        EXPECT_TRUE(within(gn[k], cn[k + 1])) << i << "," << j;
        if (cz[k + 1] == 0.0f && z2[k] != 0.0f) {
            // The CPU's level sponge cuts below 1e-5; the device keeps the quotient.
            EXPECT_NE(gz[k], 0.0f);
            EXPECT_LT(std::fabs(gz[k]), 1e-5f * 5.0f);
            ++kept;
        } else {
            EXPECT_TRUE(within(gz[k], cz[k + 1])) << i << "," << j << ": " << gz[k] << " " << cz[k + 1];
        }
    }
    EXPECT_GT(kept, 10);
    // The outermost corner is divided by 4.999332 twice.
    EXPECT_EQ(gz[0], z2[0] / 4.999332f / 4.999332f);
    l.destroy(1, 0);
}

// ---- Linear momentum ----------------------------------------------------------

TEST_F(GpuKernels, LinearMomentumEqualsTheCpuBitForBit) {
    const int inum = 70, jnum = 19, cnum = inum * jnum;
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f), flux(-20.0f, 20.0f), depth(-5.0f, 3000.0f);
    std::vector<float> hz(cnum), z2(cnum), m1(cnum), n1(cnum), sentinel(cnum, 7.0f);
    for (int k = 0; k < cnum; ++k) {
        hz[k] = rng() % 6 == 0 ? 2.5f : depth(rng);
        z2[k] = level(rng), m1[k] = flux(rng), n1[k] = flux(rng);
    }
    // 90 m cells and 0.5 s steps: (g' * dt) / dx and (dt / dx) * g' part in
    // their last bit there.
    LayerSettings set;
    set.loading_coef = 0.03f;
    set.spacing = 90.0f;
    for (const ht::BlockOrder order : kOrders) {
        ht::reset();
        ht::set_block_order(order, 5);
        Layer l({inum}, {jnum}, 0, {}, {}, set);
        l.hz[0] = hz;
        l.init(1, 0);
        l.dev.deRariruvCalH(1, cnum, 0, false);
        const std::vector<float> hm = read_device<float>(l.dev, 1, DeviceArray::hm),
                                 hn = read_device<float>(l.dev, 1, DeviceArray::hn);
        write_device(l.dev, 1, DeviceArray::z, 1, z2);
        write_device(l.dev, 1, DeviceArray::m, 0, m1);
        write_device(l.dev, 1, DeviceArray::n, 0, n1);
        write_device(l.dev, 1, DeviceArray::m, 1, sentinel);
        write_device(l.dev, 1, DeviceArray::n, 1, sentinel);
        l.dev.deRariruvMomentumL(1, cnum, true);
        l.dev.bring_host_copies(1, surge::HostField::fluxes);
        const std::vector<float> gm = cells(l.host(1).m[1], cnum), gn = cells(l.host(1).n[1], cnum);  // copied back

        std::vector<float> cm(cnum + 1, 0.0f), cn(cnum + 1, 0.0f);
        surge::momentum({1, inum, inum, 1, jnum, jnum}, 0.5f, 90.0f, 90.0f, 0.03f, one(hm).data(), one(hn).data(),
                        one(z2).data(), one(m1).data(), cm.data(), one(n1).data(), cn.data());
        // Both builds form the slope factor (g' * dt) / dx by the same rule:
        // every written flux has the CPU's bits.
        for (int k = 0; k < cnum; ++k) {
            const int i = k % inum, j = k / inum;
            const auto check = [&](float g, float c, float h, bool last) {
                if (last) {
                    EXPECT_EQ(g, 7.0f) << i << "," << j;  // not written
                } else if (!(h > 2.5f)) {
                    EXPECT_EQ(g, 0.0f) << i << "," << j;
                } else {
                    EXPECT_TRUE(same_bits({g}, {c})) << i << "," << j;
                }
            };
            check(gm[k], cm[k + 1], hm[k], i == inum - 1);
            check(gn[k], cn[k + 1], hn[k], j == jnum - 1);
        }
        l.destroy(1, 0);
    }
}

// ---- Non-linear momentum ------------------------------------------------------

// A non-linear region with run-up, land above -100 m, walls of every type
// and friction, the same on the device and in a CPU region state.
struct NlState {
    int inum, jnum, cnum;
    std::vector<float> hz, z1, z2, dz1, dz2, m1, n1, fm, zmax;
    std::vector<int32_t> ir;  // device order: north face 2k, east face 2k+1
    std::vector<float> bt;

    NlState(int columns, int rows, unsigned seed) : inum(columns), jnum(rows), cnum(columns * rows) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> depth(-6.0f, 12.0f), level(-0.5f, 1.5f), step(-0.05f, 0.05f);
        std::uniform_real_distribution<float> flux(-3.0f, 3.0f), crest(-3.0f, 4.0f);
        const size_t n = static_cast<size_t>(cnum);
        hz.resize(n), z1.resize(n), z2.resize(n), dz1.resize(n), dz2.resize(n), m1.resize(n), n1.resize(n);
        fm.assign(n, 0.025f), zmax.resize(n), ir.assign(2 * n, 0), bt.assign(2 * n, 0.0f);
        for (size_t k = 0; k < n; ++k) {
            hz[k] = rng() % 40 == 0 ? -120.0f : depth(rng);
            const auto wet = [&](float z, float& d, float& zz) {
                d = z + hz[k];
                zz = z;
                if (d < 1e-5f) d = 0.0f, zz = -hz[k];
            };
            const float a = level(rng);
            wet(a, dz1[k], z1[k]);
            wet(a + step(rng), dz2[k], z2[k]);
            // A still face here and there: the zero-flux branches.
            m1[k] = rng() % 7 == 0 ? 0.0f : flux(rng) * (dz1[k] > 0.0f ? 1.0f : 0.0f);
            n1[k] = rng() % 7 == 0 ? 0.0f : flux(rng) * (dz1[k] > 0.0f ? 1.0f : 0.0f);
            zmax[k] = std::max(z1[k], z2[k]) + 0.3f * static_cast<float>(rng() % 3);
        }
        const int32_t types[] = {1, 1, 2, 100, 7};
        for (size_t f = 0; f < 2 * n; ++f) {
            if (rng() % 4 == 0) ir[f] = types[rng() % 5];
            bt[f] = crest(rng);
        }
    }

    // The CPU's face depths, total face depths, momentum and overflow on
    // this state with the device's still-water face depths.
    surge::RegionState cpu(const std::vector<float>& hm, const std::vector<float>& hn) const {
        surge::RegionState rg;
        rg.inum = inum, rg.jnum = jnum, rg.cnum = cnum;
        rg.ista = 1, rg.iend = inum, rg.jsta = 1, rg.jend = jnum, rg.csta = 1;
        rg.dt = 0.5f, rg.dxy = {30.0f, 30.0f}, rg.nl = surge::LongWave::nonlinear;
        rg.hz = one(hz), rg.hm = one(hm), rg.hn = one(hn), rg.fm = one(fm), rg.zmax = one(zmax), rg.ir = one(ir);
        rg.z = {one(z1), one(z2)};
        rg.dz = {one(dz1), one(dz2)};
        const std::vector<float> sentinel(static_cast<size_t>(cnum) + 1, 7.0f);
        rg.m = {one(m1), sentinel};
        rg.n = {one(n1), sentinel};
        const std::vector<float> zero(static_cast<size_t>(cnum) + 1, 0.0f);
        rg.dm = {zero, zero};
        rg.dn = {zero, zero};
        return rg;
    }
};

TEST_F(GpuKernels, NonLinearMomentumWithWallsEqualsTheCpuInEveryBlockOrder) {
    const NlState st(70, 19, 41);
    const int cnum = st.cnum;
    std::vector<float> first_m, first_n;
    std::vector<int32_t> first_ir;
    for (const ht::BlockOrder order : kOrders) {
        SCOPED_TRACE(static_cast<int>(order));
        ht::reset();
        ht::set_block_order(order, 77);
        Layer l({st.inum}, {st.jnum}, 1);
        l.hz[0] = st.hz, l.ir[0] = st.ir, l.bt[0] = st.bt, l.fm[0] = st.fm, l.z[0] = st.z1, l.dz[0] = st.dz1;
        l.init(1, 1);
        l.dev.deRariruvCalH(1, cnum, 1, false);
        const std::vector<float> hm = read_device<float>(l.dev, 1, DeviceArray::hm),
                                 hn = read_device<float>(l.dev, 1, DeviceArray::hn);
        write_device(l.dev, 1, DeviceArray::z, 1, st.z2);
        write_device(l.dev, 1, DeviceArray::dz, 1, st.dz2);
        write_device(l.dev, 1, DeviceArray::m, 0, st.m1);
        write_device(l.dev, 1, DeviceArray::n, 0, st.n1);
        write_device(l.dev, 1, DeviceArray::m, 1, std::vector<float>(static_cast<size_t>(cnum), 7.0f));
        write_device(l.dev, 1, DeviceArray::n, 1, std::vector<float>(static_cast<size_t>(cnum), 7.0f));
        write_device(l.dev, 1, DeviceArray::zmax, 0, st.zmax);

        surge::RegionState rg = st.cpu(hm, hn);
        surge::caldmn(rg.window(), rg.hm.data(), rg.hn.data(), rg.ir.data(), rg.z, rg.dz, rg.dm, rg.dn);
        l.dev.deRariruvCalDMN(1);
        // Face total depths: the same rule with the same arithmetic.
        for (int level : {0, 1}) {
            EXPECT_TRUE(same_bits(read_device<float>(l.dev, 1, DeviceArray::dm, level), cells(rg.dm[level], cnum)));
            EXPECT_TRUE(same_bits(read_device<float>(l.dev, 1, DeviceArray::dn, level), cells(rg.dn[level], cnum)));
        }
        std::ostringstream sink;
        surge::alloc_nlmomentum_work(sink, rg);
        surge::nlmomentum(rg, {0.0f, 20.0f, 2.0f});
        bool cpu_changed = false;
        surge::overflow(rg, cpu_changed);

        bool changed = false;
        l.dev.deRariruvMomentumNL(1, cnum, changed, true);
        l.dev.bring_host_copies(1, surge::HostField::fluxes);
        const std::vector<float> gm = cells(l.host(1).m[1], cnum), gn = cells(l.host(1).n[1], cnum);
        const std::vector<int32_t> gir = read_device<int32_t>(l.dev, 1, DeviceArray::ir);

        // The same walls break, and the region reports it.
        EXPECT_EQ(gir, cells(rg.ir, 2 * cnum));
        EXPECT_TRUE(cpu_changed);
        EXPECT_EQ(changed, cpu_changed);
        int broken = 0;
        for (size_t f = 0; f < gir.size(); ++f) broken += st.ir[f] == 1 && gir[f] == -1;
        EXPECT_GT(broken, 20);

        // Both builds take the cross mean of the four fluxes around a face by
        // the same rule: every new flux has the CPU's bits.
        EXPECT_TRUE(same_bits(gm, cells(rg.m[1], cnum)));
        EXPECT_TRUE(same_bits(gn, cells(rg.n[1], cnum)));
        // Every block order gives the same bits.
        if (order == ht::BlockOrder::Forward) {
            first_m = gm, first_n = gn, first_ir = gir;
        } else {
            EXPECT_TRUE(same_bits(gm, first_m));
            EXPECT_TRUE(same_bits(gn, first_n));
            EXPECT_EQ(gir, first_ir);
        }
        l.destroy(1, 1);
    }
}

TEST_F(GpuKernels, WallFlagIsRewrittenAtEveryCall) {
    // A region without walls breaks none: the region flag reads false even
    // when an earlier call had set it, and the caller's flag is left alone.
    const NlState st(40, 10, 5);
    Layer l({st.inum}, {st.jnum}, 1);
    l.hz[0] = st.hz, l.z[0] = st.z1, l.dz[0] = st.dz1;
    l.init(1, 1);
    l.dev.deRariruvCalH(1, st.cnum, 1, false);
    write_device(l.dev, 1, DeviceArray::updateIR, 0, std::vector<unsigned char>(4, 1));  // 2 x 2 blocks
    l.dev.deRariruvCalDMN(1);
    bool changed = false;
    l.dev.deRariruvMomentumNL(1, st.cnum, changed, false);
    EXPECT_FALSE(changed);
    EXPECT_EQ(read_device<unsigned char>(l.dev, 1, DeviceArray::updateIR)[0], 0);
    changed = true;
    l.dev.deRariruvMomentumNL(1, st.cnum, changed, false);
    EXPECT_TRUE(changed);
    l.destroy(1, 1);
}

TEST_F(GpuKernels, FluxDepthOfExactlyGxStopsEastFacesOnly) {
    // Faces whose flux depth is exactly 1e-5 m, each carrying an old flux
    // of 1e-3 on a grid edge (no advection), no friction, no limits: an
    // east face needs more than 1e-5 and gets 0, a north face keeps its
    // flux (the slope adds ~1e-11). Run-up: a level of 1e-5 m beside dry
    // ground at the tide level. Both wet: two cells 1e-5 m deep.
    const int inum = 7, jnum = 7, cnum = inum * jnum;
    const auto at = [](int i, int j) { return static_cast<size_t>((j - 1) * 7 + i - 1); };
    LayerSettings none;
    none.flow_lim = none.froude_lim = 0.0f;
    Layer l({inum}, {jnum}, 1, {}, {}, none);
    std::vector<float> hz(cnum, 10.0f), z(cnum, 0.0f), dz(cnum, 10.0f), m1(cnum, 0.0f), n1(cnum, 0.0f);
    const auto set = [&](size_t k, float h, float level, float depth) { hz[k] = h, z[k] = level, dz[k] = depth; };
    struct Face {
        const char* what;
        bool north;
        int i, j;  // cell a; cell b lies east or north of it
        bool run_up;
    } faces[] = {{"east, run-up", false, 1, 4, true},
                 {"north, run-up", true, 4, 1, true},
                 {"east, both wet", false, 1, 6, false},
                 {"north, both wet", true, 6, 1, false}};
    for (const Face& f : faces) {
        const size_t a = at(f.i, f.j), b = f.north ? at(f.i, f.j + 1) : at(f.i + 1, f.j);
        if (f.run_up) {
            set(a, 1.0f, 1e-5f, 1.00001f);
            set(b, 0.0f, 0.0f, 0.0f);
        } else {
            set(a, 0.0f, 1e-5f, 1e-5f);
            set(b, 0.0f, 1e-5f, 1e-5f);
        }
        (f.north ? n1 : m1)[a] = 1e-3f;
    }
    l.hz[0] = hz, l.z[0] = z, l.dz[0] = dz;
    l.init(1, 1);
    l.dev.deRariruvCalH(1, cnum, 1, false);
    write_device(l.dev, 1, DeviceArray::z, 1, z);
    write_device(l.dev, 1, DeviceArray::dz, 1, dz);
    write_device(l.dev, 1, DeviceArray::m, 0, m1);
    write_device(l.dev, 1, DeviceArray::n, 0, n1);
    l.dev.deRariruvCalDMN(1);
    bool changed = false;
    l.dev.deRariruvMomentumNL(1, cnum, changed, true);
    l.dev.bring_host_copies(1, surge::HostField::fluxes);
    for (const Face& f : faces) {
        const float got = (f.north ? l.host(1).n[1] : l.host(1).m[1])[at(f.i, f.j) + 1];
        EXPECT_NEAR(got, f.north ? 1e-3f : 0.0f, 1e-9f) << f.what;
    }
    l.destroy(1, 1);
}

// ---- Time-level change --------------------------------------------------------

TEST_F(GpuKernels, LevelChangeFoldsTheExtremesAndCopiesTheNewLevel) {
    const int inum = 35, jnum = 9, cnum = inum * jnum;
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> v(-2.0f, 2.0f);
    for (const int nl : {0, 1}) {
        ht::reset();
        Layer l({inum}, {jnum}, nl);
        for (float& z : l.z[0]) z = v(rng);
        l.init(1, nl);
        std::vector<float> z2(cnum), m2(cnum), n2(cnum), dz2(cnum);
        for (int k = 0; k < cnum; ++k) z2[k] = v(rng), m2[k] = v(rng), n2[k] = v(rng), dz2[k] = v(rng);
        write_device(l.dev, 1, DeviceArray::z, 1, z2);
        write_device(l.dev, 1, DeviceArray::m, 1, m2);
        write_device(l.dev, 1, DeviceArray::n, 1, n2);
        if (nl == 1) write_device(l.dev, 1, DeviceArray::dz, 1, dz2);
        l.dev.deRariruvChange(1, nl);
        // The CPU's change on the same start: zmax and zmin from the initial
        // level, the flux extremes from beyond any value.
        std::vector<float> cz1 = one(l.z[0]), zmax = one(l.z[0]), zmin = one(l.z[0]);
        std::vector<float> cm1(cnum + 1), mmax(cnum + 1, -1e38f), mmin(cnum + 1, 1e38f);
        surge::change_level(cnum, one(z2).data(), cz1.data(), zmax.data(), zmin.data());
        surge::change_level(cnum, one(m2).data(), cm1.data(), mmax.data(), mmin.data());
        EXPECT_TRUE(same_bits(read_device<float>(l.dev, 1, DeviceArray::z, 0), cells(cz1, cnum)));
        EXPECT_TRUE(same_bits(read_device<float>(l.dev, 1, DeviceArray::zmax), cells(zmax, cnum)));
        EXPECT_TRUE(same_bits(read_device<float>(l.dev, 1, DeviceArray::zmin), cells(zmin, cnum)));
        EXPECT_TRUE(same_bits(read_device<float>(l.dev, 1, DeviceArray::m, 0), m2));
        EXPECT_TRUE(same_bits(read_device<float>(l.dev, 1, DeviceArray::mmax), cells(mmax, cnum)));
        EXPECT_TRUE(same_bits(read_device<float>(l.dev, 1, DeviceArray::mmin), cells(mmin, cnum)));
        EXPECT_TRUE(same_bits(read_device<float>(l.dev, 1, DeviceArray::nmax), n2));  // first value sets it
        if (nl == 1) {
            EXPECT_TRUE(same_bits(read_device<float>(l.dev, 1, DeviceArray::dz, 0), dz2));
        }
        l.destroy(1, nl);
    }
}

}  // namespace
