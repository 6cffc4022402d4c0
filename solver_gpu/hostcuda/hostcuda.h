// The project's own host implementation of the part of the CUDA runtime that
// the GPU build uses, so that the same kernel sources run on the CPU.
//
// Device memory is host memory; every runtime call is checked against the
// ledgers of allocations and registrations. A kernel's blocks are shared
// among the host's OpenMP threads, each block on one thread, as a device
// runs them in no fixed order (tests may run them one after the other in a
// chosen order instead); a block's threads run either as a plain loop or,
// for kernels declared cooperative, as fibers that meet at block barriers
// and warp shuffles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

// Qualifiers: plain C++ on the host.
#define __global__
#define __device__
#define __host__
#define __constant__
#define __shared__ static
#define __forceinline__ inline
#define __restrict__ __restrict

// Error codes; the values are those the runtime reports.
enum cudaError_t : int {
    cudaSuccess = 0,
    cudaErrorInvalidValue = 1,
    cudaErrorMemoryAllocation = 2,
    cudaErrorInvalidConfiguration = 9,
    cudaErrorInvalidSymbol = 13,
    cudaErrorInvalidMemcpyDirection = 21,
    cudaErrorInsufficientDriver = 35,
    cudaErrorNoDevice = 100,
    cudaErrorInvalidDevice = 101,
    cudaErrorSetOnActiveProcess = 708,
    cudaErrorHostMemoryAlreadyRegistered = 712,
    cudaErrorHostMemoryNotRegistered = 713,
    cudaErrorLaunchFailure = 719,
};
using cudaError = cudaError_t;

enum cudaMemcpyKind : int {
    cudaMemcpyHostToHost = 0,
    cudaMemcpyHostToDevice = 1,
    cudaMemcpyDeviceToHost = 2,
    cudaMemcpyDeviceToDevice = 3,
};

inline constexpr unsigned int cudaDeviceMapHost = 8;
inline constexpr unsigned int cudaHostRegisterMapped = 2;

struct dim3 {
    unsigned int x = 1, y = 1, z = 1;
    constexpr dim3(unsigned int vx = 1, unsigned int vy = 1, unsigned int vz = 1) : x(vx), y(vy), z(vz) {}
};
using uint3 = dim3;

// The device properties the GPU build reads.
struct cudaDeviceProp {
    char name[256];
    size_t totalGlobalMem;
    size_t totalConstMem;
    int warpSize;
    int maxThreadsPerBlock;
    int maxThreadsDim[3];
    int maxGridSize[3];
    int major;
    int minor;
};

// Index registers of the running CUDA thread. Constant-initialised, so a
// kernel reads them without a call to a thread-local wrapper.
extern thread_local constinit dim3 threadIdx, blockIdx, blockDim, gridDim;

cudaError_t cudaGetDeviceCount(int* count);
cudaError_t cudaSetDevice(int device);
cudaError_t cudaSetDeviceFlags(unsigned int flags);
cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device);
cudaError_t cudaDriverGetVersion(int* version);
cudaError_t cudaRuntimeGetVersion(int* version);
cudaError_t cudaMalloc(void** ptr, size_t bytes);
template <class T>
cudaError_t cudaMalloc(T** ptr, size_t bytes) {
    return cudaMalloc(reinterpret_cast<void**>(ptr), bytes);
}
cudaError_t cudaFree(void* ptr);
cudaError_t cudaMemset(void* ptr, int value, size_t bytes);
cudaError_t cudaMemcpy(void* dst, const void* src, size_t bytes, cudaMemcpyKind kind);
cudaError_t cudaHostRegister(void* ptr, size_t bytes, unsigned int flags);
cudaError_t cudaHostUnregister(void* ptr);
cudaError_t cudaDeviceSynchronize();
cudaError_t cudaGetLastError();
const char* cudaGetErrorString(cudaError_t code);

namespace hostcuda {
// Copies into a constant symbol (a global of the host build).
cudaError_t copy_to_symbol(void* symbol, size_t symbol_bytes, const void* src, size_t bytes, size_t offset);
}  // namespace hostcuda

template <class T>
cudaError_t cudaMemcpyToSymbol(T& symbol, const void* src, size_t bytes, size_t offset = 0,
                               cudaMemcpyKind kind = cudaMemcpyHostToDevice) {
    if (kind != cudaMemcpyHostToDevice) return cudaErrorInvalidMemcpyDirection;
    return hostcuda::copy_to_symbol(static_cast<void*>(&symbol), sizeof(T), src, bytes, offset);
}

// Block barrier and warp exchange; only cooperative kernels may call them.
void __syncthreads();
namespace hostcuda {
uint64_t shuffle_xor(uint64_t bits, int lane_mask, int width);
void* dynamic_shared();
}  // namespace hostcuda
template <class T>
T __shfl_xor_sync(unsigned int /*mask*/, T var, int lane_mask, int width = 32) {
    static_assert(sizeof(T) <= sizeof(uint64_t), "a shuffled value is at most 8 bytes");
    uint64_t bits = 0;
    std::memcpy(&bits, &var, sizeof(T));
    bits = hostcuda::shuffle_xor(bits, lane_mask, width);
    T out;
    std::memcpy(&out, &bits, sizeof(T));
    return out;
}

namespace hostcuda {

// Kernels that use barriers or shuffles run their threads as fibers.
template <auto Kernel>
inline constexpr bool cooperative_kernel = false;

// A launch's work for one host thread, over the bound arguments `args`: a
// plain kernel's whole block, or one thread of a cooperative kernel.
using LaunchBody = void (*)(void* args);

// Runs a launch: checks the configuration and runs every block.
void launch(dim3 grid, dim3 block, size_t shared_bytes, bool cooperative, LaunchBody body, void* args);

// Every thread of the current block in turn, x fastest. Instantiated per
// kernel so that the kernel's body is inlined into the thread loop.
template <auto Kernel, class Bound>
void plain_block(void* args) {
    Bound& bound = *static_cast<Bound*>(args);
    const dim3 size = blockDim;
    for (unsigned z = 0; z < size.z; ++z)
        for (unsigned y = 0; y < size.y; ++y)
            for (unsigned x = 0; x < size.x; ++x) {
                threadIdx = dim3(x, y, z);
                std::apply(Kernel, bound);
            }
}

template <auto Kernel, class Bound>
void cooperative_thread(void* args) {
    std::apply(Kernel, *static_cast<Bound*>(args));
}

template <auto Kernel>
struct Launch {
    dim3 grid, block;
    size_t shared_bytes;
    template <class... Args>
    void operator()(Args&&... args) const {
        auto bound = std::make_tuple(std::forward<Args>(args)...);
        using Bound = decltype(bound);
        if constexpr (cooperative_kernel<Kernel>)
            launch(grid, block, shared_bytes, true, &cooperative_thread<Kernel, Bound>, &bound);
        else
            launch(grid, block, shared_bytes, false, &plain_block<Kernel, Bound>, &bound);
    }
};

}  // namespace hostcuda

// One launch macro for both builds: KERNEL_LAUNCH(kernel, grid, block, shared)(args...).
#define KERNEL_LAUNCH(kernel, grid, block, shared) (hostcuda::Launch<&kernel>{(grid), (block), (shared)})
// Declares, at global scope after its definition, a kernel that uses
// barriers or warp shuffles.
#define COOPERATIVE_KERNEL(kernel) \
    template <>                    \
    inline constexpr bool hostcuda::cooperative_kernel<&kernel> = true;
// A kernel's dynamic shared memory as an array of T.
#define DYNAMIC_SHARED(T, name) T* name = static_cast<T*>(hostcuda::dynamic_shared())
