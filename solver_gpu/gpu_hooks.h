// The parts of a step that the device build reaches through these calls:
// nesting exchange on the device, calculation control, arrival times and
// maxima, and result output. The drivers and the main loop call them at
// the places where the solver's order puts them.
#pragma once

#include "tsunami_gpu.h"

namespace surge {

// Calculation control after the continuity of a step (calctrl still 1).
void gpu_update_cal_flag(GpuSolver& g, int step);
// Child region r's new levels into its parent (continuity driver,
// descending); the parent's host levels lag after it.
void gpu_level_feedback(GpuSolver& g, int r);
// The parent's fluxes onto child region r's boundary (momentum driver,
// ascending); on the steps where they change, the child's host fluxes and
// inflows lag after it.
void gpu_boundary_fluxes(GpuSolver& g, int r, int step);

// Arrival times and maxima of the step, after the momentum driver: the
// coastal points of the last region and, when it is non-linear, its land
// points, recorded on the device.
void tsunami_cal_arrivaltime_gpu(GpuSolver& g, int step);
// The snapshots of a step (step 0: the initial state).
void tsunami_out_snapshot_gpu(GpuSolver& g, int step);
// The end-of-run grids and CSV files: the running extremes of every region
// and the last region's records come to the host first, points that share
// a cell take the records of the one the device kept, and the land points'
// records fill the land grids.
void tsunami_out_end_gpu(GpuSolver& g);

// The completions of the device's records on the host at the end of a run:
// the points of region r that share a cell with a recorded point take its
// records; the land-point records of the last region fill its land grids.
void complete_shared_points(GpuSolver& g, int r);
void spread_land_points(GpuSolver& g);

}  // namespace surge
