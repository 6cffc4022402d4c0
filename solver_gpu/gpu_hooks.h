// The parts of a step that the device build reaches through these calls:
// nesting exchange on the device, calculation control, arrival times and
// maxima, and result output. The drivers and the main loop call them at
// the places where the solver's order puts them.
#pragma once

#include <string>

#include "tsunami_gpu.h"

namespace surge {

// What a case needs that the device build does not hold yet ("nested
// regions", "calculation control"); empty when it can run.
std::string gpu_case_gap(const GpuSolver& g);

// Calculation control after the continuity of a step (calctrl still 1).
void gpu_update_cal_flag(GpuSolver& g, int step);
// Child region r's new levels into its parent (continuity driver, descending).
void gpu_level_feedback(GpuSolver& g, int r);
// The parent's fluxes onto child region r's boundary (momentum driver, ascending).
void gpu_boundary_fluxes(GpuSolver& g, int r, int step);

// Arrival times and maxima of the step, after the momentum driver.
void tsunami_cal_arrivaltime_gpu(GpuSolver& g, int step);
// The snapshots of a step (step 0: the initial state).
void tsunami_out_snapshot_gpu(GpuSolver& g, int step);
// The end-of-run grids and CSV files.
void tsunami_out_end_gpu(GpuSolver& g);

}  // namespace surge
