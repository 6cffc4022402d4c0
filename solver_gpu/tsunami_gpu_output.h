// The GPU build's calculation control and result side: the edge maxima of
// waiting children formed on the device, the per-step recording of coastal
// and land points on the device, and the completion of the device's records
// on the host for the end-of-run output.
#pragma once

#include "tsunami_gpu.h"

namespace surge {

// update_cal_flag with each waiting child's edge maximum from the device.
void update_cal_flag_gpu(GpuSolver& g, int step);

// Records the last region's coastal points and, when it is non-linear, its
// land points at the time of loop step `step`.
void record_arrivals_gpu(GpuSolver& g, int step);

// The completions of the device's records on the host at the end of a run:
// the points of region r that share a cell with a recorded point take its
// records; the land-point records of the last region fill its land grids.
void complete_shared_points(GpuSolver& g, int r);
void spread_land_points(GpuSolver& g);

}  // namespace surge
