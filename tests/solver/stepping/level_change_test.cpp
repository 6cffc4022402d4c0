// The monitor's extremes of a region large enough to be scanned in bands on
// several threads: the first cell in scan order (rows outer) holding the
// largest or smallest value, sea cells only where a land map is given,
// NaN never taken, and the start values kept when no cell passes them; the
// value of the largest magnitude, land cells included.
#include "stepping/level_change.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace surge;

namespace {

constexpr int kI = 100, kJ = 90;  // 9000 cells
const CellWindow kWindow{2, kI, kI, 3, kJ, kJ};

int at(int i, int j) { return (j - 1) * kI + i; }

struct Cell {
    int i, j;
    float v;
};

struct Case {
    const char* what;
    float background;
    std::vector<Cell> cells;
    std::vector<Cell> land;  // cells under the land map
    Extreme max, min;
    Extreme peak;  // of the largest magnitude, sea or land
};

}  // namespace

TEST(MonitorExtremes, FirstCellInScanOrderAtAnyThreadCount) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"ties: the earliest row wins, then the earliest column",
         0.0f,
         {{70, 80, 5.0f}, {10, 85, 5.0f}, {60, 40, 5.0f}, {3, 40, 5.0f}, {99, 89, -2.0f}, {50, 4, -2.0f}},
         {},
         {5.0f, 3, 40},
         {-2.0f, 50, 4},
         {5.0f, 3, 40}},
        {"cells outside the window (column 1, rows 1 and 2) are not scanned",
         1.0f,
         {{1, 50, 9.0f}, {40, 2, 9.0f}, {30, 1, -9.0f}, {77, 66, 4.0f}, {2, 90, 0.5f}},
         {},
         {4.0f, 77, 66},
         {0.5f, 2, 90},
         {4.0f, 77, 66}},
        {"the largest cell is land: the largest sea cell is taken",
         0.0f,
         {{20, 30, 8.0f}, {21, 70, 7.0f}, {5, 10, -1.0f}},
         {{20, 30, 0.0f}, {5, 10, 0.0f}},
         {7.0f, 21, 70},
         {0.0f, 2, 3},
         {8.0f, 20, 30}},
        {"NaN cells are passed over",
         nan,
         {{44, 55, 3.0f}, {45, 56, -3.0f}},
         {},
         {3.0f, 44, 55},
         {-3.0f, 45, 56},
         {3.0f, 44, 55}},
        {"no cell beyond the start values", -1.0e5f, {}, {}, {-9999.0f, 0, 0}, {-1.0e5f, 2, 3}, {-1.0e5f, 2, 3}},
    };
    const int saved = omp_get_max_threads();
    for (const Case& c : cases) {
        std::vector<float> v(kI * kJ + 1, c.background), lm;
        for (const Cell& x : c.cells) v[at(x.i, x.j)] = x.v;
        if (!c.land.empty()) {
            lm.assign(v.size(), 0.0f);
            for (const Cell& x : c.land) lm[at(x.i, x.j)] = 1.0f;
        }
        for (int threads : {1, 3, std::max(2, omp_get_num_procs())}) {
            omp_set_num_threads(threads);
            const ExtremePair e = region_extremes(kWindow, v.data(), lm.empty() ? nullptr : lm.data());
            EXPECT_EQ(e.max.value, c.max.value) << c.what << ", " << threads << " threads";
            EXPECT_EQ(e.max.i, c.max.i) << c.what << ", " << threads << " threads";
            EXPECT_EQ(e.max.j, c.max.j) << c.what << ", " << threads << " threads";
            EXPECT_EQ(e.min.value, c.min.value) << c.what << ", " << threads << " threads";
            EXPECT_EQ(e.min.i, c.min.i) << c.what << ", " << threads << " threads";
            EXPECT_EQ(e.min.j, c.min.j) << c.what << ", " << threads << " threads";
            const Extreme peak = e.peak();
            EXPECT_EQ(peak.value, c.peak.value) << c.what << ", " << threads << " threads";
            EXPECT_EQ(peak.i, c.peak.i) << c.what << ", " << threads << " threads";
            EXPECT_EQ(peak.j, c.peak.j) << c.what << ", " << threads << " threads";
        }
    }
    omp_set_num_threads(saved);
}
