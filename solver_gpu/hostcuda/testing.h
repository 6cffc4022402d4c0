// Test-only controls of the host runtime: the device table, failure
// injection, the order in which blocks run, and the ledgers of device
// allocations and host registrations. Programs never call these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hostcuda/hostcuda.h"

namespace hostcuda::testing {

struct DeviceTable {
    int count = 1;       // devices present
    bool driver = true;  // false: every call fails with cudaErrorInsufficientDriver
    std::string name = "Host CUDA Emulation";
    int warp_size = 32;
    int max_threads_per_block = 1024;
    int max_threads_dim[3] = {1024, 1024, 64};
    int max_grid_size[3] = {2147483647, 65535, 65535};
    int major = 7, minor = 5;
    size_t global_memory = size_t{4} << 30;
    size_t constant_memory = 65536;
    int driver_version = 13000;
    int runtime_version = 13000;
};

// Concurrent: blocks shared among the host's OpenMP threads, as a device
// runs them; the others run one block after another in the order named.
// By default only launches of 8192 threads or more are shared;
// set_block_order(Concurrent) shares every launch of two blocks or more.
enum class BlockOrder { Concurrent, Forward, Reverse, Random };

// Restores the default table, clears the ledgers, the call and copy
// counters, the injected failure, the last error and the current device,
// and runs blocks concurrently.
void reset();
void set_device_table(const DeviceTable& table);
// The n-th runtime call from now (1 = the next) returns `code`.
void fail_call(long n, cudaError_t code);
// The n-th call from now of the named runtime function (e.g. "cudaMalloc")
// returns `code`.
void fail_call_of(const std::string& function, long n, cudaError_t code);
// Runtime calls made since the last reset.
long calls();
// Device-to-host copies made (cudaMemcpy of a non-empty range) since the last
// reset.
long copies_to_host();
void set_block_order(BlockOrder order, uint32_t seed = 1);

// Ledgers.
size_t live_allocations();
size_t live_bytes();
size_t live_registrations();
// True when [p, p + bytes) lies inside one live allocation.
bool is_device_range(const void* p, size_t bytes);
int current_device();
// What went wrong in the last launch that failed inside a block (empty if none).
std::string last_launch_problem();
unsigned int device_flags();

}  // namespace hostcuda::testing
