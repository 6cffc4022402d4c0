// Regions built by hand and moved onto the device by the GPU start-up's
// device block, for tables of kernels against the CPU solver's procedures:
// the test fills the host state, puts it on the device, writes device fields
// (gpu_layer.h) and runs the host layer; the same host state serves the CPU
// twin.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

#include "deRariruv.h"
#include "gpu_layer.h"
#include "hostcuda/testing.h"
#include "state/solver.h"
#include "tsunami_gpu.h"

namespace devcase {

// A region of inum x jnum cells, the whole grid its window, still water of
// `depth` (non-linear: total depth `depth` too), every record sized as the
// CPU set-up sizes it and holding its start values.
surge::RegionState region(int inum, int jnum, surge::LongWave nl, float depth, float dx = 90.0f);

// Makes `child` region r's child covering parent cells jt (1-based first
// column, first row, last column, last row) at spacing ratio 3.
void nest(surge::RegionState& child, int base, const surge::RegionState& parent, const std::array<int, 4>& jt);

struct Case {
    std::ostringstream out, err;
    surge::GpuSolver g{out, err};
    surge::Solver& s() { return g.s; }
    surge::RegionState& region(int r) { return g.s.ts.region(r); }
    surge::DeviceLayer& layer() { return g.layer; }

    // Takes the regions (region 1 first) and sets the run's counts.
    void set_regions(std::vector<surge::RegionState> regions);
    // The GPU start-up's device block on the host state, through the GPU
    // solver's layer, on a fresh host runtime (blocks run concurrently).
    void to_device();
};

inline constexpr hostcuda::testing::BlockOrder kOrders[] = {
    hostcuda::testing::BlockOrder::Forward, hostcuda::testing::BlockOrder::Reverse,
    hostcuda::testing::BlockOrder::Random, hostcuda::testing::BlockOrder::Concurrent};

}  // namespace devcase
