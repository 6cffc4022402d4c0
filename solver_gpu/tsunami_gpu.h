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

// Module data of the GPU build.
struct TsunamiGpu {
    int mydevice = 0;  // device ordinal of the run
    int devnum = 0;    // devices present
    bool pinned = false;
    // Per region (index = region number, 1..na used): whether the mass and
    // momentum drivers of its next advance ask for its new fields, and
    // whether its kernels then wait for the device at their end.
    std::array<uint8_t, 22> get_device_val{};
    std::array<uint8_t, 22> output_maxmin{};
    // Per region (index r - 1): the coastal extract point and land point
    // number of every cell, the land point count and the land records
    // (deRariruv.h); maxsdt and sdarrt1d hold maxnland points in each region.
    std::vector<RegionPointMaps> points;
    int maxnland = 0;

    RegionPointMaps& region_points(int r) { return points[static_cast<size_t>(r - 1)]; }
    const RegionPointMaps& region_points(int r) const { return points[static_cast<size_t>(r - 1)]; }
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
