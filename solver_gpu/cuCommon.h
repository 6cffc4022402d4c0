// Common ground of the device layer: the launch geometry constants and, for
// the build without the CUDA toolkit, the project's host runtime.
#pragma once

#if defined(__CUDACC__)
// One launch form for both builds: KERNEL_LAUNCH(kernel, grid, block, shared)(args...).
#define KERNEL_LAUNCH(kernel, grid, block, shared) kernel<<<(grid), (block), (shared)>>>
// Kernels with barriers or warp shuffles need nothing extra on a real device.
#define COOPERATIVE_KERNEL(kernel)
#define DYNAMIC_SHARED(T, name) extern __shared__ T name[]
#else
#include "hostcuda/hostcuda.h"
#endif

// Threads of a warp, which the warp shuffles assume.
#define WARP_SIZE 32
// Launch block width (x); blocks are BLOCK_SIZE x 8 threads.
#define BLOCK_SIZE 32
