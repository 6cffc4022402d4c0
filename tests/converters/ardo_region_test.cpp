/*
 * Checks decode_wall on wall codes. The hundred-thousands digit gives the kind, and the rest, in
 * hundredths, gives the height, which keeps the code's sign. Codes of 400000 and beyond, NaN and
 * infinities give kind -1.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ArdoRegion.h"

namespace {

TEST(DecodeWall, KindsAndSignedHeights) {
    struct Case {
        float v;
        int kind;
        float height;
    } cases[] = {
        {0.0f, 0, 0.0f},        {150.0f, 0, 1.5f},      {-99999.0f, 0, -999.99f}, {100150.0f, 1, 1.5f},
        {200150.0f, 2, 1.5f},   {300150.0f, 3, 1.5f},   {-100150.0f, 1, -1.5f},   {-200150.0f, 2, -1.5f},
        {-300150.0f, 3, -1.5f}, {300149.6f, 3, 1.5f},   {300150.4f, 3, 1.5f},     {-300149.6f, 3, -1.5f},
        {400000.0f, -1, 0.0f},  {-400000.0f, -1, 0.0f}, {399999.6f, -1, 0.0f},    {399999.4f, 3, 999.99f},
        {1.0e20f, -1, 0.0f},
    };
    // Fractions round to a whole code first: 399999.4 gives kind 3 and height 999.99, while
    // 399999.6 rounds to 400000 and is refused.
    for (const Case& c : cases) {
        const agencyimport::WallCode w = agencyimport::decode_wall(c.v);
        EXPECT_EQ(w.kind, c.kind) << c.v;
        if (c.kind >= 0) {
            EXPECT_FLOAT_EQ(w.height, c.height) << c.v;
        }
    }
    EXPECT_EQ(agencyimport::decode_wall(std::numeric_limits<float>::quiet_NaN()).kind, -1);
    EXPECT_EQ(agencyimport::decode_wall(-std::numeric_limits<float>::infinity()).kind, -1);
}

}  // namespace
