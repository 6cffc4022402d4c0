// The solver side of the GPU build: the device selection and error stop, the
// start-up that moves every region onto the device, and the teardown.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "state/solver.h"

namespace surge {

// Module data of the GPU build.
struct TsunamiGpu {
    int mydevice = 0;  // device ordinal of the run
    int devnum = 0;    // devices present
    bool pinned = false;
    // Per region (index = region number, 1..na used): copy the fields back at
    // the next mass and momentum calls; synchronise after them.
    std::array<uint8_t, 22> get_device_val{};
    std::array<uint8_t, 22> output_maxmin{};
    // Per-cell maps (cell 1 first at index 1; index 0 unused) of the coastal
    // extract point number and the land-point number of every region.
    std::vector<std::vector<int32_t>> ext, landp;
    std::vector<int> nland;
    int maxnland = 0;
    // Land results per land point: maximum depth at 2p-1 and its time at 2p;
    // arrival times at (p-1)*nthr3 + t. Index 0 unused.
    std::vector<std::vector<float>> maxsdt, sdarrt1d;
};

struct GpuSolver {
    GpuSolver(std::ostream& console, std::ostream& errors) : s(console), err(errors) {}
    Solver s;
    std::ostream& err;  // runtime failure reports
    TsunamiGpu gpu;
};

// The device tables hold at most this many regions and thresholds per list.
inline constexpr int kGpuMaxRegions = 10;
inline constexpr int kGpuMaxThresholds = 20;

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
