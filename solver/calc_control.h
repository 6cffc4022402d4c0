// Calculation control: regions wait until the wave reaches them.
#pragma once

#include <array>

namespace surge {

struct Solver;

// Control edge of child r in parent b: the footprint widened by one cell
// and clipped to the parent; stops with code 104 on a latitude-longitude
// child of a Cartesian parent.
void set_ctrledge_pos(Solver& s, int b, int r, const std::array<int, 4>& jt, std::array<int, 4>& jtctrl);
// Turns every waiting region (-1) on (1); ends control once all calculate.
void update_calctrl_flag(Solver& s);
// Sets to -1 each child not yet calculated whose parent's new level
// exceeds the threshold on a sea cell of the child's control edge, and
// each not yet calculated ancestor of a region that calculates or waits.
void update_cal_flag(Solver& s, int step);
// For r = na down to 1: a parent in state `from` of a region that
// calculates or waits goes to state `to` (only while control is on).
void update_calctrl_flag_by_nesting(Solver& s, int from, int to);

// Largest |z| over the sea cells (lm 0) on the border of the rectangle e of
// a region of inum columns (1-based pointers), starting from 0.
float edge_absmaxz_cart(const float* z2, const float* lm, int inum, const std::array<int, 4>& e);
// Largest |value| over the sea cells of columns ista..iend and rows
// jsta..jend of a region whose rows hold iend cells, starting from 0.
float areal_absmaxz(const float* field, const float* lm, int ista, int iend, int jsta, int jend);

}  // namespace surge
