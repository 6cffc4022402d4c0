// The nesting exchange and calculation control of the device build, called
// by the per-step drivers where the solver's order puts them. The device
// layer marks what each exchange changes on the device.
#pragma once

#include "tsunami_gpu.h"

namespace surge {

// Calculation control after the continuity of a step (calctrl still 1).
void gpu_update_cal_flag(GpuSolver& g, int step);
// Child region r's new levels into its parent (continuity driver,
// descending).
void gpu_level_feedback(GpuSolver& g, int r);
// The parent's fluxes onto child region r's boundary (momentum driver,
// ascending), on the steps where they change.
void gpu_boundary_fluxes(GpuSolver& g, int r, int step);

}  // namespace surge
