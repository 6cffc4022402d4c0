// Calculation control on the device: the control edge's largest |level|
// against the CPU solver's edge maximum, and the warp-shuffle reduction
// against a plain maximum, in every block order of the host runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "device_case.h"
#include "gpu_exchange.h"
#include "nesting/calc_control.h"

using surge::CalcState;
using surge::DeviceArray;
using surge::LongWave;
using surge::RegionState;
namespace ht = hostcuda::testing;

namespace {

constexpr CalcState kCalc = CalcState::calculate, kNotYet = CalcState::not_yet, kNext = CalcState::start_next;

class GpuControl : public ::testing::Test {
protected:
    void SetUp() override { ht::reset(); }
    void TearDown() override { ht::reset(); }
};

// Control windows of the children (first column, first row, last column,
// last row, 1-based in the parent), the footprint of each being the window
// narrowed by one cell.
struct Window {
    const char* what;
    std::array<int, 4> e;
};

}  // namespace

TEST_F(GpuControl, EdgeMaximumMatchesTheCpuForEveryWindowShape) {
    // A 70 x 20 parent (3 x 3 launch blocks) with random levels and land
    // cells; nine children, each with its own window and buffer. Land cells
    // of either kind of parent count 0, as in the CPU solver.
    const Window windows[] = {
        {"small, inside one block", {3, 3, 6, 5}},
        {"across every launch block", {2, 2, 69, 19}},
        {"whole parent", {1, 1, 70, 20}},
        {"two columns", {40, 4, 41, 17}},
        {"two rows", {5, 9, 66, 10}},
        {"one row", {10, 12, 45, 12}},
        {"one column", {33, 2, 33, 18}},
        {"one cell", {50, 7, 50, 7}},
        {"on the block seam", {31, 7, 34, 10}},
    };
    for (const LongWave parent_nl : {LongWave::linear, LongWave::nonlinear}) {
        for (const ht::BlockOrder order : devcase::kOrders) {
            SCOPED_TRACE("parent nl " + std::to_string(surge::to_int(parent_nl)) + " order " +
                         std::to_string(static_cast<int>(order)));
            std::mt19937 rng(17);
            std::uniform_real_distribution<float> u(-3.0f, 3.0f);
            std::bernoulli_distribution land(0.3);
            RegionState parent = devcase::region(70, 20, parent_nl, 10.0f);
            for (int k = 1; k <= parent.cnum; ++k) {
                parent.z[1][k] = u(rng);
                parent.lm[k] = land(rng) ? 1.0f : 0.0f;
            }
            std::vector<RegionState> regions{parent};
            for (const Window& w : windows) {
                RegionState child = devcase::region(3, 3, LongWave::linear, 10.0f, 30.0f);
                child.base = 1;
                child.jtctrl = w.e;
                regions.push_back(child);
            }
            devcase::Case c;
            c.s().common.calctrl = 1;
            c.set_regions(regions);
            c.to_device();
            gpulayer::write_device(c.layer(), 1, DeviceArray::z, 1, gpulayer::cells(parent.z[1], parent.cnum));
            ht::set_block_order(order, 23);
            for (int r = 2; r <= c.s().ts.na; ++r) {
                const Window& w = windows[r - 2];
                SCOPED_TRACE(w.what);
                float got = -1.0f;
                c.layer().deRariruvEdgeAbsMaxZCart(r, 1, 9, got);
                const float want = surge::edge_absmaxz_cart(parent.z[1].data(), parent.lm.data(), parent.inum, w.e);
                EXPECT_EQ(got, want);
                // A land cell with the largest |level| of the window is passed over.
                EXPECT_GT(want, 0.0f);
            }
        }
    }
}

TEST_F(GpuControl, EdgeOnLandOrStillWaterGivesZero) {
    // A parent wholly on land, and one at rest: nothing starts the child.
    for (const float land : {1.0f, 0.0f}) {
        RegionState parent = devcase::region(12, 12, LongWave::nonlinear, 10.0f);
        RegionState child = devcase::region(9, 9, LongWave::nonlinear, 10.0f, 30.0f);
        devcase::nest(child, 1, parent, {4, 4, 6, 6});
        for (int k = 1; k <= parent.cnum; ++k) {
            parent.lm[k] = land;
            parent.z[1][k] = land == 1.0f ? 5.0f : 0.0f;
        }
        devcase::Case c;
        c.s().common.calctrl = 1;
        c.set_regions({parent, child});
        c.to_device();
        gpulayer::write_device(c.layer(), 1, DeviceArray::z, 1, gpulayer::cells(parent.z[1], parent.cnum));
        float got = -1.0f;
        c.layer().deRariruvEdgeAbsMaxZCart(2, 1, child.cnum, got);
        EXPECT_EQ(got, 0.0f) << "land " << land;
    }
}

TEST_F(GpuControl, ReductionEqualsThePlainMaximumForManySizes) {
    // Ten edge buffers at a time, one entry per border cell of windows of
    // one or two rows (span + 1 or 2 span + 2 entries), filled with random magnitudes whose
    // largest sits first, last, in the middle or in a partial last warp;
    // reduced by blocks of one, two and eight warps.
    const std::vector<int> spans = {0, 1, 2, 3, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 100, 127, 128, 129, 250, 1000};
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> u(0.0f, 100.0f);
    for (size_t first = 0; first < spans.size(); first += 10) {
        std::vector<int> inum(10, 1), jnum(10, 1), jtctrl(40, 0);
        for (int r = 0; r < 10; ++r) {
            const int span = spans[std::min(first + static_cast<size_t>(r), spans.size() - 1)];
            jtctrl[4 * r] = 2, jtctrl[4 * r + 1] = 2, jtctrl[4 * r + 2] = 2 + span, jtctrl[4 * r + 3] = 2 + r % 2;
        }
        ht::reset();
        surge::DeviceLayer layer(std::cerr);
        int status = 0;
        layer.deRariruvInit(0, false, status);
        ASSERT_EQ(status, 0);
        layer.deRariruvInitCalcCtrl(10, inum.data(), jnum.data(), 1, jtctrl.data(), status);
        for (int r = 1; r <= 10; ++r) {
            size_t bytes = 0;
            layer.deRariruvArray(r, DeviceArray::edge_abszmax, 0, bytes);
            const size_t n = bytes / sizeof(float);
            for (const int where : {0, 1, 2, 3}) {
                std::vector<float> values(n);
                for (float& v : values) v = u(rng);
                if (n > 0) {
                    const size_t at = where == 0 ? 0 : where == 1 ? n - 1 : where == 2 ? n / 2 : n - 1 - (n % 32) / 2;
                    values[at] = 150.0f + static_cast<float>(where);
                }
                const float want = n == 0 ? 0.0f : *std::max_element(values.begin(), values.end());
                // Wider blocks, which run slowly on the host runtime, once per buffer.
                const std::vector<int> widths = where == 3 ? std::vector<int>{32, 64, 256} : std::vector<int>{32};
                for (const int threads : widths) {
                    if (n > 0) gpulayer::write_device(layer, r, DeviceArray::edge_abszmax, 0, values);
                    float got = -1.0f;
                    layer.deRariruvReduceEdge(r, threads, got);
                    EXPECT_EQ(got, want) << "entries " << n << " threads " << threads << " where " << where;
                }
            }
        }
    }
}

TEST_F(GpuControl, WaitingChildrenStartAsInTheCpuBuild) {
    // Region 1 (12 x 12) holds region 2 over its cells (4..6, 4..6); region 2
    // holds region 3 over its cells (4..6, 4..6). A level `edge` on one sea
    // cell of region 1 on region 2's control edge, and `inner` on region 2's
    // edge of region 3, against the threshold 0.1 m.
    struct Case {
        const char* what;
        std::array<CalcState, 3> calc;
        float edge, inner;
        std::array<CalcState, 3> want;
    } cases[] = {
        {"a wave of exactly the threshold does not start the child",
         {kCalc, kNotYet, kNotYet},
         0.1f,
         0.0f,
         {kCalc, kNotYet, kNotYet}},
        {"a larger wave starts it at the next step", {kCalc, kNotYet, kNotYet}, 0.1001f, 0.0f, {kCalc, kNext, kNotYet}},
        {"a negative wave counts by its magnitude", {kCalc, kNotYet, kNotYet}, -0.5f, 0.0f, {kCalc, kNext, kNotYet}},
        {"a child started in the pass is a parent for the next",
         {kCalc, kNotYet, kNotYet},
         0.5f,
         0.3f,
         {kCalc, kNext, kNext}},
        {"a child of a parent that does not calculate is not examined",
         {kNotYet, kNotYet, kNotYet},
         0.5f,
         0.5f,
         {kNotYet, kNotYet, kNotYet}},
        {"a calculating child starts its waiting ancestors",
         {kNotYet, kNotYet, kCalc},
         0.0f,
         0.0f,
         {kNext, kNext, kCalc}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RegionState r1 = devcase::region(12, 12, LongWave::nonlinear, 10.0f);
        RegionState r2 = devcase::region(9, 9, LongWave::nonlinear, 10.0f, 30.0f);
        RegionState r3 = devcase::region(9, 9, LongWave::nonlinear, 10.0f, 10.0f);
        devcase::nest(r2, 1, r1, {4, 4, 6, 6});
        devcase::nest(r3, 2, r2, {4, 4, 6, 6});
        // Sea cells on the edges, a larger level on a land cell beside them.
        r1.z[1][(3 - 1) * 12 + 5] = k.edge;  // (5, 3): region 2's south edge
        r1.z[1][(7 - 1) * 12 + 3] = 9.0f;    // (3, 7): its north-west corner, on land
        r1.lm[(7 - 1) * 12 + 3] = 1.0f;
        r2.z[1][(7 - 1) * 9 + 6] = k.inner;  // (6, 7): region 3's north edge
        r1.calc = k.calc[0], r2.calc = k.calc[1], r3.calc = k.calc[2];
        devcase::Case c;
        c.s().common.calctrl = 1;
        c.s().common.ctrlzth = 0.1f;
        c.set_regions({r1, r2, r3});
        surge::Solver cpu(c.out);
        cpu.common = c.s().common;
        cpu.ts = c.s().ts;
        c.to_device();
        for (int r = 1; r <= 3; ++r)
            gpulayer::write_device(c.layer(), r, DeviceArray::z, 1,
                                   gpulayer::cells(c.region(r).z[1], c.region(r).cnum));
        surge::gpu_update_cal_flag(c.g, 7);
        surge::update_cal_flag(cpu, 7);
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(c.region(r).calc, k.want[static_cast<size_t>(r - 1)]) << r;
            EXPECT_EQ(cpu.ts.region(r).calc, k.want[static_cast<size_t>(r - 1)]) << r;
        }
    }
}
