// Marks small helpers that the CPU solver and the device kernels share: on
// the device build they compile for both sides, elsewhere they are plain
// inline functions.
#pragma once

#if defined(__CUDACC__)
#define SURGE_HD __host__ __device__
#else
#define SURGE_HD
#endif
