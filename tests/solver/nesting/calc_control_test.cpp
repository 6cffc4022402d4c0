// Calculation control: control edges and the switching of waiting regions.
#include "nesting/calc_control.h"

#include <gtest/gtest.h>

#include <sstream>

#include "console/error.h"
#include "state/solver.h"
#include "test_support.h"

namespace {

using surge::CalcState;
// Short names for the three states used in the expected vectors.
constexpr CalcState kCalc = CalcState::calculate, kNotYet = CalcState::not_yet, kNext = CalcState::start_next;

// Region 1: 6 x 5 cells, all sea; region 2 its child over cells (2..4, 2..3);
// region 3 a child of region 2.
struct Nest {
    std::ostringstream out;
    // The solver reports into out, so tests can inspect error messages.
    surge::Solver s{out};

    // Region r has base r - 1, so region 1 is the top and region 3 is nested under region 2. Every
    // cell is sea (lm 0) at level 0.
    Nest() {
        s.ts.na = 3;
        s.ts.regions.resize(3);
        const int size[3][2] = {{6, 5}, {9, 6}, {9, 9}};
        for (int r = 1; r <= 3; ++r) {
            auto& rs = s.ts.region(r);
            rs.inum = rs.iend = size[r - 1][0];
            rs.jnum = rs.jend = size[r - 1][1];
            rs.ista = rs.jsta = 1;
            rs.cnum = rs.inum * rs.jnum;
            rs.base = r - 1;
            // Two levels of cnum + 1 entries each, indexed from 1.
            rs.z = {std::vector<float>(static_cast<size_t>(rs.cnum) + 1, 0.0f),
                    std::vector<float>(static_cast<size_t>(rs.cnum) + 1, 0.0f)};
            rs.lm.assign(static_cast<size_t>(rs.cnum) + 1, 0.0f);
        }
        // Region 2's control edge is its footprint (2..4, 2..3) widened by one cell, as the first
        // case of the next test derives.
        s.ts.region(2).jtctrl = {1, 1, 5, 4};
        s.ts.region(3).jtctrl = {3, 3, 7, 5};
        // Control is on, and a level must exceed 0.01 in magnitude to count.
        s.common.calctrl = 1;
        s.common.ctrlzth = 0.01f;
    }
    // Level 2 (index 1) of region 1, whose rows are 6 cells long.
    float& z1(int i, int j) { return s.ts.region(1).z[1][static_cast<size_t>((j - 1) * 6 + i)]; }
    std::vector<CalcState> calc() const {
        std::vector<CalcState> c;
        for (const auto& rs : s.ts.regions) c.push_back(rs.calc);
        return c;
    }
};

}  // namespace

// Each footprint grows by one cell on every side and is then clipped to the parent's 6 x 5 cells.
// For example, {4, 3, 6, 5} widens to {3, 2, 7, 6} and clips to {3, 2, 6, 5}.
TEST(CalcControl, ControlEdgeIsTheFootprintWidenedAndClipped) {
    struct Case {
        std::array<int, 4> jt, edge;
    } cases[] = {
        {{2, 2, 4, 3}, {1, 1, 5, 4}},
        {{1, 1, 3, 2}, {1, 1, 4, 3}},  // on the first column and row
        {{4, 3, 6, 5}, {3, 2, 6, 5}},  // on the last column and row
    };
    for (const Case& c : cases) {
        Nest n;
        std::array<int, 4> edge{};
        surge::set_ctrledge_pos(n.s, 1, 2, c.jt, edge);
        EXPECT_EQ(edge, c.edge);
    }
}

TEST(CalcControl, LatitudeLongitudeChildOfCartesianParentIsRefused) {
    Nest n;
    // The child is made latitude-longitude while the parent stays cartesian, as the report lines
    // show.
    n.s.ts.region(2).coordinate = surge::Coordinates::latlon;
    std::array<int, 4> edge{};
    EXPECT_THROW(surge::set_ctrledge_pos(n.s, 1, 2, {2, 2, 4, 3}, edge), surge::SolverExit);
    const auto lines = testsupport::split_lines(n.out.str());
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[6], "  - base    coordinate / No.: cartes_  / 1");
    EXPECT_EQ(lines[7], "  - nesting coordinate / No.: sphere_  / 2");
    EXPECT_EQ(lines[8], " Error Code: 104");
}

// Only a sea cell on the ring of region 2's edge (1, 1, 5, 4) whose level magnitude exceeds the
// threshold moves region 2 to start_next. -0.02 counts because its magnitude does, a value of
// exactly 0.01 does not, and region 3 stays not_yet each time.
TEST(CalcControl, ParentWaveOnTheEdgeSwitchesTheChildToWaiting) {
    struct Case {
        const char* what;
        int i, j;
        float z, lm;
        std::vector<CalcState> calc;
    } cases[] = {
        {"exactly the threshold", 1, 1, 0.01f, 0.0f, {kCalc, kNotYet, kNotYet}},
        {"above on an edge corner", 5, 4, -0.02f, 0.0f, {kCalc, kNext, kNotYet}},
        {"above on the edge's west side", 1, 3, 0.5f, 0.0f, {kCalc, kNext, kNotYet}},
        {"above on a land cell", 1, 3, 0.5f, 1.0f, {kCalc, kNotYet, kNotYet}},
        {"above inside the edge", 3, 3, 0.5f, 0.0f, {kCalc, kNotYet, kNotYet}},
        {"above outside the edge", 6, 5, 0.5f, 0.0f, {kCalc, kNotYet, kNotYet}},
    };
    for (const Case& c : cases) {
        Nest n;
        // The parent must be calculating for its levels to be checked.
        n.s.ts.region(1).calc = kCalc;
        n.z1(c.i, c.j) = c.z;
        // The land mask entry of the same cell, so the land case reuses the sea position.
        n.s.ts.region(1).lm[static_cast<size_t>((c.j - 1) * 6 + c.i)] = c.lm;
        surge::update_cal_flag(n.s, 1);
        EXPECT_EQ(n.calc(), c.calc) << c.what;
    }
}

// A calculating grandchild sets its ancestors 1 and 2 to start_next. update_calctrl_flag then
// turns those into calculate and, with every region calculating, sets calctrl to 0.
TEST(CalcControl, SwitchedOnGrandchildWakesItsAncestorsAndControlEnds) {
    Nest n;
    n.s.ts.region(3).calc = kCalc;
    surge::update_cal_flag(n.s, 1);
    EXPECT_EQ(n.calc(), (std::vector<CalcState>{kNext, kNext, kCalc}));
    surge::update_calctrl_flag(n.s);
    EXPECT_EQ(n.calc(), (std::vector<CalcState>{kCalc, kCalc, kCalc}));
    EXPECT_EQ(n.s.common.calctrl, 0);
}

// start_next becomes calculate, but regions 2 and 3 still wait, so calctrl stays 1.
TEST(CalcControl, ControlGoesOnWhileARegionWaitsForItsWave) {
    Nest n;
    n.s.ts.region(1).calc = kNext;
    surge::update_calctrl_flag(n.s);
    EXPECT_EQ(n.calc(), (std::vector<CalcState>{kCalc, kNotYet, kNotYet}));
    EXPECT_EQ(n.s.common.calctrl, 1);
}
