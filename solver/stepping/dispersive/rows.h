// Row loops of the dispersive kernels: the rows of a large region are shared
// among the threads, each row written by one thread, so results do not
// depend on the thread count.
#pragma once

#include "state/constant.h"
#include "threads/parallel.h"

namespace surge {

template <class F>
void for_each_row(int j0, int j1, int inum, F&& f) {
    const bool fork = static_cast<long long>(inum) * (j1 - j0 + 1) >= kParallelMinCells;
#pragma omp parallel for schedule(static) if (fork)
    for (int j = j0; j <= j1; ++j) f(j);
}

}  // namespace surge
