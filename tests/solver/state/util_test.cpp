// Error reporters, wet/dry helpers, timers and geometry helpers.
#include "state/util.h"

#include <gtest/gtest.h>

#include <sstream>

#include "console/console.h"
#include "console/error.h"

using namespace surge;

namespace {

// Runs a reporter and returns what it wrote and whether it ended the run.
template <class Fn>
std::pair<std::string, int> report(Fn fn) {
    std::ostringstream out;
    // The status stays -1 when fn returns normally and is replaced by the SolverExit status when
    // it stops the run, so a case can tell a silent pass from a stop.
    int status = -1;
    try {
        fn(out);
    } catch (const SolverExit& e) {
        status = e.status;
    }
    return {out.str(), status};
}

}  // namespace

// Each limit check passes when the count equals the limit and stops with code 100 one above it.
// Labels print with surrounding spaces trimmed, as the "Land Map   " and hm cases show. A zero
// allocation status is silent and a nonzero one stops with code 102.
TEST(ErrorReporters, MessagesCodesAndStatus) {
    struct Case {
        std::pair<std::string, int> got;
        std::string want;
        int status;
    } cases[] = {
        {report([](std::ostream& o) { check_over_numbers(o, "Dump 1D Best Station Grid", 9999, 9999); }), "", -1},
        {report([](std::ostream& o) { check_over_numbers(o, "Dump 1D Best Station Grid", 10000, 9999); }),
         " Dump 1D Best Station Grid Number is Over! (10000 / 9999)\n Error Code: 100\n", 1},
        {report([](std::ostream& o) { check_fname_size(o, "Land Map   ", 257, 256); }),
         " Land Map File Name is Over! (257 / 256)\n Error Code: 100\n", 1},
        {report([](std::ostream& o) { check_fname_size(o, "Land Map", 256, 256); }), "", -1},
        {report([](std::ostream& o) { check_allocation(o, 0, "regions"); }), "", -1},
        {report([](std::ostream& o) { check_allocation(o, 12, "  tsunami::alloc_tsunami_array::hm "); }),
         " Memory Allocation Error!\n  (tsunami::alloc_tsunami_array::hm)\n Error Code: 102\n", 1},
        {report([](std::ostream& o) { er_stop(o, 104); }), " Error Code: 104\n", 1},
        {report([](std::ostream& o) { check_eq_int(o, "Region No", 2, 1); }),
         " Region No is Incorrect! (2 /= 1)\n Error Code: 100\n", 1},
        {report([](std::ostream& o) { gpu_er_stop(o, "cudaMalloc", 102); }),
         " GPU Error!\n  (cudaMalloc)\n Error Code: 102\n", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.first, c.want);
        EXPECT_EQ(c.got.second, c.status);
    }
}

TEST(ErrorReporters, InputFileReport) {
    // The 'L' kind names the trimmed file and line, asks to check the given description, and stops
    // with code 101.
    auto bad = report([](std::ostream& o) { io_err(o, " st.txt ", "parameter_read", 3, "station line", 'L'); });
    EXPECT_EQ(bad.first,
              " Failed.\n Abnormal action at parameter_read Method.\n Abnormal action : \"st.txt\" at line 3.\n"
              "   Error Detail  : Please check a station line.\n Error Code: 101\n");
    // The 'E' kind reports an illegal end of the file at the given line.
    auto end = report([](std::ostream& o) { io_err(o, "c.txt", "parameter_read", 7, "", 'E'); });
    EXPECT_NE(end.first.find("   Error Detail   : Illegal end of \"c.txt\" at line 7.\n"), std::string::npos);
    // The 'O' kind reports the file that could not be opened.
    auto open = report([](std::ostream& o) { io_err(o, "no.txt", "parameter_read", 0, "", 'O'); });
    EXPECT_NE(
        open.first.find("   Error Detail  : Failed to open.\n   - Please confirm the existence of the \"no.txt\".\n"),
        std::string::npos);
    // Only the prefix is checked because the directory printed depends on where the tests run.
    EXPECT_NE(open.first.find("   - Work directory is \""), std::string::npos);
    EXPECT_EQ(open.second, 1);
}

TEST(WetDry, ThresholdsAreExact) {
    float v = 1.0f;
    check_hz(2.5f, 2.5f, v);
    EXPECT_EQ(v, 0.0f);  // a depth equal to the threshold is dry
    v = 1.0f;
    // 2.5000002 is the next float above 2.5, so any depth above the threshold keeps v.
    check_hz(2.5f, 2.5000002f, v);
    EXPECT_EQ(v, 1.0f);

    // Only magnitudes strictly below the threshold become 0: exactly 1e-5 is kept, while 9.9e-6
    // and -9.9e-6 are zeroed.
    float a = 1e-5f, b = 9.9e-6f, c = -9.9e-6f;
    round_zero(1e-5f, a);
    round_zero(1e-5f, b);
    round_zero(1e-5f, c);
    EXPECT_EQ(a, 1e-5f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0.0f);

    // With -3 as the still-water depth, level 2 gives 2 + -3 = -1, so the cell dries: dz becomes 0
    // and z becomes 3. Level 3.5 gives dz 0.5 and z is left unchanged.
    float z = 2.0f, dz = -1.0f;
    set_dz(1e-5f, -3.0f, z, dz);
    EXPECT_EQ(dz, 0.0f);
    EXPECT_EQ(z, 3.0f);
    z = 3.5f;
    set_dz(1e-5f, -3.0f, z, dz);
    EXPECT_EQ(dz, 0.5f);
    EXPECT_EQ(z, 3.5f);
}

TEST(Util, CellNumbersAndTimers) {
    int i, j;
    // Rows are 5 cells wide, so cell k lies at j = (k - 1) / 5 + 1 and i = k - 5 (j - 1); for
    // example, 8 gives (3, 2). Cell 0 gives (0, 0).
    const int want[][3] = {{5, 5, 1}, {6, 1, 2}, {8, 3, 2}, {0, 0, 0}};
    for (const auto& w : want) {
        get_ij(w[0], 5, 1, i, j);
        EXPECT_EQ(i, w[1]);
        EXPECT_EQ(j, w[2]);
    }
    // One wrap of the counter: 10 ticks before the largest count, 5 after it.
    EXPECT_FLOAT_EQ(elapsed_seconds(INT32_MAX - 10, 5, 1000, INT32_MAX), 0.015f);
    // With no wrap, 1500 - 1000 = 500 ticks at 1000 ticks per second is 0.5 s.
    EXPECT_FLOAT_EQ(elapsed_seconds(1000, 1500, 1000, INT32_MAX), 0.5f);
    std::ostringstream o;
    // Leading and trailing spaces of the line are dropped, while the padding inside fmt_f's
    // 12-wide field is kept.
    output_line(o, std::string("    CALC. TIME=") + fmt_f(0.5f, 12, 4) + "SEC  ");
    EXPECT_EQ(o.str(), "CALC. TIME=      0.5000SEC\n");
}

TEST(Util, Geometry) {
    float dx, dy, slope;
    // Equal x values give dx 1e-5 instead of 0, so the slope stays finite at 2 / 1e-5; a negative
    // dy gives a large negative slope.
    line_slope(1.0f, 0.0f, 1.0f, 2.0f, dx, dy, slope);
    EXPECT_EQ(dx, 1e-5f);
    EXPECT_EQ(dy, 2.0f);
    EXPECT_FLOAT_EQ(slope, 2.0f / 1e-5f);
    line_slope(1.0f, 0.0f, 1.0f, -2.0f, dx, dy, slope);
    EXPECT_LT(slope, -1e5f);

    std::ostringstream o;
    float w1, w2, w3, w4;
    // On the unit square at (0.25, 0.5), the weights are 0.75 * 0.5, 0.25 * 0.5, 0.25 * 0.5 and
    // 0.75 * 0.5, in corner order.
    bilinear_coef(o, 0.25f, 0.5f, 0, 0, 1, 0, 1, 1, 0, 1, w1, w2, w3, w4);
    EXPECT_NEAR(w1, 0.375f, 1e-5f);
    EXPECT_NEAR(w2, 0.125f, 1e-5f);
    EXPECT_NEAR(w3, 0.125f, 1e-5f);
    EXPECT_NEAR(w4, 0.375f, 1e-5f);
    EXPECT_NEAR(w1 + w2 + w3 + w4, 1.0f, 1e-6f);
    EXPECT_EQ(o.str(), "");

    float d, dinv;
    // For a 3-4-5 triangle, the distance is 5 and its inverse is 0.2.
    dist_inverse(0, 0, 3, 4, d, dinv);
    EXPECT_EQ(d, 5.0f);
    EXPECT_FLOAT_EQ(dinv, 0.2f);
}

TEST(Util, CheckedAllocationReplacesAndReports) {
    std::ostringstream o;
    std::vector<float> v(3, 9.0f);
    alloc_checked(o, v, 5, "x", 0.0f);
    EXPECT_EQ(v, std::vector<float>(5, 0.0f));
    EXPECT_EQ(o.str(), "");
    // 2^62 doubles need 2^65 bytes, more than a 64-bit address space, so the request is refused
    // and the label is reported.
    auto r = report([](std::ostream& out) {
        std::vector<double> huge;
        alloc_checked(out, huge, (1LL << 62), "ratio");
    });
    EXPECT_EQ(r.first, " Memory Allocation Error!\n  (ratio)\n Error Code: 102\n");
    EXPECT_EQ(r.second, 1);
}
