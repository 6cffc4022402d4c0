/*
 * Tests how Fault reads sub-fault text, how Fault and DynamicParam turn timing pairs into time
 * windows, and how Deform2D fills per-window deformation grids, checking them against fixed text,
 * hand-worked numbers and direct DC3D calls. read_fault and deform run the code under test inside
 * captured, so each check can look at the returned flag, the printed output and the error text
 * together. deform always calls SetDynamicParam first, because that call decides how many grids
 * Deform2D needs. Every grid keeps cell (i, j) at index i * ny + j. The latitude-longitude tests
 * also need an external cs2cs program to project reference points into UTM zone 54.
 */
#include "Fault.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "DC3D.h"
#include "sg_test_util.h"
#include "test_support.h"

namespace {

using sourcegen::DYNAMIC_PARAM;
using sourcegen::DynamicParam;
using sourcegen::Fault;
using sourcegen::FAULT_PARAM;
using sourcegen::InstantVal2d;
using testsupport::TempDir;

using sgtest::captured;
using sgtest::Outcome;

// ---------------------------------------------------------------- reading

Outcome read_fault(const TempDir& dir, const std::string& text, Fault& f) {
    // Every call writes to the same fault.txt, so one TempDir can serve a whole table of cases,
    // each one overwriting the last.
    testsupport::write_file(dir / "fault.txt", text);
    // Assigning a freshly built Fault throws away what an earlier read left behind, so any params
    // checked afterwards come from this read alone.
    f = Fault(sourcegen::PARAM_FAULT{0, (dir / "fault.txt").string()});
    // captured runs the lambda and reports its bool as ok, together with the text written to out
    // and err while it ran.
    return captured([&] { return f.ReadFile(); });
}

// The first ten columns are always read, but lagtime and duration are taken only when a line has
// thirteen or more tokens. Column 11 is a name, column 12 is the lag, column 13 is the duration,
// and anything after that is ignored.
TEST(FaultRead, TimingColumnsByTokenCount) {
    TempDir dir;
    struct Case {
        std::string line;
        double lag, duration;
    };
    // With exactly twelve tokens the lag column is still ignored. In the fifth case, a space
    // before the line end makes a thirteenth empty token, so the lag 12 is kept and the duration
    // comes out as 0.
    const Case cases[] = {
        {"1 2 3 4 5 6 7 8 9 10\n", 0, 0},
        {"1 2 3 4 5 6 7 8 9 10 name 12\n", 0, 0},
        {"1 2 3 4 5 6 7 8 9 10 name 12 13\n", 12, 13},
        {"1 2 3 4 5 6 7 8 9 10 name 12 13 14 15\n", 12, 13},
        {"1 2 3 4 5 6 7 8 9 10 name 12 \n", 12, 0},     // the line end is a 13th token
        {"1\t2 3 4 5 6 7 8 9 10 name 12\t13", 12, 13},  // tabs, no final line end
    };
    for (const Case& c : cases) {
        Fault f;
        ASSERT_TRUE(read_fault(dir, c.line, f).ok) << c.line;
        ASSERT_EQ(f.params.size(), 1u) << c.line;
        // The column order is not the field order: latitude-like org_y comes first, and depth2
        // comes before depth.
        const FAULT_PARAM& p = f.params[0];
        EXPECT_EQ(p.org_y, 1);
        EXPECT_EQ(p.org_x, 2);
        EXPECT_EQ(p.depth2, 3);
        EXPECT_EQ(p.depth, 4);
        EXPECT_EQ(p.strike, 5);
        EXPECT_EQ(p.dip, 6);
        EXPECT_EQ(p.rake, 7);
        EXPECT_EQ(p.length, 8);
        EXPECT_EQ(p.width, 9);
        EXPECT_EQ(p.slip, 10);
        EXPECT_EQ(p.lagtime, c.lag) << c.line;
        EXPECT_EQ(p.duration, c.duration) << c.line;
    }
}

// Lines starting with # are skipped. Only data lines are numbered and echoed. The echo prints the
// fourth column as depth and does not print the third column at all.
TEST(FaultRead, EchoAndComments) {
    TempDir dir;
    Fault f;
    const Outcome got = read_fault(dir, "# header\n35.5 139.25 1000 2000 10 20 90 30000 15000 2.5 A 5 60\n# tail\n", f);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.out, "\n>>>>>>>>>>>>>>>>>> Fault Input:" + (dir / "fault.txt").string() +
                           "\n----- Fault No.:1\norg_x   :139.250000\norg_y   :35.500000\ndepth   :2000\n"
                           "strike  :10\ndip     :20\nrake    :90\nlength  :30000.000000\nwidth   :15000.000000\n"
                           "slip    :2.5\nlagtime :5\nduration:60\n<<<<<<<<<<<<<<<<<< Completed Fault Input.\n");
    // An empty file and a file holding only comments both count as success, with no sub-faults and
    // no per-fault block in the echo.
    for (const std::string empty : {"", "# only comments\n#\n"}) {
        Fault g;
        const Outcome none = read_fault(dir, empty, g);
        EXPECT_TRUE(none.ok);
        EXPECT_TRUE(g.params.empty());
        EXPECT_EQ(none.out.find("----- Fault No.:"), std::string::npos);
    }
}

// The line is padded to well over a thousand characters, yet it still gives one sub-fault, and its
// last column is read as the duration.
TEST(FaultRead, LongLineIsOneSubFault) {
    TempDir dir;
    Fault f;
    const std::string pad(1500, ' ');
    ASSERT_TRUE(read_fault(dir, "1 2 3 4 5 6 7 8 9 10 name" + pad + "12 13\n", f).ok);
    ASSERT_EQ(f.params.size(), 1u);
    EXPECT_EQ(f.params[0].duration, 13);
}

TEST(FaultRead, Errors) {
    TempDir dir;
    // Every error block is opened and closed by this frame, and the body starts with the object
    // and method header.
    const std::string frame = "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n";
    const std::string head =
        frame + "ERROR:FAULT OBJECT METHOD\n  ERROR-DETAIL:Abnormal action at Reading File Method.\n";
    Fault f;
    // A blank line between records counts as a format error. The record above it has already been
    // stored and is kept.
    const Outcome blank = read_fault(dir, "1 2 3 4 5 6 7 8 9 10\n\n1 2 3 4 5 6 7 8 9 10\n", f);
    EXPECT_FALSE(blank.ok);
    EXPECT_EQ(blank.err, head + "  ERROR-DETAIL:You should check the Format of Fault File.\n" + frame);
    EXPECT_EQ(f.params.size(), 1u);  // the sub-fault above the bad line stays
    // Nine columns are one short of the ten-column minimum, so the read fails.
    EXPECT_FALSE(read_fault(dir, "1 2 3 4 5 6 7 8 9\n", f).ok);
    // A value that is not a finite number, named by its line and column.
    for (const auto& [text, where] :
         {std::pair{"1 2 3 4 5 6 7 8 9 nan\n", "line 1, column 10: not a finite number > nan"},
          std::pair{"# c\n1 2 3 4 5 6 7 8 9 1 N 0 inf\n", "line 2, column 13: not a finite number > inf"},
          std::pair{"1 2 3 4 5 6 7 8 9 1\n-1e999 2 3 4 5 6 7 8 9 1\n",
                    "line 2, column 1: not a finite number > -1e999"}}) {
        const Outcome bad = read_fault(dir, text, f);
        EXPECT_FALSE(bad.ok) << text;
        EXPECT_EQ(bad.err, head + "  ERROR-DETAIL:You should check the Format of Fault File.\n  ERROR-DETAIL:" +
                               (dir / "fault.txt").string() + ", " + where + "\n" + frame)
            << text;
    }

    // A path that does not exist fails when the file is opened. The message names the path and
    // ends with the system's reason.
    Fault missing(sourcegen::PARAM_FAULT{0, (dir / "none.txt").string()});
    const Outcome open = captured([&] { return missing.ReadFile(); });
    EXPECT_FALSE(open.ok);
    EXPECT_EQ(open.err, head +
                            "  ERROR-DETAIL:Can not open file.\n"
                            "  ERROR-DETAIL:Particular attention should be given to \"Fault File\".\n"
                            "  ERROR-DETAIL:Fault File > " +
                            (dir / "none.txt").string() + ": No such file or directory\n" + frame);

    // A value beyond single precision, in which the deformation is worked out.
    const Outcome big = read_fault(dir, "1 2 3 4 5 6 7 8 9 1\n1 2 3 4 5 6 7 8 9 -3.5e38 N 0 60\n", f);
    // Column 10 is the slip. -3.5e38 is finite as a double but lies outside float's range of about
    // ±3.4e38, so it is refused.
    EXPECT_FALSE(big.ok);
    EXPECT_EQ(big.err, head + "  ERROR-DETAIL:You should check the Format of Fault File.\n  ERROR-DETAIL:" +
                           (dir / "fault.txt").string() +
                           ", line 2, column 10: beyond the largest single-precision number > -3.5e38\n" + frame);
}

// ---------------------------------------------------------------- windows

FAULT_PARAM timed(double lag, double duration, double slip = 1.0) {
    // Only timing and slip are set; every other field keeps FAULT_PARAM's defaults.
    FAULT_PARAM p;
    p.lagtime = lag;
    p.duration = duration;
    p.slip = slip;
    return p;
}

// SetDynamicParam appends one window per distinct (lagtime, duration) pair, in the order each pair
// is first met. Neither slip nor the Fault it comes from matters: the zero-slip (10, 60) adds
// nothing, and b's (0, 0) is already present.
TEST(Windows, DistinctPairsInOrderOfFirstOccurrence) {
    Fault a, b;
    a.params = {timed(10, 60), timed(10, 61), timed(10, 60, 0.0), timed(0, 0)};
    b.params = {timed(0, 0), timed(5, 5)};
    std::vector<DYNAMIC_PARAM> list;
    // The list is not cleared between calls, so b's new pair (5, 5) lands at position 3, after a's
    // three windows.
    a.SetDynamicParam(list);
    b.SetDynamicParam(list);
    ASSERT_EQ(list.size(), 4u);
    const double expect[4][2] = {{10, 60}, {10, 61}, {0, 0}, {5, 5}};
    for (std::size_t w = 0; w < 4; ++w) {
        // order equals the position in the list, validTime holds the lag and riseTime holds the
        // duration.
        EXPECT_EQ(list[w].order, static_cast<int>(w));
        EXPECT_EQ(list[w].validTime, expect[w][0]);
        EXPECT_EQ(list[w].riseTime, expect[w][1]);
    }
}

// Weight is 1 only when the window's validTime and riseTime equal the sub-fault's pair exactly,
// and 0 otherwise, even when the time spans overlap. For example (10, 60) against window (10, 61)
// gives 0, while (5, 0) against (5, 0) gives 1.
TEST(Windows, EachSubFaultGoesWholeToItsOwnWindow) {
    struct Case {
        double t, dt, ws, len;
        float weight;
    };
    const Case cases[] = {
        {10, 60, 10, 60, 1}, {10, 60, 40, 60, 0}, {10, 60, 70, 10, 0}, {10, 60, 0, 10, 0},
        {0, 60, 30, 60, 0},  {30, 60, 0, 60, 0},  {5, 0, 0, 10, 0},    {5, 0, 5, 0, 1},
        {0, 0, 0, 0, 1},     {10, 60, 0, 0, 0},   {10, 60, 10, 61, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DynamicParam::Weight(c.t, c.dt, {0, c.ws, c.len, false}), c.weight)
            << c.t << " " << c.dt << " " << c.ws << " " << c.len;
    // Over a list built from overlapping pairs every sub-fault's weights add up to exactly 1.
    Fault f;
    // (0, 60) and (30, 60) overlap in time, (30, 60) appears twice and (20, 0) has no duration.
    // Each one still matches exactly one window, so every sum is exactly 1.
    f.params = {timed(0, 60), timed(30, 60), timed(0, 0), timed(30, 60), timed(20, 0)};
    DynamicParam d;
    f.SetDynamicParam(d.params);
    for (const FAULT_PARAM& p : f.params) {
        float sum = 0.0f;
        for (const DYNAMIC_PARAM& w : d.params) sum += DynamicParam::Weight(p.lagtime, p.duration, w);
        EXPECT_EQ(sum, 1.0f) << p.lagtime << " " << p.duration;
    }
}

// CalcDynamicAct(nx, ny, lag, duration, field, grids) adds the field into the grid whose window
// matches the pair. Starting every grid at 1 shows the field is added rather than copied: window 1
// becomes field + 1, and window 0 is left alone.
TEST(Windows, FieldIsAddedToItsWindowOnly) {
    DynamicParam d;
    d.params = {{0, 0, 60, false}, {1, 30, 60, false}};
    std::vector<InstantVal2d> grids(2, InstantVal2d(4, 1.0f));
    const std::vector<float> field = {1, 2, 3, 4};
    EXPECT_TRUE(d.CalcDynamicAct(2, 2, 30, 60, field, grids));
    EXPECT_EQ(grids[0], (InstantVal2d{1, 1, 1, 1}));
    EXPECT_EQ(grids[1], (InstantVal2d{2, 3, 4, 5}));
    // A pair that no window holds is refused, not dropped in silence.
    EXPECT_FALSE(d.CalcDynamicAct(2, 2, 10, 60, field, grids));
}

// ---------------------------------------------------------------- deformation

struct Grid {
    // nx and ny count the cells, and (x0, y0) is cell (0, 0). cell is the spacing, in metres for
    // Cartesian grids and in degrees in the latitude-longitude tests.
    int nx, ny;
    double x0, y0;
    float cell;
    std::size_t cells() const { return static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny); }
    // The index times the spacing is rounded to float before the double origin is added. Every
    // reference point in the direct-call tests comes from these helpers, so all the reference
    // values share this rounding.
    double x(int i) const { return x0 + static_cast<double>(static_cast<float>(i) * cell); }
    double y(int j) const { return y0 + static_cast<double>(static_cast<float>(j) * cell); }
};

// depth2, lagtime and duration keep their defaults, so every sub-fault built here falls in one
// shared window, as the single-window checks below expect.
FAULT_PARAM sub_fault(double x, double y, double depth, double strike, double dip, double rake, double L, double W,
                      double slip) {
    FAULT_PARAM p;
    p.org_x = x;
    p.org_y = y;
    p.depth = depth;
    p.strike = strike;
    p.dip = dip;
    p.rake = rake;
    p.length = L;
    p.width = W;
    p.slip = slip;
    return p;
}

// Holds what one Deform2D run left behind: one vertical grid per window, plus horizontal grids
// only when the horizontal term was asked for.
struct Deformed {
    bool ok;
    std::vector<InstantVal2d> windows;
    std::string out;
    std::string err;
    std::vector<InstantVal2d> hrz;  // with the horizontal term on
};

// With no topography given, every cell sits at -1000, deeper than the 50 m horizontal limit. mu =
// lambda = 1 gives alpha = (lambda + mu) / (lambda + 2 mu) = 2/3, the same value direct passes to
// DC3D.
Deformed deform(const Fault& f, const Grid& g, double tolerance, std::vector<float> topo = {}, int horizontal = 0,
                int regionType = 0) {
    if (topo.empty()) topo.assign(g.cells(), -1000.0f);
    DynamicParam d;
    f.SetDynamicParam(d.params);
    // One zeroed grid per window. hrz stays empty unless horizontal is exactly 1, which the
    // refused-requests case with horizontal 2 relies on.
    std::vector<InstantVal2d> vrt(d.params.size(), InstantVal2d(g.cells(), 0.0f));
    std::vector<InstantVal2d> hrz(horizontal == 1 ? d.params.size() : 0, InstantVal2d(g.cells(), 0.0f));
    // The projection writes to std::cout, so its messages, such as the UTM line checked in the
    // latitude-longitude test, end up in the captured out.
    tools::MapProjection projection(std::cout);
    const Outcome o = captured([&] {
        return f.Deform2D(
            {.mu = 1.0f, .lambda = 1.0f, .hrzDepthLimit = 50.0f, .tolerance = tolerance, .horizontalFlag = horizontal},
            {regionType, g.nx, g.ny, g.x0, g.y0, g.cell}, topo, vrt, hrz, d, projection);
    });
    // The grids are returned even when the run failed, so RefusedRequests can check that nothing
    // was added.
    return {o.ok, vrt, o.out, o.err, hrz};
}

Fault fault_of(std::vector<FAULT_PARAM> params) {
    Fault f;
    f.params = std::move(params);
    return f;
}

std::size_t argmax(const std::vector<float>& v) {
    // Returns the index of the first largest element, which is end - begin for an empty vector.
    return static_cast<std::size_t>(std::max_element(v.begin(), v.end()) - v.begin());
}

// This is a thrust (rake 90, dip 30) with strike 0. The cell of largest uplift must lie east of
// the trace and within the plane's surface projection of 10000 cos 30° ≈ 8660 m, with y inside the
// 0 to 20 km span.
TEST(Deform, ThrustUpliftIsOnTheHangingWall) {
    // Trace from (0, 0) northward 20 km, dipping 30 degrees to the east.
    const Grid g{81, 61, -40000.0, -20000.0, 1000.0f};
    const Deformed d = deform(fault_of({sub_fault(0, 0, 1000, 0, 30, 90, 20000, 10000, 1.0)}), g, 0.0);
    ASSERT_TRUE(d.ok) << d.err;
    const std::vector<float>& uz = d.windows[0];
    const std::size_t k = argmax(uz);
    // Indices are stored as i * ny + j, so dividing by ny gives the column i and the remainder
    // gives the row j.
    const int i = static_cast<int>(k / static_cast<std::size_t>(g.ny)),
              j = static_cast<int>(k % static_cast<std::size_t>(g.ny));
    EXPECT_GT(uz[k], 0.1f);
    EXPECT_GT(g.x(i), 0.0);                                 // east of the trace
    EXPECT_LT(g.x(i), 10000.0 * std::cos(M_PI / 6) + 1.0);  // above the fault plane
    EXPECT_GT(g.y(j), 0.0);
    EXPECT_LT(g.y(j), 20000.0);
    // The footwall west of the trace subsides.
    const std::size_t west =
        static_cast<std::size_t>(35) * static_cast<std::size_t>(g.ny) + 30;  // x = -5 km, y = 10 km
    EXPECT_LT(uz[west], 0.0f);
}

// The same sub-fault with strike 90 must give the strike-0 field turned a quarter turn, to within
// 1e-5 of the largest uplift.
TEST(Deform, StrikeRotatesTheField) {
    // Cells on whole kilometres around the reference point: a quarter turn maps cells onto cells.
    const Grid g{41, 41, -20000.0, -20000.0, 1000.0f};
    const Deformed north = deform(fault_of({sub_fault(0, 0, 2000, 0, 45, 70, 12000, 8000, 1.0)}), g, 0.0);
    const Deformed east = deform(fault_of({sub_fault(0, 0, 2000, 90, 45, 70, 12000, 8000, 1.0)}), g, 0.0);
    ASSERT_TRUE(north.ok && east.ok);
    const float scale = *std::max_element(north.windows[0].begin(), north.windows[0].end());
    ASSERT_GT(scale, 0.0f);
    // Strike 90 at (x, y) is strike 0 at (-y, x).
    for (int i = 0; i < 41; ++i)
        for (int j = 0; j < 41; ++j) {
            const float e = east.windows[0][static_cast<std::size_t>(i * 41 + j)];
            // Cell (i, j) sits at x = -20000 + 1000 i, y = -20000 + 1000 j. The point (-y, x) is
            // then -20000 + 1000 (40 - j) across and x up, which is cell (40 - j, i).
            const float n = north.windows[0][static_cast<std::size_t>((40 - j) * 41 + i)];
            ASSERT_NEAR(e, n, 1e-5f * scale) << i << " " << j;
        }
}

// Flipping the sign of the slip must negate every cell bit for bit and zero the same cells. The 61
// × 61 grid at 5 km reaches ±150 km, far enough that the 1 cm cut-off leaves some cells at zero
// and others not.
TEST(Deform, NegativeSlipNegatesTheFieldWithTheSameCutOff) {
    const Grid g{61, 61, -150000.0, -150000.0, 5000.0f};
    const Deformed up = deform(fault_of({sub_fault(0, -10000, 2000, 0, 30, 90, 20000, 10000, 1.0)}), g, 0.01);
    const Deformed down = deform(fault_of({sub_fault(0, -10000, 2000, 0, 30, 90, 20000, 10000, -1.0)}), g, 0.01);
    ASSERT_TRUE(up.ok && down.ok);
    std::size_t zeros = 0;
    for (std::size_t k = 0; k < g.cells(); ++k) {
        // The comparison is exact, not within a tolerance, so the slip's sign must affect only the
        // sign of each value.
        ASSERT_EQ(down.windows[0][k], -up.windows[0][k]) << k;
        zeros += up.windows[0][k] == 0.0f;
    }
    EXPECT_GT(zeros, 0u);  // the cut-off is in force
    EXPECT_LT(zeros, g.cells());
    // Both print the same radii.
    EXPECT_EQ(up.out.substr(0, up.out.find("1/1")), down.out.substr(0, down.out.find("1/1")));
}

// For pure strike-slip on a vertical plane centred at y = 0, uplift changes sign across the trace
// (i mirrors to 40 - i) and across the fault's midpoint (j mirrors to 40 - j).
TEST(Deform, VerticalStrikeSlipGivesAntisymmetricQuadrants) {
    // A vertical fault along the y axis from y = -10 km to 10 km.
    const Grid g{41, 41, -20000.0, -20000.0, 1000.0f};
    const Deformed d = deform(fault_of({sub_fault(0, -10000, 1000, 0, 90, 0, 20000, 10000, 1.0)}), g, 0.0);
    ASSERT_TRUE(d.ok);
    const auto& uz = d.windows[0];
    auto at = [&](int i, int j) { return uz[static_cast<std::size_t>(i * 41 + j)]; };
    // Cell (25, 30) is at x = 5 km, y = 10 km, beside the fault's north end, where uplift is
    // large. That makes it a non-zero scale for the tolerance.
    const float scale = std::fabs(at(25, 30));
    ASSERT_GT(scale, 1e-3f);
    for (int i = 0; i < 41; ++i)
        for (int j = 0; j < 41; ++j) {
            ASSERT_NEAR(at(i, j), -at(40 - i, j), 1e-5f * scale) << i << " " << j;
            ASSERT_NEAR(at(i, j), -at(i, 40 - j), 1e-5f * scale) << i << " " << j;
        }
}

// Surface displacement of one sub-fault at (x, y) in metres, the reference
// point at (xf, yf), from Okada's routine called in the fault's own frame:
// X along the strike, Y to its left.
struct Displacement {
    double east, north, up;
};

// The offset from the reference point is rotated into the fault frame: for strike 0, X is north
// and Y = -east. The source arguments follow DC3D's order: depth, dip, an along-strike span 0 to
// L, a down-dip span -W to 0, and slip split by rake into cos ρ strike-slip and sin ρ dip-slip
// parts, with no opening. The result is rotated back to east and north.
Displacement direct(const FAULT_PARAM& p, double x, double y, double xf, double yf) {
    const double phi = p.strike * M_PI / 180.0, rho = p.rake * M_PI / 180.0;
    const float alpha = 2.0f / 3.0f, z = 0;
    const double ex = x - xf, nx_ = y - yf;
    const float X = static_cast<float>(ex * std::sin(phi) + nx_ * std::cos(phi));
    const float Y = static_cast<float>(-ex * std::cos(phi) + nx_ * std::sin(phi));
    const sourcegen::Displacement u =
        sourcegen::DC3D(alpha, {X, Y, z},
                        {static_cast<float>(p.depth), static_cast<float>(p.dip), z, static_cast<float>(p.length),
                         static_cast<float>(-p.width), z, static_cast<float>(p.slip * std::cos(rho)),
                         static_cast<float>(p.slip * std::sin(rho)), z});
    const float ux = u.UX, uy = u.UY, uz = u.UZ;
    return {ux * std::sin(phi) - uy * std::cos(phi), ux * std::cos(phi) + uy * std::sin(phi), uz};
}

// Returns the largest absolute value, or 0 for an empty vector. It serves as a scale for relative
// tolerances.
float largest(const std::vector<float>& v) {
    float m = 0.0f;
    for (float x : v) m = std::max(m, std::fabs(x));
    return m;
}

// The grid is placed in projected metres far from the origin. With no cut-off, every cell must
// match a direct DC3D call at that cell's position to within 1e-5 of the largest value.
TEST(Deform, GridEqualsDirectCallsAtCellCentres) {
    const Grid g{23, 17, 300000.0, 4100000.0, 2500.0f};
    const FAULT_PARAM p = sub_fault(320000.0, 4115000.0, 3000, 30, 45, 60, 15000, 9000, 1.5);
    const Deformed d = deform(fault_of({p}), g, 0.0);
    ASSERT_TRUE(d.ok);
    const float scale = largest(d.windows[0]);
    ASSERT_GT(scale, 0.05f);
    for (int i = 0; i < g.nx; ++i)
        for (int j = 0; j < g.ny; ++j) {
            const double uz = direct(p, g.x(i), g.y(j), p.org_x, p.org_y).up;
            ASSERT_NEAR(d.windows[0][static_cast<std::size_t>(i * g.ny + j)], uz, 1e-5f * scale) << i << " " << j;
        }
}

// The ±400 km grid reaches past each cut-off. For each tolerance no cell may move by more than the
// tolerance from the uncut result, and at least one nonzero cell must be cut to zero, so the test
// fails if the cut-off does nothing.
TEST(Deform, CutOffsKeepTheErrorWithinTheTolerance) {
    const Grid g{81, 81, -400000.0, -400000.0, 10000.0f};
    const Fault f = fault_of({sub_fault(0, -10000, 3000, 20, 25, 80, 20000, 10000, 2.0)});
    const Deformed full = deform(f, g, 0.0);
    for (double tolerance : {0.001, 0.01, 0.05}) {
        const Deformed cut = deform(f, g, tolerance);
        ASSERT_TRUE(cut.ok);
        std::size_t dropped = 0;
        for (std::size_t k = 0; k < g.cells(); ++k) {
            ASSERT_LE(std::fabs(cut.windows[0][k] - full.windows[0][k]), tolerance) << tolerance << " " << k;
            dropped += cut.windows[0][k] == 0.0f && full.windows[0][k] != 0.0f;
        }
        EXPECT_GT(dropped, 0u) << tolerance;
    }
}

TEST(Deform, RadiiFollowTheTolerance) {
    // Hand computation, alpha 2/3, two sub-faults, tolerance 1 mm, slip 2 m:
    // A = 2 (2 / 2 pi) / 0.001 = 636.62, G = 10.6066 (1 + 0.5 * 0.866 * 0.5) = 12.903,
    // R1 = (W^2 L^2 A G / 16)^(1/4) + sqrt(L^2 + W^2) / 2 = 42575.3 + 6403.1,
    // R0 = sqrt(L W A * 1.5 (1 + 0.5 * 0.5 * 0.866)) = 304851.
    const Grid g{3, 3, 0.0, 0.0, 1000.0f};
    const Fault f = fault_of({sub_fault(10000, 15000, 5000, 0, 30, 90, 10000, 8000, 2.0),
                              sub_fault(10000, 12000, 5000, 0, 30, 90, 10000, 8000, 0.0)});
    // The expected R1 is the sum of the two hand-worked terms, 42575.3 + 6403.1 = 48978.4 m. The
    // output holds two radius lines and then one progress line per sub-fault.
    const Deformed d = deform(f, g, 0.001);
    ASSERT_TRUE(d.ok);
    float r1 = 0, r0 = 0;
    // The format assumes the output opens with the DC3D radius line followed by the DC3D0 one.
    ASSERT_EQ(std::sscanf(d.out.c_str(), " DC3D  distance[m] : %f\n DC3D0 distance[m] : %f", &r1, &r0), 2) << d.out;
    EXPECT_NEAR(r1, 48978.4f, 1.0f);
    EXPECT_NEAR(r0, 304851.0f, 2.0f);
    // The zero-slip sub-fault repeats the maxima of the computed one.
    const auto lines = testsupport::split_lines(d.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].substr(0, 36), "1/2 Completed  Max Value Each ELEM. ");
    // Only the leading "1/2" is swapped for "2/2". The rest of the line, maxima included, must
    // match character for character.
    EXPECT_EQ(lines[3], "2/2" + lines[2].substr(3));
    // Tolerance 0: no radius line.
    EXPECT_EQ(deform(f, g, 0.0).out.find("distance"), std::string::npos);
}

// Several sub-faults are given, and the cases fit depth2 plus the uniform topography value, with a
// negative sum raised to zero: 3000 - 2000 = 1000, 1000 - 2000 gives 0, and 500 + 1500 = 2000. The
// depth column, 99999, is ignored.
TEST(Deform, DepthFromTopographyWhenSeveralSubFaults) {
    const Grid g{21, 21, -10000.0, -10000.0, 1000.0f};
    struct Case {
        double depth2;
        float topo;
        double depth;  // the one-sub-fault depth it amounts to
    };
    for (const Case& c : {Case{3000, -2000, 1000}, Case{1000, -2000, 0}, Case{500, 1500, 2000}}) {
        FAULT_PARAM two = sub_fault(0, -5000, 99999, 10, 40, 90, 10000, 5000, 1.0);
        two.depth2 = c.depth2;
        // The second sub-fault has zero slip and a 1 m extent. It is there only so the fault holds
        // more than one sub-fault.
        const Deformed many = deform(fault_of({two, sub_fault(0, 0, 0, 0, 0, 0, 1, 1, 0.0)}), g, 0.0,
                                     std::vector<float>(g.cells(), c.topo));
        const Deformed one = deform(fault_of({sub_fault(0, -5000, c.depth, 10, 40, 90, 10000, 5000, 1.0)}), g, 0.0);
        ASSERT_TRUE(many.ok && one.ok);
        EXPECT_EQ(many.windows[0], one.windows[0]) << c.depth2 << " " << c.topo;
    }
}

// depth is 0 and depth2 is set, so with five sub-faults the depth comes from the varying
// topography. Lags 0 and 20 with one duration make two windows.
TEST(Deform, SameBitsAtAnyThreadCount) {
    // Several sub-faults in two windows, the near-far switch on (cells skipped,
    // point sources and finite faults) and the horizontal term: the grids and
    // the progress lines must not depend on how the cells are shared out.
    const Grid g{37, 29, -18000.0, -14000.0, 1000.0f};
    std::vector<FAULT_PARAM> subs;
    for (int s = 0; s < 5; ++s) {
        FAULT_PARAM p =
            sub_fault(-6000.0 + 3000.0 * s, -4000.0 + 1500.0 * s, 0, 20.0 + 7.0 * s, 30, 80, 6000, 4000, 1.0 + 0.3 * s);
        p.depth2 = 3000.0 + 200.0 * s;
        p.lagtime = s < 3 ? 0.0 : 20.0;
        p.duration = 10.0;
        subs.push_back(p);
    }
    std::vector<float> topo(g.cells());
    // (k * 37) % 1500 gives every cell its own depth between 200 and 1699 m. Some cells are
    // shallower than 50 m and some deeper, so the horizontal term runs through both of its
    // branches.
    for (std::size_t k = 0; k < topo.size(); ++k) topo[k] = -200.0f - static_cast<float>((k * 37) % 1500);
    const Fault f = fault_of(subs);
    // The thread count is global OpenMP state, so it is saved here and put back after the
    // comparisons.
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    const Deformed one = deform(f, g, 0.01, topo, 1);
    ASSERT_TRUE(one.ok) << one.err;
    ASSERT_EQ(one.windows.size(), 2u);
    for (const int threads : {3, 8}) {
        omp_set_num_threads(threads);
        const Deformed many = deform(f, g, 0.01, topo, 1);
        ASSERT_TRUE(many.ok) << many.err;
        for (std::size_t w = 0; w < one.windows.size(); ++w) {
            // memcmp compares raw bytes, four per float, so even a difference in the last bit from
            // summing in another order fails the test.
            ASSERT_EQ(0, std::memcmp(one.windows[w].data(), many.windows[w].data(), one.windows[w].size() * 4))
                << threads;
            ASSERT_EQ(0, std::memcmp(one.hrz[w].data(), many.hrz[w].data(), one.hrz[w].size() * 4)) << threads;
        }
        EXPECT_EQ(one.out, many.out) << threads;
    }
    omp_set_num_threads(saved);
}

// Split into windows (0, 60) and (30, 60), the two grids must add up to the single window holding
// the same sub-faults with no timing.
TEST(Deform, WindowGridsAddUpToTheStaticDeformation) {
    const Grid g{31, 31, -15000.0, -15000.0, 1000.0f};
    std::vector<FAULT_PARAM> timedFaults = {sub_fault(0, -10000, 2000, 0, 30, 90, 10000, 8000, 1.0),
                                            sub_fault(3000, 0, 2000, 10, 30, 90, 10000, 8000, 2.0),
                                            sub_fault(-3000, 5000, 2000, 20, 30, 90, 10000, 8000, 0.5)};
    std::vector<FAULT_PARAM> staticFaults = timedFaults;
    const double times[3][2] = {{0, 60}, {30, 60}, {0, 60}};
    for (std::size_t n = 0; n < 3; ++n) {
        timedFaults[n].lagtime = times[n][0];
        timedFaults[n].duration = times[n][1];
    }
    const Deformed timedField = deform(fault_of(timedFaults), g, 0.0);
    const Deformed staticField = deform(fault_of(staticFaults), g, 0.0);
    ASSERT_TRUE(timedField.ok && staticField.ok);
    ASSERT_EQ(timedField.windows.size(), 2u);
    ASSERT_EQ(staticField.windows.size(), 1u);
    // Equal but for the order of the single-precision additions.
    float scale = 0.0f;
    for (float v : staticField.windows[0]) scale = std::max(scale, std::fabs(v));
    ASSERT_GT(scale, 0.1f);
    for (std::size_t k = 0; k < g.cells(); ++k)
        ASSERT_NEAR(timedField.windows[0][k] + timedField.windows[1][k], staticField.windows[0][k], 1e-6f * scale) << k;
}

// These cases are refused: a negative tolerance with non-zero slip, mismatched fault and region
// coordinate types, and region type 2. A zero-slip fault with a negative tolerance, and a
// horizontal flag of 2, both still succeed.
TEST(Deform, RefusedRequests) {
    const Grid g{5, 5, 0.0, 0.0, 1000.0f};
    const Fault moving = fault_of({sub_fault(0, 0, 1000, 0, 30, 90, 3000, 2000, 1.0)});
    const Fault still = fault_of({sub_fault(0, 0, 1000, 0, 30, 90, 3000, 2000, 0.0)});
    // The copies differ from moving only in coordType, so each refusal comes from the type check
    // alone.
    Fault latlon = moving;
    latlon.coordType = 1;
    Fault odd = moving;
    odd.coordType = 2;
    struct Case {
        const Fault* fault;
        double tolerance;
        int horizontal, regionType;
        bool ok;
        const char* detail;
    };
    const Case cases[] = {
        {&moving, -1.0, 0, 0, false, "  ERROR-DETAIL:Can not calculate deformation."},
        {&still, -1.0, 0, 0, true, ""},
        {&moving, 0.0, 2, 0, true, ""},  // only 1 switches the horizontal term on
        {&latlon, 0.0, 0, 0, false,
         "  ERROR-DETAIL:Fault Coordinate Type 1 (Latitude-Longitude) differs from "
         "Region Coordinate Type 0 (Cartesian)."},
        {&moving, 0.0, 0, 1, false, "differs from Region Coordinate Type 1"},
        {&moving, 0.0, 1, 0, true, ""},
        {&odd, 0.0, 0, 2, false, "Region Coordinate Type 2 is not supported"},
    };
    for (const Case& c : cases) {
        const Deformed d = deform(*c.fault, g, c.tolerance, {}, c.horizontal, c.regionType);
        EXPECT_EQ(d.ok, c.ok) << c.detail;
        // The detail text is matched as a substring, so a case can give only the part of the
        // message that identifies it.
        if (!c.ok) {
            EXPECT_NE(
                d.err.find("ERROR:FAULT OBJECT METHOD\n  ERROR-DETAIL:Abnormal action at Calculate Deformation.\n"),
                std::string::npos);
            EXPECT_NE(d.err.find(c.detail), std::string::npos) << d.err;
            // Nothing is added on failure.
            for (float v : d.windows[0]) ASSERT_EQ(v, 0.0f);
        }
    }
}

// ---------------------------------------------------------------- horizontal term

// Planar sea floor: depth = 1000 m + east * x + north * y.
std::vector<float> planar(const Grid& g, double east, double north) {
    // Stores elevation, the negative of depth. With east = 0.1, each metre east adds 0.1 m of
    // depth to the 1000 m at the origin.
    std::vector<float> t(g.cells());
    for (int i = 0; i < g.nx; ++i)
        for (int j = 0; j < g.ny; ++j)
            t[static_cast<std::size_t>(i * g.ny + j)] = static_cast<float>(-(1000.0 + east * g.x(i) + north * g.y(j)));
    return t;
}

// Where the floor is deeper than 50 m, the horizontal grid must equal slope_east × u_east +
// slope_north × u_north. At 50 m or shallower it must be zero, and the vertical grid must not
// change. Depth 1000 + 0.1 x reaches 50 at x = -9500, which is column (−9500 + 20000) / 500 = 21.
// Likewise y = -9500 is row 11.
TEST(DeformHorizontal, SlopeTimesDisplacementBelowFiftyMetres) {
    // Depth 50 m exactly on column 21 (east slope) or row 11 (north slope); land further up.
    const Grid g{41, 31, -20000.0, -15000.0, 500.0f};
    const FAULT_PARAM p = sub_fault(-3000, -6000, 2000, 30, 40, 75, 12000, 8000, 2.0);
    struct Case {
        double east, north;
    };
    for (const Case c : {Case{0.1, 0.0}, Case{0.0, 0.1}}) {
        const std::vector<float> topo = planar(g, c.east, c.north);
        const Deformed on = deform(fault_of({p}), g, 0.0, topo, 1);
        const Deformed off = deform(fault_of({p}), g, 0.0, topo, 0);
        ASSERT_TRUE(on.ok) << on.err;
        EXPECT_EQ(on.windows, off.windows);  // the vertical field does not change
        const float scale = largest(on.hrz[0]);
        ASSERT_GT(scale, 1e-3f);
        std::size_t computed = 0, atFifty = 0;
        for (int i = 0; i < g.nx; ++i)
            for (int j = 0; j < g.ny; ++j) {
                const std::size_t k = static_cast<std::size_t>(i * g.ny + j);
                const Displacement u = direct(p, g.x(i), g.y(j), p.org_x, p.org_y);
                // The comparison is strict, so cells exactly at 50 m count as shallow and must
                // hold zero.
                const bool deep = topo[k] < -50.0f;
                const double expect = deep ? c.east * u.east + c.north * u.north : 0.0;
                ASSERT_NEAR(on.hrz[0][k], expect, 2e-5 * scale) << c.east << " " << i << " " << j;
                computed += deep && std::fabs(expect) > 0.01 * scale;
                atFifty += topo[k] == -50.0f;
            }
        EXPECT_GT(computed, 100u);
        // The 50 m line runs down one whole column of ny cells when the slope faces east, or
        // across one whole row of nx cells when it faces north.
        EXPECT_EQ(atFifty, static_cast<std::size_t>(c.east > 0 ? g.ny : g.nx));
    }
}

// A single column cannot show an east slope, and a single row cannot show a north slope. Each
// expected value uses only the slope the grid can see, so a 1 × 1 grid must give zero everywhere.
TEST(DeformHorizontal, OneRowOrColumnHasNoSlopeAcross) {
    const FAULT_PARAM p = sub_fault(-3000, -6000, 2000, 30, 40, 75, 12000, 8000, 2.0);
    struct Case {
        Grid g;
        double east, north;          // depth slope of the floor
        double keepEast, keepNorth;  // the slope that the grid can see
    };
    const Case cases[] = {
        {{1, 31, 0.0, -5000.0, 500.0f}, 0.1, 0.1, 0.0, 0.1},
        {{41, 1, -5000.0, 0.0, 500.0f}, 0.1, 0.1, 0.1, 0.0},
        {{1, 1, 0.0, 0.0, 500.0f}, 0.1, 0.1, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const Grid& g = c.g;
        const Deformed d = deform(fault_of({p}), g, 0.0, planar(g, c.east, c.north), 1);
        ASSERT_TRUE(d.ok) << d.err;
        for (int i = 0; i < g.nx; ++i)
            for (int j = 0; j < g.ny; ++j) {
                const Displacement u = direct(p, g.x(i), g.y(j), p.org_x, p.org_y);
                const double expect = c.keepEast * u.east + c.keepNorth * u.north;
                ASSERT_NEAR(d.hrz[0][static_cast<std::size_t>(i * g.ny + j)], expect, 1e-6 + 2e-5 * std::fabs(expect))
                    << g.nx << "x" << g.ny << " " << i << " " << j;
            }
    }
}

// ---------------------------------------------------------------- latitude-longitude regions

constexpr double kR = 6371000.0;
// kR is the sphere radius used by this test's own topography and haversine sums. kRad converts
// degrees to radians.
constexpr double kRad = M_PI / 180.0;

// Converts (lon, lat) points on GRS80 with cs2cs to UTM zone 54 (EPSG 3100).
std::vector<std::pair<double, double>> utm54(const std::vector<std::pair<double, double>>& points) {
    // cs2cs reads latitude first for EPSG:4612, so each point is written as lat then lon, with 17
    // digits. The output is parsed as x and y.
    TempDir dir;
    std::ostringstream in;
    in.precision(17);
    for (const auto& [lon, lat] : points) in << lat << " " << lon << "\n";
    testsupport::write_file(dir / "points.txt", in.str());
    const auto r =
        testsupport::run({CS2CS_PROGRAM, "-f", "%.6f", "EPSG:4612", "EPSG:3100", (dir / "points.txt").string()});
    // EXPECT rather than ASSERT lets parsing go on. A short result is caught by the count check
    // here and by the caller.
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<double, double>> out;
    for (const std::string& line : testsupport::split_lines(r.out)) {
        std::istringstream fields(line);
        double x = 0, y = 0;
        if (fields >> x >> y) out.emplace_back(x, y);
    }
    EXPECT_EQ(out.size(), points.size()) << r.out;
    return out;
}

TEST(DeformLatLong, FieldsEqualDirectCallsAtProjectedCells) {
    // Near the central meridian of zone 54 (141 E), where grid north is true north.
    const Grid g{9, 7, 140.8, 37.75, 0.05f};
    FAULT_PARAM p = sub_fault(141.0, 37.9, 3000, 20, 30, 80, 20000, 10000, 2.0);
    Fault f = fault_of({p});
    f.coordType = 1;
    // The fault's base point goes first, so cell k's projected position is xy[k + 1].
    std::vector<std::pair<double, double>> ll = {{p.org_x, p.org_y}};
    for (int i = 0; i < g.nx; ++i)
        for (int j = 0; j < g.ny; ++j) ll.emplace_back(g.x(i), g.y(j));
    const auto xy = utm54(ll);
    ASSERT_EQ(xy.size(), ll.size());
    const auto [xf, yf] = xy[0];

    struct Case {
        double east, north;  // depth slope, metres per metre
    };
    for (const Case c : {Case{0.1, 0.0}, Case{0.0, 0.1}}) {
        // The floor's depth grows by the slope times the distance on the sphere.
        std::vector<float> topo(g.cells());
        for (int i = 0; i < g.nx; ++i)
            for (int j = 0; j < g.ny; ++j) {
                // Distances are on the sphere: eastward metres shrink with the cosine of the
                // cell's own latitude. The depth slope is therefore set in metres per metre of
                // ground distance, not per degree.
                const double e = kR * std::cos(g.y(j) * kRad) * (g.x(i) - g.x0) * kRad;
                const double n = kR * (g.y(j) - g.y0) * kRad;
                topo[static_cast<std::size_t>(i * g.ny + j)] = static_cast<float>(-(1000.0 + c.east * e + c.north * n));
            }
        const Deformed d = deform(f, g, 0.0, topo, 1, 1);
        ASSERT_TRUE(d.ok) << d.err;
        EXPECT_NE(
            d.out.find("Deformation Calc. UTM Zone:54\n Fault base point Co-ordinates Translate    lon:141 lat:37.9"
                       "     x:"),
            std::string::npos)
            << d.out;
        double px = 0, py = 0;
        const auto at = d.out.find("     x:");
        // The printed base point is compared with cs2cs's projection of the same longitude and
        // latitude.
        ASSERT_EQ(std::sscanf(d.out.c_str() + at, "     x:%lf   y:%lf", &px, &py), 2);
        EXPECT_NEAR(px, xf, 1.0);
        EXPECT_NEAR(py, yf, 10.0);  // six significant digits
        const float up = largest(d.windows[0]), side = largest(d.hrz[0]);
        ASSERT_GT(up, 0.05f);
        ASSERT_GT(side, 1e-3f);
        for (int i = 0; i < g.nx; ++i)
            for (int j = 0; j < g.ny; ++j) {
                const std::size_t k = static_cast<std::size_t>(i * g.ny + j);
                // The direct call uses the projected cell and base point, and checks both the
                // vertical grid and the horizontal term, which has the wider tolerance.
                const Displacement u = direct(p, xy[k + 1].first, xy[k + 1].second, xf, yf);
                ASSERT_NEAR(d.windows[0][k], u.up, 1e-4 * up) << i << " " << j;
                ASSERT_NEAR(d.hrz[0][k], c.east * u.east + c.north * u.north, 1e-2 * side) << i << " " << j;
            }
    }
}

// Haversine distance on the sphere of radius kR.
double haversine(double lon0, double lat0, double lon, double lat) {
    // The standard haversine formula on radius kR. It gives the ground distance from the fault's
    // base point to a cell centre.
    const double a = std::pow(std::sin((lat - lat0) * kRad / 2), 2) +
                     std::cos(lat0 * kRad) * std::cos(lat * kRad) * std::pow(std::sin((lon - lon0) * kRad / 2), 2);
    return 2.0 * kR * std::asin(std::sqrt(a));
}

// The cut-off is measured on the ground. Cells closer than R0 - 40 km must hold a value and cells
// past R0 + 1 m must hold none. The band between them is left unchecked, to allow for the
// sub-fault's size. Running at 35° and 55° checks that east-west distances shrink with latitude.
TEST(DeformLatLong, CellsWithinTheCutOffDistanceAreKept) {
    // The fault lies 50 km south of the region; the cut-off distance R0
    // (about 240 km) falls inside the region.
    for (const double lat : {35.0, 55.0}) {
        // The region starts 0.45° north of the fault, about 50 km, and spans 6° of longitude and
        // 4° of latitude, so R0 falls inside it.
        const Grid g{61, 41, 137.0, lat + 0.45, 0.1f};
        Fault f = fault_of({sub_fault(140.0, lat, 3000, 0, 30, 90, 20000, 10000, 1.0)});
        f.coordType = 1;
        const Deformed d = deform(f, g, 0.001, {}, 0, 1);
        ASSERT_TRUE(d.ok) << d.err;
        float r0 = 0;
        const auto at = d.out.find(" DC3D0 distance[m] : ");
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(std::sscanf(d.out.c_str() + at, " DC3D0 distance[m] : %f", &r0), 1);
        ASSERT_GT(r0, 200000.0f);
        std::size_t kept = 0, dropped = 0;
        for (int i = 0; i < g.nx; ++i)
            for (int j = 0; j < g.ny; ++j) {
                const float v = d.windows[0][static_cast<std::size_t>(i * g.ny + j)];
                const double dist = haversine(140.0, lat, g.x(i), g.y(j));
                // Cells well inside (allowing for the sub-fault's size) carry a value; cells beyond carry none.
                if (dist < r0 - 40000.0) {
                    EXPECT_NE(v, 0.0f) << lat << " " << i << " " << j << " at " << dist << " m";
                    ++kept;
                } else if (dist > r0 + 1.0) {
                    EXPECT_EQ(v, 0.0f) << lat << " " << i << " " << j << " at " << dist << " m";
                    ++dropped;
                }
            }
        EXPECT_GT(kept, 200u) << lat;
        EXPECT_GT(dropped, 200u) << lat;
    }
}

}  // namespace
