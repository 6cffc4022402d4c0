// Sharing a loop over a region's rows among threads.
//
// A step is a few parallel regions (one per driver), each running the loops
// of every region with no barrier between loops that do not read what an
// earlier loop wrote on another thread; the drivers place the barriers where
// data crosses threads. A loop takes a contiguous block of rows per thread,
// and only as many threads as it has shares of `cells_per_thread()` cells,
// so a small region keeps the rest of the team free for the next loop (or
// for other programs on a shared machine). Each row is computed by one
// thread with the same arithmetic whatever the split, so results do not
// depend on the thread count.
#pragma once

#include <omp.h>

#include <algorithm>

namespace surge {

// The least cells a thread takes of a loop shared among threads: a smaller
// share costs more in waking the thread than it saves. Results do not
// depend on it.
inline constexpr long long kParallelMinCells = 4096;

// The least cells per thread a loop shares out; a loop of fewer cells runs
// on one thread. Tests lower it to split even small regions among every
// thread of a team.
long long cells_per_thread();
void set_cells_per_thread(long long cells);

// Threads worth giving to a loop over `cells` cells, at most `team`.
inline int useful_threads(long long cells, int team) {
    return static_cast<int>(std::clamp<long long>(cells / cells_per_thread(), 1, std::max(team, 1)));
}

// Team size for a parallel region whose loops together cover `cells` cells.
inline int team_for(long long cells) { return useful_threads(cells, omp_get_max_threads()); }

// The calling thread's block of rows first..last of a loop over `cells`
// cells, inside a parallel region: the first useful_threads() threads of
// the team take consecutive blocks, the others none.
struct RowBlock {
    int first, last;
};
inline RowBlock row_block(int first, int last, long long cells) {
    const int team = omp_get_num_threads(), t = omp_get_thread_num();
    const int used = useful_threads(cells, team);
    if (t >= used || last < first) return {first, first - 1};
    const long long rows = last - first + 1;
    return {first + static_cast<int>(rows * t / used), first + static_cast<int>(rows * (t + 1) / used) - 1};
}

// True inside a parallel region (of any size): a loop there takes its block
// and returns without a barrier.
inline bool in_team() { return omp_get_level() > 0; }

// Runs fn(block) with each thread's block of rows first..last of a loop
// over `cells` cells. Inside a parallel region the calling thread runs its
// block and returns without waiting for the others; elsewhere the loop forks
// its own team of useful threads.
template <class Fn>
void for_blocks(int first, int last, long long cells, Fn&& fn) {
    if (in_team()) {
        fn(row_block(first, last, cells));
        return;
    }
    const int threads = team_for(cells);
#pragma omp parallel num_threads(threads) if (threads > 1)
    fn(row_block(first, last, cells));
}

// Runs fn(j) for rows first..last over `cells` cells, shared as for_blocks.
template <class Fn>
void for_rows(int first, int last, long long cells, Fn&& fn) {
    for_blocks(first, last, cells, [&](RowBlock b) {
        for (int j = b.first; j <= b.last; ++j) fn(j);
    });
}

}  // namespace surge
