// The per-step drivers of the device build and its copy-back schedule.
#pragma once

#include "tsunami_gpu.h"

namespace surge {

// Continuity of every due region on the device: time-window input and depth
// updates on the host, continuity kernels, sponge and open boundary of
// top-level regions, feedback; then the regions whose copy-back flag is set
// ask for their levels.
void tsunami_mass_gpu(GpuSolver& g, int step);
// Momentum of every due region on the device, face depths after a broken
// wall, flux sponge, boundary fluxes of children; then the regions whose
// copy-back flag is set ask for their new fluxes.
void tsunami_momentum_gpu(GpuSolver& g, int step);
// The monitor lines (step 1 and every 100 steps, from the host copies), the
// time-level change with the extremes of every region that advanced, and
// their copy-back schedule; the monitor and the step's station rows ask for
// the host copies they read first.
void tsunami_change_gpu(GpuSolver& g, int step);

// Sets region r's copy-back flag for its next advance: on when any output
// (snapshot time test of each of the eight settings), a station row of a
// station in the region or a monitor line falls on a step from that advance
// up to the one before the following advance; the synchronise flag on for
// the monitor steps.
void schedule_copy_back(GpuSolver& g, int r, int step);

}  // namespace surge
