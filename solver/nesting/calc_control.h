// Calculation control: regions wait until the wave reaches them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "state/region_kind.h"

namespace surge {

struct Solver;

// Control edge of child r in parent b: the footprint widened by one cell
// and clipped to the parent; stops with code 104 on a latitude-longitude
// child of a Cartesian parent.
void set_ctrledge_pos(const Solver& s, int b, int r, const std::array<int, 4>& jt, std::array<int, 4>& jtctrl);
// Turns every waiting region (-1) on (1); ends control once all calculate.
void update_calctrl_flag(Solver& s);
// Sets to -1 each child not yet calculated whose parent's new level
// exceeds the threshold on a sea cell of the child's control edge, and
// each not yet calculated ancestor of a region that calculates or waits.
void update_cal_flag(Solver& s, int step);
// The same with the largest |level| of the parent along waiting child r's
// edge given by edge_maximum(r) (the device build forms it on the device).
void update_cal_flag(Solver& s, int step, const std::function<float(int)>& edge_maximum);
// For r = na down to 1: a parent in state `from` of a region that
// calculates or waits goes to state `to` (only while control is on).
void update_calctrl_flag_by_nesting(Solver& s, CalcState from, CalcState to);

// Largest |z| over the sea cells (lm 0) on the border of the rectangle e of
// a region of inum columns (1-based pointers), starting from 0.
float edge_absmaxz_cart(const float* z2, const float* lm, int inum, const std::array<int, 4>& e);
// Largest |value| over the sea cells of columns ista..iend and rows
// jsta..jend of a region whose rows hold iend cells, starting from 0.
float areal_absmaxz(const float* field, const float* lm, int ista, int iend, int jsta, int jend);

}  // namespace surge

namespace surge {

struct RegionState;

// Largest |z| (level 2) over the parent's sea cells in the 3x3 blocks around
// the parent cells (cell_s2c) of the child's border cells; block cells
// outside the parent grid and child cells without a parent cell are passed
// over.
float edge_absmaxz_sph(const RegionState& parent, const RegionState& child, const int32_t* cell_s2c);
// Largest |z| (level 2) over the parent's sea cells of the rectangle e
// (first column, first row, last column, last row); stops with code 104
// unless the parent's coordinate type is 0.
float areal_absmaxz_cart(const Solver& s, const RegionState& parent, const std::array<int, 4>& e);
// Largest |z| (level 2) over the parent's sea cells under the child: the
// parent cells of the child's cells, with their east neighbours along the
// child's last column and their north neighbours along its last row; stops
// with code 104 unless the parent's coordinate type is 1.
float areal_absmaxz_sph(const Solver& s, const RegionState& parent, const RegionState& child, const int32_t* cell_s2c);
// Prints " REGION:", r, " MAXZ:" and the largest |z| over the region's sea
// cells, for every region.
void calc_maxz(const Solver& s);

}  // namespace surge
