// The solver side of the GPU build: the device selection and error stop, the
// start-up that moves every region onto the device, and the teardown.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "deRariruv.h"
#include "state/solver.h"

namespace surge {

// What of a region's host copies lags behind its device fields: set where a
// kernel changes a field, cleared when the field is copied back. A region
// of step multiple rt > 1 changes between its own advances too (a finer
// child's feedback into its levels, the flux sponge of a top-level region,
// a child's boundary fluxes), so readers bring the copies they take up to
// date first (bring_copies_up_to_date).
struct HostCopyLag {
    bool new_levels = false;  // level 2 of z and dz
    bool old_levels = false;  // level 1 of z and dz (the time-level change writes it)
    bool fluxes = false;      // the new m and n
    bool inflows = false;     // a child's west and south edge inflows
};

// Module data of the GPU build.
struct TsunamiGpu {
    int mydevice = 0;  // device ordinal of the run
    int devnum = 0;    // devices present
    bool pinned = false;
    // Per region (index = region number, 1..na used): copy the fields back at
    // the next mass and momentum calls; synchronise after them.
    std::array<uint8_t, 22> get_device_val{};
    std::array<uint8_t, 22> output_maxmin{};
    std::array<HostCopyLag, 22> lag{};  // index = region number
    // Per region (index r - 1): the coastal extract point and land point
    // number of every cell, the land point count and the land records
    // (deRariruv.h); maxsdt and sdarrt1d hold maxnland points in each region.
    std::vector<RegionPointMaps> points;
    int maxnland = 0;

    RegionPointMaps& region_points(int r) { return points[static_cast<size_t>(r - 1)]; }
    const RegionPointMaps& region_points(int r) const { return points[static_cast<size_t>(r - 1)]; }
    HostCopyLag& lag_of(int r) { return lag[static_cast<size_t>(r)]; }
};

// The GPU solver: the solver state of the CPU build, the module data of the
// GPU build and the device layer that holds the device side of the run.
struct GpuSolver {
    GpuSolver(std::ostream& console, std::ostream& errors) : s(console), err(errors), layer(errors) {}
    Solver s;
    std::ostream& err;  // runtime failure reports
    TsunamiGpu gpu;
    DeviceLayer layer;
};

// The device ordinal of the second command-line argument (list-directed: the
// number ends at a blank, comma or slash). Stops the run when it is no number.
int read_device_number(std::ostream& out, const std::string& arg);

// Stops the run with the three-line GPU error when status is not 0.
void check_gpu(std::ostream& out, int status, const std::string& label);
void tgpu_init(GpuSolver& g, int device);
void tgpu_destroy(GpuSolver& g, int r, int nl, int dispersive, int nep, int c1, int c2, int nland, int c3);

// The CPU set-up followed by the device block and the first face depths.
void tsunami_init_gpu(GpuSolver& g);
// The device block of the start-up on a host state already set up: the
// point maps, device selection, run constants, every region's arrays and
// the first face depths.
void tsunami_init_device(GpuSolver& g);
// Releases every region's device data, then the host state.
void tsunami_destroy_gpu(GpuSolver& g);

}  // namespace surge
