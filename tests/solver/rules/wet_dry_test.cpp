// The wet/dry rules at their thresholds.
#include "rules/wet_dry.h"

#include <gtest/gtest.h>

using namespace surge;

TEST(WetDry, ThresholdsAreExact) {
    float v = 1.0f;
    check_hz(2.5f, 2.5f, v);
    EXPECT_EQ(v, 0.0f);  // a depth equal to the threshold is dry
    v = 1.0f;
    check_hz(2.5f, 2.5000002f, v);
    EXPECT_EQ(v, 1.0f);

    float a = 1e-5f, b = 9.9e-6f, c = -9.9e-6f;
    round_zero(1e-5f, a);
    round_zero(1e-5f, b);
    round_zero(1e-5f, c);
    EXPECT_EQ(a, 1e-5f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0.0f);

    float z = 2.0f, dz = -1.0f;
    set_dz(1e-5f, -3.0f, z, dz);
    EXPECT_EQ(dz, 0.0f);
    EXPECT_EQ(z, 3.0f);
    z = 3.5f;
    set_dz(1e-5f, -3.0f, z, dz);
    EXPECT_EQ(dz, 0.5f);
    EXPECT_EQ(z, 3.5f);
}
