/*
 * Runs calculation control for nested regions. A child stays not_yet until its parent's level at
 * the child's control edge exceeds common.ctrlzth. It is then marked start_next and becomes
 * calculate at the next update_calctrl_flag. set_ctrledge_pos fixes each child's control edge in
 * parent cells. update_cal_flag tests the waiting children and passes the start up to parents
 * through update_calctrl_flag_by_nesting. The maximum helpers read only sea cells (lm 0) and start
 * from 0, so an all-land edge never starts a child.
 */
#include "nesting/calc_control.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/error.h"
#include "state/solver.h"

namespace surge {

namespace {

const char* coordinate_name(Coordinates c) { return c == Coordinates::latlon ? "sphere_ " : "cartes_ "; }

}  // namespace

void set_ctrledge_pos(const Solver& s, int b, int r, const std::array<int, 4>& jt, std::array<int, 4>& jtctrl) {
    const RegionState& p = s.ts.region(b);
    const RegionState& c = s.ts.region(r);
    if (c.coordinate == p.coordinate) {
        // Same coordinate type: the footprint jt is widened by one cell, with the lower corner
        // kept at or above the parent's first column and row. For example, jt {10,20,30,40}
        // becomes {9,19,31,41} before the upper clip below.
        jtctrl = {std::max(jt[0] - 1, p.ista), std::max(jt[1] - 1, p.jsta), jt[2] + 1, jt[3] + 1};
    } else if (p.coordinate == Coordinates::latlon) {
        // A latitude-longitude parent with a Cartesian child takes the child's own index range
        // widened by one cell instead of jt.
        jtctrl = {c.ista - 1, c.jsta - 1, c.iend + 1, c.jend + 1};
    } else {
        // "combineations" is misspelt on purpose: the message is kept byte for byte, as other
        // programs and users' scripts read it.
        std::ostream& out = s.out;
        out << " Please check an argument of coordinates at tsunami::set_ctrledge_pos!\n"
            << " Only combineations of a base coordinate and a nesting coordinate can use\n"
            << " shown as below:\n"
            << "  - base = cartes_ and nesting = cartes_\n"
            << "  - base = sphere_ and nesting = cartes_\n"
            << " argument:\n"
            << "  - base    coordinate / No.: " << coordinate_name(p.coordinate) << " / " << fmt_i0(b) << '\n'
            << "  - nesting coordinate / No.: " << coordinate_name(c.coordinate) << " / " << fmt_i0(r) << '\n';
        er_stop(out, kCodeCoordinates);
    }
    // The upper corner is clipped to the parent's last column and row. With ista 1 and inum 30,
    // column 31 becomes 30.
    jtctrl[2] = std::min(jtctrl[2], p.ista + p.inum - 1);
    jtctrl[3] = std::min(jtctrl[3], p.jsta + p.jnum - 1);
}

void update_calctrl_flag(Solver& s) {
    bool all = true;
    for (RegionState& rs : s.ts.regions) {
        // start_next becomes calculate one update after update_cal_flag set it. calctrl is cleared
        // only when every region then calculates.
        if (rs.calc == CalcState::start_next) rs.calc = CalcState::calculate;
        all = all && rs.calc == CalcState::calculate;
    }
    if (all) s.common.calctrl = 0;
}

void update_calctrl_flag_by_nesting(Solver& s, CalcState from, CalcState to) {
    if (s.common.calctrl == 0) return;
    for (int r = s.ts.na; r >= 1; --r) {
        const RegionState& c = s.ts.region(r);
        // Only a parent currently in state from changes; a child still not_yet never moves its
        // parent.
        if (c.base != 0 && c.calc != CalcState::not_yet && s.ts.region(c.base).calc == from)
            s.ts.region(c.base).calc = to;
    }
}

void update_cal_flag(Solver& s, int step) {
    update_cal_flag(s, step, [&s](int r) {
        const RegionState& c = s.ts.region(r);
        const RegionState& p = s.ts.region(c.base);
        if (p.coordinate == c.coordinate) return edge_absmaxz_cart(p.z[1].data(), p.lm.data(), p.inum, c.jtctrl);
        if (p.coordinate == Coordinates::latlon) return edge_absmaxz_sph(p, c, s.ts.s2c.cell_s2c.data());
        // A Cartesian parent with a latitude-longitude child gives 0, which cannot exceed a
        // non-negative threshold.
        return 0.0f;
    });
}

void update_cal_flag(Solver& s, int /*step*/, const std::function<float(int)>& edge_maximum) {
    for (int r = 1; r <= s.ts.na; ++r) {
        RegionState& c = s.ts.region(r);
        if (c.base == 0) continue;
        const RegionState& p = s.ts.region(c.base);
        // Only still not_yet children of a parent past not_yet are tested. The comparison is
        // strict, so a maximum equal to ctrlzth does not start the child.
        if (p.calc == CalcState::not_yet || c.calc != CalcState::not_yet) continue;
        if (edge_maximum(r) > s.common.ctrlzth) c.calc = CalcState::start_next;
    }
    if (s.common.calctrl != 0) update_calctrl_flag_by_nesting(s, CalcState::not_yet, CalcState::start_next);
}

float edge_absmaxz_cart(const float* z2, const float* lm, int inum, const std::array<int, 4>& e) {
    float zmax = 0.0f;
    auto visit = [&](int i, int j) {
        // Indices are 1-based and rows are inum wide, so cell (3,2) in a 100-column region is k
        // 103.
        const long long k = static_cast<long long>(j - 1) * inum + i;
        if (lm[k] == 0.0f) zmax = std::max(zmax, std::fabs(z2[k]));
    };
    // The first and last rows include the corners, and the side loop skips those rows, so no
    // corner is visited twice.
    for (int i = e[0]; i <= e[2]; ++i) visit(i, e[1]);
    for (int j = e[1] + 1; j <= e[3] - 1; ++j) {
        visit(e[0], j);
        visit(e[2], j);
    }
    for (int i = e[0]; i <= e[2]; ++i) visit(i, e[3]);
    return zmax;
}

float areal_absmaxz(const float* field, const float* lm, int ista, int iend, int jsta, int jend) {
    float zmax = 0.0f;
    for (int j = jsta; j <= jend; ++j)
        for (int i = ista; i <= iend; ++i) {
            // The row stride here is iend, so cell (2,3) with iend 50 is k 102.
            const long long k = static_cast<long long>(j - 1) * iend + i;
            if (lm[k] == 0.0f) zmax = std::max(zmax, std::fabs(field[k]));
        }
    return zmax;
}

}  // namespace surge
