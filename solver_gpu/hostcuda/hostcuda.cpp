#include "hostcuda/hostcuda.h"

#include <omp.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "hostcuda/testing.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define HOSTCUDA_ASAN 1
#else
#define HOSTCUDA_ASAN 0
#endif

thread_local constinit dim3 threadIdx, blockIdx, blockDim, gridDim;

namespace hostcuda {

namespace {

struct Runtime {
    testing::DeviceTable table;
    int device = 0;
    unsigned int flags = 0;
    cudaError_t last = cudaSuccess;    // cleared by cudaGetLastError
    cudaError_t sticky = cudaSuccess;  // a failed kernel: every later call returns it
    long calls = 0;
    long fail_at = 0;
    cudaError_t fail_code = cudaSuccess;
    std::string fail_name;  // with fail_at: the fail_at-th call of this function
    long named_calls = 0;
    long copies_to_host = 0;                    // device-to-host copies made
    std::map<uintptr_t, size_t> allocations;    // start -> bytes
    std::map<uintptr_t, size_t> registrations;  // start -> bytes
    size_t bytes = 0;
    testing::BlockOrder order = testing::BlockOrder::Concurrent;
    // Launches of fewer threads run in the calling thread, and a launch
    // wakes one host thread per this many of its threads at most: waking
    // more would cost more than it saves, the more so on a busy machine.
    unsigned long long concurrent_threads = 8192;
    std::mt19937 random{1};
    std::string problem;
};

Runtime& rt() {
    static Runtime r;
    return r;
}

cudaError_t record(cudaError_t e) {
    if (e != cudaSuccess) rt().last = e;
    return e;
}

// Every runtime call starts here: counts the call and applies the missing
// driver, a sticky kernel failure or an injected failure.
cudaError_t enter(const char* function) {
    Runtime& r = rt();
    ++r.calls;
    if (!r.table.driver) return record(cudaErrorInsufficientDriver);
    if (r.sticky != cudaSuccess) return record(r.sticky);
    if (r.fail_at != 0) {
        const bool named = !r.fail_name.empty();
        if (named && r.fail_name == function) ++r.named_calls;
        if ((named && r.fail_name == function && r.named_calls == r.fail_at) || (!named && r.calls == r.fail_at)) {
            r.fail_at = 0;
            return record(r.fail_code);
        }
    }
    return cudaSuccess;
}

// The live allocation holding [p, p + bytes), or end().
std::map<uintptr_t, size_t>::const_iterator holder(const std::map<uintptr_t, size_t>& m, const void* p, size_t bytes) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    auto it = m.upper_bound(a);
    if (it == m.begin()) return m.end();
    --it;
    if (a - it->first + bytes > it->second && !(bytes == 0 && a - it->first <= it->second)) return m.end();
    return it;
}

bool device_range(const void* p, size_t bytes) {
    if (bytes == 0) return true;
    return p != nullptr && holder(rt().allocations, p, bytes) != rt().allocations.end();
}

// ---- Fibers of a cooperative block ------------------------------------------

#if defined(__x86_64__)
// A suspended fiber is its stack pointer: the switch pushes the callee-saved
// registers onto the stack it leaves and pops them from the one it enters.
// Unlike swapcontext it makes no signal-mask system call, which would cost
// more than the kernel's work. The floating-point control words are not
// switched (saving and loading them would be most of the switch's cost):
// every fiber starts with its launching thread's, and nothing changes them.
struct Context {
    void* sp = nullptr;
};

extern "C" void hostcuda_fiber_switch(void** save_sp, void* load_sp);
asm(R"(
    .text
    .globl hostcuda_fiber_switch
    .hidden hostcuda_fiber_switch
    .type hostcuda_fiber_switch, @function
hostcuda_fiber_switch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size hostcuda_fiber_switch, .-hostcuda_fiber_switch
)");

// A fresh fiber's stack as the switch leaves it: six zeroed registers and
// `entry` as the return address, above it a null return address for `entry`
// (which never returns), the stack aligned as after a call.
void make_context(Context& c, char* stack, size_t bytes, void (*entry)()) {
    auto** sp = reinterpret_cast<void**>((reinterpret_cast<uintptr_t>(stack) + bytes) & ~uintptr_t{15});
    *--sp = nullptr;
    *--sp = reinterpret_cast<void*>(entry);
    for (int i = 0; i < 6; ++i) *--sp = nullptr;
    c.sp = sp;
}

void switch_context(Context& from, Context& to) { hostcuda_fiber_switch(&from.sp, to.sp); }
#else
struct Context {
    ucontext_t uc{};
};

void make_context(Context& c, char* stack, size_t bytes, void (*entry)()) {
    getcontext(&c.uc);
    c.uc.uc_stack.ss_sp = stack;
    c.uc.uc_stack.ss_size = bytes;
    c.uc.uc_link = nullptr;
    makecontext(&c.uc, entry, 0);
}

void switch_context(Context& from, Context& to) { swapcontext(&from.uc, &to.uc); }
#endif

enum class FiberState { Ready, AtBarrier, AtShuffle, Done };

struct Fiber {
    Context ctx;
    FiberState state = FiberState::Ready;
    dim3 tid;
    uint64_t in = 0, out = 0;
    int lane_mask = 0, width = 32;
    char* stack = nullptr;
};

constexpr size_t kStackBytes = HOSTCUDA_ASAN ? 512 * 1024 : 128 * 1024;
constexpr int kWarp = 32;

struct StackRelease {
    size_t bytes = 0;
    void operator()(char* p) const { munmap(p, bytes); }
};

// Fiber stacks are mapped, not taken from the heap: a leak check at exit
// would otherwise scan every host thread's hundreds of megabytes of them.
std::unique_ptr<char, StackRelease> map_stacks(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return std::unique_ptr<char, StackRelease>(static_cast<char*>(p), StackRelease{bytes});
}

// The fibers of the block that a host thread runs, kept from one launch to
// the next with their stacks.
struct Block {
    std::vector<Fiber> fibers;
    std::unique_ptr<char, StackRelease> stacks;
    size_t stack_count = 0;
    Context scheduler;
    Fiber* current = nullptr;
    LaunchBody body = nullptr;
    void* args = nullptr;
    const void* sched_stack = nullptr;
    size_t sched_size = 0;
    void* sched_fake = nullptr;
};

thread_local Block* g_block = nullptr;
thread_local std::vector<unsigned char>* g_shared = nullptr;

// A call that only a cooperative kernel may make, made from a plain one.
struct NotCooperative {};

void switch_to_scheduler(bool finishing) {
    Block& b = *g_block;
#if HOSTCUDA_ASAN
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(finishing ? nullptr : &fake, b.sched_stack, b.sched_size);
    switch_context(b.current->ctx, b.scheduler);
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#else
    (void)finishing;
    switch_context(b.current->ctx, b.scheduler);
#endif
}

void fiber_main() {
    Block& b = *g_block;
#if HOSTCUDA_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &b.sched_stack, &b.sched_size);
#endif
    b.body(b.args);
    b.current->state = FiberState::Done;
    switch_to_scheduler(true);
    __builtin_unreachable();
}

void resume(Block& b, Fiber& f) {
    b.current = &f;
    threadIdx = f.tid;
#if HOSTCUDA_ASAN
    __sanitizer_start_switch_fiber(&b.sched_fake, f.stack, kStackBytes);
    switch_context(b.scheduler, f.ctx);
    __sanitizer_finish_switch_fiber(b.sched_fake, nullptr, nullptr);
#else
    switch_context(b.scheduler, f.ctx);
#endif
}

// Makes b ready for blocks of `block` threads running `body`.
void prepare_fibers(Block& b, dim3 block, LaunchBody body, void* args) {
    const size_t threads = static_cast<size_t>(block.x) * block.y * block.z;
    // Stacks are kept from one launch to the next: filling a fresh block's
    // worth for every launch would cost more than the kernel.
    if (b.stack_count < threads) {
        b.stacks.reset();
        b.stacks = map_stacks(threads * kStackBytes);
        b.stack_count = threads;
    }
    b.fibers.resize(threads);
    size_t t = 0;
    for (unsigned z = 0; z < block.z; ++z)
        for (unsigned y = 0; y < block.y; ++y)
            for (unsigned x = 0; x < block.x; ++x, ++t) {
                Fiber& f = b.fibers[t];
                f.tid = dim3(x, y, z);
                f.stack = b.stacks.get() + t * kStackBytes;
            }
    b.body = body;
    b.args = args;
}

// Runs one block's threads as fibers until all end; false with a
// description when they cannot all end (a barrier or a shuffle that not
// every thread reaches).
bool run_fibers(Block& b, std::string& problem) {
    const int n = static_cast<int>(b.fibers.size());
    for (int t = 0; t < n; ++t) {
        Fiber& f = b.fibers[static_cast<size_t>(t)];
        f.state = FiberState::Ready;
        // Stack tops a whole number of pages apart would share cache sets.
        make_context(f.ctx, f.stack, kStackBytes - static_cast<size_t>(t % 61) * 64, fiber_main);
#if HOSTCUDA_ASAN
        // The frames of a finished fiber's last switch never return: their
        // redzones would stay poisoned under the next block's frames.
        __asan_unpoison_memory_region(f.stack + kStackBytes - 8192, 8192);
#endif
    }
    const int warps = (n + kWarp - 1) / kWarp;
    for (;;) {
        int done = 0;
        for (Fiber& f : b.fibers) {
            if (f.state == FiberState::Ready) resume(b, f);
            done += f.state == FiberState::Done;
        }
        if (done == n) return true;
        bool released = false;
        for (int w = 0; w < warps; ++w) {
            const int first = w * kWarp, last = std::min(n, first + kWarp);
            int at = 0;
            for (int t = first; t < last; ++t) at += b.fibers[static_cast<size_t>(t)].state == FiberState::AtShuffle;
            if (at == 0) continue;
            if (at != last - first) {
                problem = "warp shuffle not reached by every thread of warp " + std::to_string(w);
                return false;
            }
            for (int t = first; t < last; ++t) {
                Fiber& f = b.fibers[static_cast<size_t>(t)];
                const int lane = t - first, seg = lane - lane % f.width;
                const int src = seg + ((lane % f.width) ^ f.lane_mask);
                f.out = (f.lane_mask >= f.width || first + src >= last) ? f.in
                                                                        : b.fibers[static_cast<size_t>(first + src)].in;
            }
            for (int t = first; t < last; ++t) b.fibers[static_cast<size_t>(t)].state = FiberState::Ready;
            released = true;
        }
        if (released) continue;
        if (done > 0) {
            problem = "__syncthreads not reached by every thread of the block";
            return false;
        }
        for (Fiber& f : b.fibers) f.state = FiberState::Ready;
    }
}

// Runs blocks of one launch in the calling host thread.
class BlockRunner {
public:
    BlockRunner(dim3 grid, dim3 block, size_t shared_bytes, bool cooperative, LaunchBody body, void* args)
        : grid_(grid), cooperative_(cooperative), body_(body), args_(args) {
        gridDim = grid;
        blockDim = block;
        // Shared memory starts with a pattern, not zeros, as real memory would.
        shared_.resize(shared_bytes);
        g_shared = &shared_;
        if (cooperative) prepare_fibers(fibers_, block, body, args);
    }
    ~BlockRunner() { g_shared = nullptr; }
    BlockRunner(const BlockRunner&) = delete;
    BlockRunner& operator=(const BlockRunner&) = delete;

    // Runs block b (linear, x fastest); false with a description when it
    // fails.
    bool run(unsigned long long b, std::string& problem) {
        blockIdx = dim3(static_cast<unsigned>(b % grid_.x), static_cast<unsigned>(b / grid_.x % grid_.y),
                        static_cast<unsigned>(b / grid_.x / grid_.y));
        std::fill(shared_.begin(), shared_.end(), static_cast<unsigned char>(0xA5));
        if (cooperative_) {
            g_block = &fibers_;
            const bool ok = run_fibers(fibers_, problem);
            g_block = nullptr;
#if HOSTCUDA_ASAN
            // Fibers left inside the kernel never return from their frames.
            if (!ok)
                for (Fiber& f : fibers_.fibers) __asan_unpoison_memory_region(f.stack, kStackBytes);
#endif
            return ok;
        }
        try {
            body_(args_);
        } catch (const NotCooperative&) {
            problem = "a barrier or shuffle in a kernel not declared cooperative";
            return false;
        }
        return true;
    }

private:
    dim3 grid_;
    bool cooperative_;
    LaunchBody body_;
    void* args_;
    // Per host thread, kept from one launch to the next.
    static thread_local std::vector<unsigned char> shared_;
    static thread_local Block fibers_;
};

thread_local std::vector<unsigned char> BlockRunner::shared_;
thread_local Block BlockRunner::fibers_;

}  // namespace

cudaError_t copy_to_symbol(void* symbol, size_t symbol_bytes, const void* src, size_t bytes, size_t offset) {
    if (cudaError_t e = enter("cudaMemcpyToSymbol")) return e;
    if (offset > symbol_bytes || bytes > symbol_bytes - offset || (bytes > 0 && src == nullptr))
        return record(cudaErrorInvalidValue);
    if (bytes > 0) std::memcpy(static_cast<char*>(symbol) + offset, src, bytes);
    return cudaSuccess;
}

uint64_t shuffle_xor(uint64_t bits, int lane_mask, int width) {
    if (g_block == nullptr) throw NotCooperative{};
    Fiber& f = *g_block->current;
    f.in = bits;
    f.lane_mask = lane_mask;
    f.width = (width > 0 && width <= kWarp && (width & (width - 1)) == 0) ? width : kWarp;
    f.state = FiberState::AtShuffle;
    switch_to_scheduler(false);
    return g_block->current->out;
}

void* dynamic_shared() { return g_shared != nullptr && !g_shared->empty() ? g_shared->data() : nullptr; }

void launch(dim3 grid, dim3 block, size_t shared_bytes, bool cooperative, LaunchBody body, void* args) {
    Runtime& r = rt();
    if (r.sticky != cudaSuccess) return;
    const testing::DeviceTable& d = r.table;
    const unsigned long long threads = 1ULL * block.x * block.y * block.z;
    if (!d.driver) {
        record(cudaErrorInsufficientDriver);
        return;
    }
    if (threads == 0 || grid.x == 0 || grid.y == 0 || grid.z == 0 ||
        threads > static_cast<unsigned long long>(d.max_threads_per_block) ||
        block.x > static_cast<unsigned>(d.max_threads_dim[0]) ||
        block.y > static_cast<unsigned>(d.max_threads_dim[1]) ||
        block.z > static_cast<unsigned>(d.max_threads_dim[2]) || grid.x > static_cast<unsigned>(d.max_grid_size[0]) ||
        grid.y > static_cast<unsigned>(d.max_grid_size[1]) || grid.z > static_cast<unsigned>(d.max_grid_size[2])) {
        record(cudaErrorInvalidConfiguration);
        return;
    }
    const unsigned long long blocks = 1ULL * grid.x * grid.y * grid.z;
    std::string problem;
    // Blocks are independent, as on a device: shared among the host's
    // threads, each running whole blocks.
    const unsigned long long share = std::max(r.concurrent_threads, 1ULL);
    const int team = static_cast<int>(
        std::min({blocks, blocks * threads / share, static_cast<unsigned long long>(omp_get_max_threads())}));
    if (r.order == testing::BlockOrder::Concurrent && blocks > 1 && blocks * threads >= r.concurrent_threads &&
        !omp_in_parallel() && team > 1) {
        std::atomic<bool> failed{false};
        const auto count = static_cast<long long>(blocks);
#pragma omp parallel num_threads(team)
        {
            BlockRunner runner(grid, block, shared_bytes, cooperative, body, args);
#pragma omp for schedule(static)
            for (long long b = 0; b < count; ++b) {
                if (failed.load(std::memory_order_relaxed)) continue;
                std::string p;
                if (!runner.run(static_cast<unsigned long long>(b), p)) {
#pragma omp critical(hostcuda_launch_problem)
                    if (!failed.exchange(true)) problem = p;
                }
            }
        }
    } else {
        BlockRunner runner(grid, block, shared_bytes, cooperative, body, args);
        if (r.order == testing::BlockOrder::Random) {
            std::vector<unsigned long long> order(blocks);
            std::iota(order.begin(), order.end(), 0ULL);
            std::shuffle(order.begin(), order.end(), r.random);
            for (const unsigned long long b : order)
                if (!runner.run(b, problem)) break;
        } else {
            const bool reverse = r.order == testing::BlockOrder::Reverse;
            for (unsigned long long n = 0; n < blocks; ++n)
                if (!runner.run(reverse ? blocks - 1 - n : n, problem)) break;
        }
    }
    if (!problem.empty()) {
        r.problem = problem;
        r.sticky = record(cudaErrorLaunchFailure);
    }
}

namespace testing {

void reset() {
    Runtime& r = rt();
    for (auto& [p, n] : r.allocations) std::free(reinterpret_cast<void*>(p));
    r.~Runtime();
    new (&r) Runtime();
}
void set_device_table(const DeviceTable& table) { rt().table = table; }
void fail_call(long n, cudaError_t code) {
    rt().fail_at = rt().calls + n;
    rt().fail_code = code;
    rt().fail_name.clear();
}
void fail_call_of(const std::string& function, long n, cudaError_t code) {
    rt().fail_at = n;
    rt().fail_code = code;
    rt().fail_name = function;
    rt().named_calls = 0;
}
long calls() { return rt().calls; }
long copies_to_host() { return rt().copies_to_host; }
void set_block_order(BlockOrder order, uint32_t seed) {
    rt().order = order;
    if (order == BlockOrder::Concurrent) rt().concurrent_threads = 0;
    rt().random.seed(seed);
}
size_t live_allocations() { return rt().allocations.size(); }
size_t live_bytes() { return rt().bytes; }
size_t live_registrations() { return rt().registrations.size(); }
bool is_device_range(const void* p, size_t bytes) { return device_range(p, bytes); }
int current_device() { return rt().device; }
unsigned int device_flags() { return rt().flags; }
std::string last_launch_problem() { return rt().problem; }

}  // namespace testing

}  // namespace hostcuda

using hostcuda::enter;
using hostcuda::record;
using hostcuda::rt;

void __syncthreads() {
    using namespace hostcuda;
    if (g_block == nullptr) throw NotCooperative{};
    g_block->current->state = FiberState::AtBarrier;
    switch_to_scheduler(false);
}

cudaError_t cudaGetDeviceCount(int* count) {
    if (count != nullptr) *count = 0;
    if (cudaError_t e = enter("cudaGetDeviceCount")) return e;
    if (count == nullptr) return record(cudaErrorInvalidValue);
    if (rt().table.count <= 0) return record(cudaErrorNoDevice);
    *count = rt().table.count;
    return cudaSuccess;
}

cudaError_t cudaSetDevice(int device) {
    if (cudaError_t e = enter("cudaSetDevice")) return e;
    if (device < 0 || device >= rt().table.count) return record(cudaErrorInvalidDevice);
    rt().device = device;
    return cudaSuccess;
}

cudaError_t cudaSetDeviceFlags(unsigned int flags) {
    if (cudaError_t e = enter("cudaSetDeviceFlags")) return e;
    rt().flags = flags;
    return cudaSuccess;
}

cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device) {
    if (cudaError_t e = enter("cudaGetDeviceProperties")) return e;
    const hostcuda::testing::DeviceTable& d = rt().table;
    if (prop == nullptr) return record(cudaErrorInvalidValue);
    if (device < 0 || device >= d.count) return record(cudaErrorInvalidDevice);
    std::memset(prop, 0, sizeof(*prop));
    const size_t n = std::min(d.name.size(), sizeof(prop->name) - 1);
    std::memcpy(prop->name, d.name.data(), n);
    prop->totalGlobalMem = d.global_memory;
    prop->totalConstMem = d.constant_memory;
    prop->warpSize = d.warp_size;
    prop->maxThreadsPerBlock = d.max_threads_per_block;
    for (int i = 0; i < 3; ++i) {
        prop->maxThreadsDim[i] = d.max_threads_dim[i];
        prop->maxGridSize[i] = d.max_grid_size[i];
    }
    prop->major = d.major;
    prop->minor = d.minor;
    return cudaSuccess;
}

cudaError_t cudaDriverGetVersion(int* version) {
    // Without a driver the version query succeeds with 0, as the runtime does.
    ++rt().calls;
    if (version == nullptr) return record(cudaErrorInvalidValue);
    *version = rt().table.driver ? rt().table.driver_version : 0;
    return cudaSuccess;
}

cudaError_t cudaRuntimeGetVersion(int* version) {
    ++rt().calls;
    if (version == nullptr) return record(cudaErrorInvalidValue);
    *version = rt().table.runtime_version;
    return cudaSuccess;
}

cudaError_t cudaMalloc(void** ptr, size_t bytes) {
    if (ptr != nullptr) *ptr = nullptr;
    if (cudaError_t e = enter("cudaMalloc")) return e;
    if (ptr == nullptr) return record(cudaErrorInvalidValue);
    auto& r = rt();
    if (bytes > r.table.global_memory - std::min(r.bytes, r.table.global_memory))
        return record(cudaErrorMemoryAllocation);
    void* p = std::malloc(std::max<size_t>(bytes, 1));
    if (p == nullptr) return record(cudaErrorMemoryAllocation);
    // Fresh device memory holds a pattern, not zeros.
    std::memset(p, 0xA5, bytes);
    r.allocations[reinterpret_cast<uintptr_t>(p)] = bytes;
    r.bytes += bytes;
    *ptr = p;
    return cudaSuccess;
}

cudaError_t cudaFree(void* ptr) {
    if (cudaError_t e = enter("cudaFree")) return e;
    if (ptr == nullptr) return cudaSuccess;
    auto& r = rt();
    auto it = r.allocations.find(reinterpret_cast<uintptr_t>(ptr));
    if (it == r.allocations.end()) return record(cudaErrorInvalidValue);
    r.bytes -= it->second;
    r.allocations.erase(it);
    std::free(ptr);
    return cudaSuccess;
}

cudaError_t cudaMemset(void* ptr, int value, size_t bytes) {
    if (cudaError_t e = enter("cudaMemset")) return e;
    if (!hostcuda::device_range(ptr, bytes)) return record(cudaErrorInvalidValue);
    if (bytes > 0) std::memset(ptr, value, bytes);
    return cudaSuccess;
}

cudaError_t cudaMemcpy(void* dst, const void* src, size_t bytes, cudaMemcpyKind kind) {
    if (cudaError_t e = enter("cudaMemcpy")) return e;
    if (bytes == 0) return cudaSuccess;
    if (dst == nullptr || src == nullptr) return record(cudaErrorInvalidValue);
    const bool dst_dev = hostcuda::device_range(dst, bytes), src_dev = hostcuda::device_range(src, bytes);
    bool ok = false;
    switch (kind) {
        case cudaMemcpyHostToDevice: ok = dst_dev && !src_dev; break;
        case cudaMemcpyDeviceToHost: ok = src_dev && !dst_dev; break;
        case cudaMemcpyDeviceToDevice: ok = src_dev && dst_dev; break;
        case cudaMemcpyHostToHost: ok = !src_dev && !dst_dev; break;
        default: return record(cudaErrorInvalidMemcpyDirection);
    }
    if (!ok) return record(cudaErrorInvalidValue);
    std::memmove(dst, src, bytes);
    if (kind == cudaMemcpyDeviceToHost) ++rt().copies_to_host;
    return cudaSuccess;
}

cudaError_t cudaHostRegister(void* ptr, size_t bytes, unsigned int flags) {
    (void)flags;
    if (cudaError_t e = enter("cudaHostRegister")) return e;
    if (ptr == nullptr || bytes == 0) return record(cudaErrorInvalidValue);
    auto& regs = rt().registrations;
    const uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    // A range overlapping a registered one is refused.
    auto next = regs.lower_bound(a);
    if (next != regs.end() && next->first < a + bytes) return record(cudaErrorHostMemoryAlreadyRegistered);
    if (next != regs.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second > a) return record(cudaErrorHostMemoryAlreadyRegistered);
    }
    regs[a] = bytes;
    return cudaSuccess;
}

cudaError_t cudaHostUnregister(void* ptr) {
    if (cudaError_t e = enter("cudaHostUnregister")) return e;
    auto& regs = rt().registrations;
    auto it = regs.find(reinterpret_cast<uintptr_t>(ptr));
    if (it == regs.end()) return record(cudaErrorHostMemoryNotRegistered);
    regs.erase(it);
    return cudaSuccess;
}

cudaError_t cudaDeviceSynchronize() { return enter("cudaDeviceSynchronize"); }

cudaError_t cudaGetLastError() {
    auto& r = rt();
    ++r.calls;
    if (!r.table.driver) return cudaErrorInsufficientDriver;
    const cudaError_t e = r.sticky != cudaSuccess ? r.sticky : r.last;
    r.last = cudaSuccess;
    return e;
}

const char* cudaGetErrorString(cudaError_t code) {
    switch (code) {
        case cudaSuccess: return "no error";
        case cudaErrorInvalidValue: return "invalid argument";
        case cudaErrorMemoryAllocation: return "out of memory";
        case cudaErrorInvalidConfiguration: return "invalid configuration argument";
        case cudaErrorInvalidSymbol: return "invalid device symbol";
        case cudaErrorInvalidMemcpyDirection: return "invalid copy direction for memcpy";
        case cudaErrorInsufficientDriver: return "CUDA driver version is insufficient for CUDA runtime version";
        case cudaErrorNoDevice: return "no CUDA-capable device is detected";
        case cudaErrorInvalidDevice: return "invalid device ordinal";
        case cudaErrorSetOnActiveProcess: return "cannot set while device is active in this process";
        case cudaErrorHostMemoryAlreadyRegistered: return "part or all of the requested memory range is already mapped";
        case cudaErrorHostMemoryNotRegistered: return "pointer does not correspond to a registered memory region";
        case cudaErrorLaunchFailure: return "unspecified launch failure";
    }
    return "unrecognized error code";
}
