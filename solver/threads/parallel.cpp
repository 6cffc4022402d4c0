#include "threads/parallel.h"

#include <algorithm>
#include <atomic>

namespace surge {

namespace {
// A share below this costs more in waking a thread than its rows save.
std::atomic<long long> g_cells_per_thread{kParallelMinCells};
}  // namespace

long long cells_per_thread() { return g_cells_per_thread.load(std::memory_order_relaxed); }

void set_cells_per_thread(long long cells) {
    g_cells_per_thread.store(std::max(cells, 1LL), std::memory_order_relaxed);
}

}  // namespace surge
