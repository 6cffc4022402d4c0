// The parts of a step that the main loop reaches through these calls in the
// device build: arrival times and maxima, and result output, at the places
// where the solver's order puts them. The writers read host copies that
// they ask the device layer for first.
#pragma once

#include "tsunami_gpu.h"

namespace surge {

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
