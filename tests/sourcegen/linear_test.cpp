#include "Linear.h"

#include <gtest/gtest.h>

namespace {

using sourcegen::InstantVal2d;
using sourcegen::Linear;

constexpr int kNx = 50, kNy = 4;

std::vector<InstantVal2d> add_wave(int type, double height, double width, float start = 0.0f, bool* ok = nullptr) {
    const Linear wave(sourcegen::PARAM_LINEAR{type, height, width});
    std::vector<InstantVal2d> windows(2, InstantVal2d(kNx * kNy, start));
    testing::internal::CaptureStderr();
    const bool done = wave.LinearIWH2D(kNx, kNy, 500.0, 900.0, 100.0f, {}, windows);
    testing::internal::GetCapturedStderr();
    if (ok) *ok = done;
    return windows;
}

float column(const InstantVal2d& w, int i, int j = 0) { return w[static_cast<std::size_t>(i * kNy + j)]; }

TEST(Linear, RectangularBandOfElevenColumns) {
    // The line lies 1000 m west of the last column (x 4900 from the first): columns 34 to 44.
    const auto w = add_wave(0, 2.0, 1000.0);
    for (int i = 0; i < kNx; ++i)
        for (int j = 0; j < kNy; ++j) EXPECT_EQ(column(w[0], i, j), (i >= 34 && i <= 44) ? 2.0f : 0.0f) << i;
    for (float v : w[1]) EXPECT_EQ(v, 0.0f);  // only the first window
}

TEST(Linear, SineBandProfile) {
    const auto w = add_wave(1, 2.0, 1000.0);
    EXPECT_FLOAT_EQ(column(w[0], 39), 2.0f);
    // 2 * (1 + cos(2 pi 200 / 1000)) / 2 = 1 + cos(72 degrees).
    EXPECT_NEAR(column(w[0], 37), 1.309017f, 1e-6f);
    EXPECT_NEAR(column(w[0], 41), 1.309017f, 1e-6f);
    EXPECT_NEAR(column(w[0], 34), 0.0f, 1e-6f);
    EXPECT_NEAR(column(w[0], 44), 0.0f, 1e-6f);
    EXPECT_EQ(column(w[0], 33), 0.0f);
    EXPECT_EQ(column(w[0], 45), 0.0f);
}

TEST(Linear, WideBandOtherTypesAndExistingValues) {
    // A band wider than the region: its line lies 2600 m west of the region
    // (x 500 to 5400), and only cells within 4000 m of it rise: x <= 1400.
    const auto wide = add_wave(0, 1.0, 8000.0);
    for (int i = 0; i < kNx; ++i) EXPECT_EQ(column(wide[0], i), i <= 9 ? 1.0f : 0.0f) << i;
    const auto other = add_wave(2, 1.0, 1000.0);
    for (float v : other[0]) EXPECT_EQ(v, 0.0f);
    const auto on_top = add_wave(0, 2.0, 1000.0, 0.5f);
    EXPECT_EQ(column(on_top[0], 39), 2.5f);
    EXPECT_EQ(column(on_top[0], 10), 0.5f);
}

TEST(Linear, BandWithoutWidthIsRefused) {
    for (double width : {0.0, -100.0}) {
        bool ok = true;
        const auto w = add_wave(0, 1.0, width, 0.0f, &ok);
        EXPECT_FALSE(ok) << width;
        for (float v : w[0]) EXPECT_EQ(v, 0.0f);
    }
}

}  // namespace
