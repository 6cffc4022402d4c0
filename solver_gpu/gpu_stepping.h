// The per-step drivers of the device build and its copy-back schedule.
#pragma once

#include "tsunami_gpu.h"

namespace surge {

// Continuity of every due region on the device: time-window input and depth
// updates on the host, continuity kernels, sponge and open boundary of
// top-level regions, feedback; then the levels of the regions whose copy-back
// flag is set reach the host.
void tsunami_mass_gpu(GpuSolver& g, int step);
// Momentum of every due region on the device, face depths after a broken
// wall, flux sponge, boundary fluxes of children; then the new fluxes of the
// regions whose copy-back flag is set reach the host.
void tsunami_momentum_gpu(GpuSolver& g, int step);
// The monitor lines (step 1 and every 100 steps, from the host copies), the
// time-level change with the extremes of every region that advanced, and
// their copy-back schedule; the host copies that the monitor and the step's
// station rows read are brought up to date first.
void tsunami_change_gpu(GpuSolver& g, int step);

// What a reader takes of a region's host copies besides its new levels and
// fluxes.
struct CopyNeeds {
    bool old_levels = false;
    bool inflows = false;
};
// Copies to the host what region r's readers take and the device changed
// since the last copy.
void bring_copies_up_to_date(GpuSolver& g, int r, CopyNeeds needs = {});
// Sets region r's copy-back flag for its next advance: on when any output
// (snapshot time test of each of the eight settings), a station row of a
// station in the region or a monitor line falls on a step from that advance up to the one before the
// following advance; the synchronise flag on for the monitor steps.
void schedule_copy_back(GpuSolver& g, int r, int step);

}  // namespace surge
