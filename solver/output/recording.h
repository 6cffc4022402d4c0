// Result recording: station series, arrival times and maxima, snapshots and
// end-of-run outputs, all written below project + "/OUTPUT/".
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "state/common.h"
#include "state/tsunami.h"

namespace surge {

struct Solver;

// ---- Set-up of the writers (result_file.cpp) ------------------------------

// Refuses land thresholds whose arrival-time grids would share a file name
// (code 100) and obtains the writers' work arrays for the largest region.
void tsunami_out_alloc(Solver& s);

// trim(project) + "/OUTPUT/" + name.
std::string output_path(const Solver& s, std::string_view name);
// Writes one file whole or not at all: it replaces a file of that name only
// once every byte is written. A file that cannot be created or written ends
// the run, the earlier file of that name kept: a line naming it and the
// cause on standard error and exit status 1.
void write_result_file(const Solver& s, const std::string& path, const void* data, std::size_t bytes);
// The work grid (1-based) for one grid of region rs; obtained before step 0
// by tsunami_out_alloc, enlarged here only when a caller skipped that.
float* work_grid(Solver& s, const RegionState& rs);

// ---- Result grids and snapshots (snapshot.cpp) -----------------------------

// Writes one result grid of inum x jnum cells: the 28-byte header, then the
// values of cells k = 1..inum*jnum (values[k], 1-based) inside the window,
// 0.0 outside it.
void binout2d(Solver& s, const std::string& file, const std::array<double, 2>& origin, int ista, int iend, int inum,
              int jsta, int jend, int jnum, float cell, const float* values);
// The result grid of a whole region.
void binout2d_region(Solver& s, const std::string& file, const RegionState& rs, const float* values);

// Water-level grid of a region: value[k] + tide on wet cells, nodata on the
// others. A cell is wet when its still-water depth exceeds `wall` (linear
// region) or when hz[k] + decide[k] exceeds `gx` (non-linear region).
void fill_level_grid(const RegionState& rs, const float* decide, const float* value, float tide, float* out);

// Snapshot file name: "Z03_t000600.bin" for kind 'Z', region 3, 600 s.
std::string snapshot_name(char kind, int region, int seconds);
// Writes the Z, M and N snapshots due at loop step `step`.
void tsunami_out_snapshot(Solver& s, int step);
// The output time test of the snapshots at region time t of a region of time
// step dt: the output is on, t has reached its start, the nearest whole
// second is a multiple of the whole-second interval (an interval that rounds
// to 0 s is taken as 1 s) and t lies within half a step of that second.
bool snapshot_due(const dump_setting& d, float t, float dt);

// ---- Arrival times and maxima (arrival.cpp) ---------------------------------

void tsunami_cal_arrivaltime(Solver& s, int step);

// ---- End-of-run outputs (end_outputs.cpp) ----------------------------------

// "Land-InundationDepth-M0010-R0003.bin" and "Land-ArrivalTime-M0010-R0003"
// (to which "_H0050.bin" or "_HMAX.bin" is added) of the last region.
std::string land_depth_name(const RegionState& rs, int region);
std::string land_arrival_stem(const RegionState& rs, int region);
// "_H" + the whole centimetres of a threshold in four digits + ".bin".
std::string land_threshold_suffix(float thr_cm);

void csvout1d_maxarrivaltime(const Solver& s, std::string_view header, const std::string& file,
                             Field RegionState::*values);
void csvout1d_arrivaltime(const Solver& s, const std::string& file, int nq, const std::vector<float>& thr,
                          Field RegionState::*values);
void tsunami_out_end(Solver& s);

// ---- Station time series (station_series.cpp) ------------------------------

// The recording interval in steps: the Dump1d_Z interval, at least 1.
int station_interval(const Solver& s);
// True at step 0 and at every multiple of the interval from the start step on.
bool station_step_due(const Solver& s, int step);

void tsunami_binout1b_unify_alloc(Solver& s, int ke);
void tsunami_binout1b_unify(Solver& s, int step);
void tsunami_binout1b_flush_unify(Solver& s);
void tsunami_binout1b_flush_unify_dz(Solver& s);

void tsunami_binout1b_alloc(Solver& s, int ke);
void tsunami_binout1b(Solver& s, int step);
void tsunami_binout1b_flush(const Solver& s);
// Gauge series file name: "02_0015_0007.bin" for region 2, column 15, row 7.
std::string gauge_name(int region, int column, int row);

}  // namespace surge
