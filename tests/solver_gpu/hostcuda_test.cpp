// The host runtime: ledgers, registration rules, injected failures, launch
// checks, and kernels whose threads meet at barriers and warp shuffles.
#include <gtest/gtest.h>
#include <omp.h>

#include <numeric>
#include <set>
#include <vector>

#include "cuCommon.h"
#include "hostcuda/testing.h"

namespace ht = hostcuda::testing;

// Block sum through shared memory with a tree of barriers: thread 0 of each
// block writes the sum of its block.
__global__ void BlockSum_Kernel(const int* in, int* out) {
    DYNAMIC_SHARED(int, part);
    const unsigned t = threadIdx.x;
    part[t] = in[blockIdx.x * blockDim.x + t];
    __syncthreads();
    for (unsigned half = blockDim.x / 2; half > 0; half /= 2) {
        if (t < half) part[t] += part[t + half];
        __syncthreads();
    }
    if (t == 0) out[blockIdx.x] = part[0];
}
COOPERATIVE_KERNEL(BlockSum_Kernel)

// Butterfly sum over each warp; every lane ends with the warp's sum.
__global__ void WarpSum_Kernel(const float* in, float* out) {
    const unsigned k = threadIdx.y * blockDim.x + threadIdx.x;
    float v = in[k];
    for (int mask = WARP_SIZE / 2; mask > 0; mask /= 2) v += __shfl_xor_sync(0xffffffffu, v, mask);
    out[k] = v;
}
COOPERATIVE_KERNEL(WarpSum_Kernel)

// Only the lower half of the block reaches the barrier: an error.
__global__ void HalfBarrier_Kernel(int* out) {
    if (threadIdx.x < blockDim.x / 2) {
        __syncthreads();
        out[threadIdx.x] = 1;
    }
}
COOPERATIVE_KERNEL(HalfBarrier_Kernel)

// A barrier in a kernel not declared cooperative.
__global__ void Undeclared_Kernel(int* out) {
    __syncthreads();
    out[threadIdx.x] = 1;
}

// Each block writes its number into one shared cell: the last block wins,
// so the result tells the order in which blocks ran.
__global__ void LastBlock_Kernel(int* out) {
    if (threadIdx.x == 0) *out = static_cast<int>(blockIdx.x);
}

// Each block records the host thread that ran it.
__global__ void HostThread_Kernel(int* out) {
    if (threadIdx.x == 0) out[blockIdx.x] = omp_get_thread_num();
}

// Sixteen values computed before a barrier and a shuffle, summed after
// them: the values live in registers across the switches to other threads.
__global__ void LiveAcrossSwitches_Kernel(long long* out) {
    const long long t = threadIdx.x, b = blockIdx.x;
    long long v[16];
    for (int q = 0; q < 16; ++q) v[q] = (q + 1) * t + b * b * q;
    __syncthreads();
    long long sum = __shfl_xor_sync(0xffffffffu, v[0], 1) - v[0];  // lane t^1 minus lane t: 1 - 2 (t % 2)
    for (int q = 0; q < 16; ++q) sum += v[q];
    out[b * blockDim.x + t] = sum;
}
COOPERATIVE_KERNEL(LiveAcrossSwitches_Kernel)

// Plain per-cell kernel: every thread writes its global index.
__global__ void Index_Kernel(int* out, int n) {
    const int i = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int j = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    if (i < n && j < 2) out[j * n + i] = j * 1000 + i;
}

namespace {

class HostCuda : public ::testing::Test {
protected:
    void SetUp() override { ht::reset(); }
    void TearDown() override { ht::reset(); }
};

template <class T>
T* device_copy(const std::vector<T>& v) {
    void* p = nullptr;
    EXPECT_EQ(cudaMalloc(&p, v.size() * sizeof(T)), cudaSuccess);
    EXPECT_EQ(cudaMemcpy(p, v.data(), v.size() * sizeof(T), cudaMemcpyHostToDevice), cudaSuccess);
    return static_cast<T*>(p);
}

template <class T>
std::vector<T> host_copy(const T* p, size_t n) {
    std::vector<T> v(n);
    EXPECT_EQ(cudaMemcpy(v.data(), p, n * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
    return v;
}

TEST_F(HostCuda, BarrierReductionGivesTheArithmeticSeriesInEveryBlockOrder) {
    // Blocks of 64 threads over 1..256: block b sums 64b+1 .. 64b+64.
    std::vector<int> in(256);
    std::iota(in.begin(), in.end(), 1);
    for (const ht::BlockOrder order :
         {ht::BlockOrder::Forward, ht::BlockOrder::Reverse, ht::BlockOrder::Random, ht::BlockOrder::Concurrent}) {
        ht::set_block_order(order, 7);
        int* d_in = device_copy(in);
        int* d_out = device_copy(std::vector<int>(4, 0));
        KERNEL_LAUNCH(BlockSum_Kernel, dim3(4), dim3(64), 64 * sizeof(int))(d_in, d_out);
        ASSERT_EQ(cudaGetLastError(), cudaSuccess) << ht::last_launch_problem();
        const std::vector<int> sums = host_copy(d_out, 4);
        for (int b = 0; b < 4; ++b) EXPECT_EQ(sums[static_cast<size_t>(b)], 64 * (64 * b) + 64 * 65 / 2) << b;
        cudaFree(d_in);
        cudaFree(d_out);
    }
}

TEST_F(HostCuda, WarpShuffleButterflyGivesEachWarpItsSum) {
    // A 32 x 2 block is two warps; warp w holds w*100 + lane.
    std::vector<float> in(64);
    for (int k = 0; k < 64; ++k) in[static_cast<size_t>(k)] = static_cast<float>((k / 32) * 100 + k % 32);
    float* d_in = device_copy(in);
    float* d_out = device_copy(std::vector<float>(64, 0.0f));
    KERNEL_LAUNCH(WarpSum_Kernel, dim3(1), dim3(32, 2), 0)(d_in, d_out);
    ASSERT_EQ(cudaGetLastError(), cudaSuccess) << ht::last_launch_problem();
    const std::vector<float> out = host_copy(d_out, 64);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(out[static_cast<size_t>(k)], k < 32 ? 496.0f : 3696.0f) << k;
}

TEST_F(HostCuda, BarrierNotReachedByEveryThreadFailsTheLaunch) {
    int* d = device_copy(std::vector<int>(32, 0));
    KERNEL_LAUNCH(HalfBarrier_Kernel, dim3(1), dim3(32), 0)(d);
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure);
    EXPECT_NE(ht::last_launch_problem().find("__syncthreads"), std::string::npos);
    // The failure is sticky, as on a device.
    EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
}

TEST_F(HostCuda, BarrierInAKernelNotDeclaredCooperativeFailsTheLaunch) {
    int* d = device_copy(std::vector<int>(32, 0));
    KERNEL_LAUNCH(Undeclared_Kernel, dim3(1), dim3(32), 0)(d);
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure);
}

TEST_F(HostCuda, BlockOrdersRunAsChosen) {
    int* d = device_copy(std::vector<int>(1, -1));
    const auto last = [&](ht::BlockOrder order, uint32_t seed) {
        ht::set_block_order(order, seed);
        KERNEL_LAUNCH(LastBlock_Kernel, dim3(16), dim3(32), 0)(d);
        EXPECT_EQ(cudaGetLastError(), cudaSuccess);
        return host_copy(d, 1)[0];
    };
    EXPECT_EQ(last(ht::BlockOrder::Forward, 1), 15);
    EXPECT_EQ(last(ht::BlockOrder::Reverse, 1), 0);
    // Some seed puts another block last; one seed always gives the same order.
    bool other = false;
    for (uint32_t seed = 1; seed <= 8 && !other; ++seed) other = last(ht::BlockOrder::Random, seed) != 15;
    EXPECT_TRUE(other);
    EXPECT_EQ(last(ht::BlockOrder::Random, 3), last(ht::BlockOrder::Random, 3));
}

TEST_F(HostCuda, PlainKernelCoversTheGridAndLeavesOutsideThreadsIdle) {
    // 70 columns in blocks of 32 x 8: three blocks across, the last part-filled.
    int* d = device_copy(std::vector<int>(140, -7));
    KERNEL_LAUNCH(Index_Kernel, dim3(3, 1), dim3(32, 8), 0)(d, 70);
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    const std::vector<int> out = host_copy(d, 140);
    for (int k = 0; k < 140; ++k) EXPECT_EQ(out[static_cast<size_t>(k)], (k / 70) * 1000 + k % 70);
}

TEST_F(HostCuda, ConcurrentBlocksRunOnSeveralHostThreadsEachWithItsOwnBlockState) {
    const int threads_before = omp_get_max_threads();
    omp_set_num_threads(2);
    ht::set_block_order(ht::BlockOrder::Concurrent);
    // 64 blocks of 64 threads over 1..4096: block b sums 64b+1 .. 64b+64 in
    // its own shared memory.
    std::vector<int> in(4096);
    std::iota(in.begin(), in.end(), 1);
    int* d_in = device_copy(in);
    int* d_out = device_copy(std::vector<int>(64, 0));
    KERNEL_LAUNCH(BlockSum_Kernel, dim3(64), dim3(64), 64 * sizeof(int))(d_in, d_out);
    ASSERT_EQ(cudaGetLastError(), cudaSuccess) << ht::last_launch_problem();
    const std::vector<int> sums = host_copy(d_out, 64);
    for (int b = 0; b < 64; ++b) EXPECT_EQ(sums[static_cast<size_t>(b)], 64 * (64 * b) + 64 * 65 / 2) << b;

    KERNEL_LAUNCH(HostThread_Kernel, dim3(64), dim3(32), 0)(d_out);
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    const std::vector<int> ran = host_copy(d_out, 64);
    EXPECT_EQ(std::set<int>(ran.begin(), ran.end()), (std::set<int>{0, 1}));
    omp_set_num_threads(threads_before);
}

TEST_F(HostCuda, ValuesLiveAcrossBarriersAndShufflesSurviveInEveryBlockOrder) {
    for (const ht::BlockOrder order : {ht::BlockOrder::Forward, ht::BlockOrder::Concurrent}) {
        ht::set_block_order(order);
        long long* d = device_copy(std::vector<long long>(8 * 64, 0));
        KERNEL_LAUNCH(LiveAcrossSwitches_Kernel, dim3(8), dim3(64), 0)(d);
        ASSERT_EQ(cudaGetLastError(), cudaSuccess) << ht::last_launch_problem();
        const std::vector<long long> out = host_copy(d, 8 * 64);
        for (long long b = 0; b < 8; ++b)
            for (long long t = 0; t < 64; ++t)
                // sum over q of (q+1) t + b^2 q = 136 t + 120 b^2, plus the shuffle's difference.
                EXPECT_EQ(out[static_cast<size_t>(b * 64 + t)], 136 * t + 120 * b * b + 1 - 2 * (t % 2))
                    << b << " " << t;
        cudaFree(d);
    }
}

TEST_F(HostCuda, ABlockThatFailsFailsTheLaunchInEveryBlockOrder) {
    struct Case {
        const char* problem;
        bool cooperative;
    };
    for (const ht::BlockOrder order : {ht::BlockOrder::Forward, ht::BlockOrder::Random, ht::BlockOrder::Concurrent})
        for (const Case& c : {Case{"__syncthreads", true}, Case{"not declared cooperative", false}}) {
            ht::reset();
            ht::set_block_order(order, 5);
            int* d = device_copy(std::vector<int>(32, 0));
            if (c.cooperative)
                KERNEL_LAUNCH(HalfBarrier_Kernel, dim3(16), dim3(32), 0)(d);
            else
                KERNEL_LAUNCH(Undeclared_Kernel, dim3(16), dim3(32), 0)(d);
            EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure) << c.problem;
            EXPECT_NE(ht::last_launch_problem().find(c.problem), std::string::npos) << ht::last_launch_problem();
            EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
        }
}

TEST_F(HostCuda, RefusedLaunchConfigurationsRunNothingAndSetTheLastError) {
    int* d = device_copy(std::vector<int>(1, -1));
    struct Case {
        dim3 grid, block;
    };
    for (const Case& c : {Case{dim3(1), dim3(2048)}, Case{dim3(1), dim3(1, 1, 128)}, Case{dim3(0), dim3(32)},
                          Case{dim3(1, 70000), dim3(32)}}) {
        KERNEL_LAUNCH(LastBlock_Kernel, c.grid, c.block, 0)(d);
        EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidConfiguration);
        EXPECT_EQ(cudaGetLastError(), cudaSuccess);  // read once, then cleared
        EXPECT_EQ(host_copy(d, 1)[0], -1);
    }
}

TEST_F(HostCuda, AllocationLedgerAndCopyDirections) {
    void* a = nullptr;
    ASSERT_EQ(cudaMalloc(&a, 400), cudaSuccess);
    EXPECT_EQ(ht::live_allocations(), 1u);
    EXPECT_EQ(ht::live_bytes(), 400u);
    std::vector<float> h(100, 1.5f), back(100, 0.0f);
    // Host memory passed where device memory belongs is refused, and the
    // copy may not run past the allocation.
    EXPECT_EQ(cudaMemcpy(h.data(), back.data(), 400, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpy(a, h.data(), 404, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpy(a, h.data(), 400, cudaMemcpyHostToDevice), cudaSuccess);
    EXPECT_EQ(cudaMemcpy(back.data(), a, 400, cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(back, h);
    EXPECT_EQ(cudaMemset(static_cast<char*>(a) + 200, 0, 200), cudaSuccess);
    EXPECT_EQ(cudaMemset(static_cast<char*>(a) + 200, 0, 201), cudaErrorInvalidValue);
    EXPECT_EQ(cudaFree(h.data()), cudaErrorInvalidValue);
    EXPECT_EQ(cudaFree(a), cudaSuccess);
    EXPECT_EQ(cudaFree(a), cudaErrorInvalidValue);  // freed twice
    EXPECT_EQ(ht::live_allocations(), 0u);
    EXPECT_EQ(ht::live_bytes(), 0u);
}

TEST_F(HostCuda, OverlappingRegistrationIsRefused) {
    std::vector<float> h(100);
    ASSERT_EQ(cudaHostRegister(h.data() + 10, 40, cudaHostRegisterMapped), cudaSuccess);
    struct Case {
        size_t first, count;
        cudaError_t expected;
    };
    // Registered: floats 10..19.
    for (const Case& c :
         {Case{0, 11, cudaErrorHostMemoryAlreadyRegistered}, Case{19, 5, cudaErrorHostMemoryAlreadyRegistered},
          Case{12, 2, cudaErrorHostMemoryAlreadyRegistered}, Case{0, 10, cudaSuccess}, Case{20, 80, cudaSuccess}})
        EXPECT_EQ(cudaHostRegister(h.data() + c.first, c.count * sizeof(float), cudaHostRegisterMapped), c.expected)
            << c.first << " " << c.count;
    EXPECT_EQ(ht::live_registrations(), 3u);
    EXPECT_EQ(cudaHostUnregister(h.data() + 11), cudaErrorHostMemoryNotRegistered);
    for (size_t first : {0u, 10u, 20u}) EXPECT_EQ(cudaHostUnregister(h.data() + first), cudaSuccess);
    EXPECT_EQ(ht::live_registrations(), 0u);
}

TEST_F(HostCuda, InjectedFailureHitsExactlyTheNthCall) {
    ht::fail_call(3, cudaErrorMemoryAllocation);
    void* p[4] = {};
    EXPECT_EQ(cudaMalloc(&p[0], 8), cudaSuccess);
    EXPECT_EQ(cudaMalloc(&p[1], 8), cudaSuccess);
    EXPECT_EQ(cudaMalloc(&p[2], 8), cudaErrorMemoryAllocation);
    EXPECT_EQ(p[2], nullptr);
    EXPECT_EQ(cudaMalloc(&p[3], 8), cudaSuccess);
    EXPECT_EQ(ht::live_allocations(), 3u);
}

TEST_F(HostCuda, DeviceTableDrivesCountPropertiesAndSelection) {
    ht::DeviceTable t;
    t.count = 2;
    t.name = std::string(300, 'x');  // longer than the property field
    t.warp_size = 16;
    ht::set_device_table(t);
    int n = 0;
    EXPECT_EQ(cudaGetDeviceCount(&n), cudaSuccess);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(cudaSetDevice(1), cudaSuccess);
    EXPECT_EQ(ht::current_device(), 1);
    EXPECT_EQ(cudaSetDevice(2), cudaErrorInvalidDevice);
    EXPECT_EQ(cudaSetDevice(-1), cudaErrorInvalidDevice);
    cudaDeviceProp prop;
    ASSERT_EQ(cudaGetDeviceProperties(&prop, 1), cudaSuccess);
    EXPECT_EQ(std::string(prop.name).size(), sizeof(prop.name) - 1);
    EXPECT_EQ(prop.warpSize, 16);

    t.count = 0;
    ht::set_device_table(t);
    EXPECT_EQ(cudaGetDeviceCount(&n), cudaErrorNoDevice);
    EXPECT_EQ(n, 0);

    t.count = 1;
    t.driver = false;
    ht::set_device_table(t);
    EXPECT_EQ(cudaGetDeviceCount(&n), cudaErrorInsufficientDriver);
    EXPECT_STREQ(cudaGetErrorString(cudaErrorInsufficientDriver),
                 "CUDA driver version is insufficient for CUDA runtime version");
}

}  // namespace
