// How the program's OpenMP threads wait for one another.
#pragma once

namespace surge {

// The spin count the programs give the OpenMP runtime (GOMP_SPINCOUNT) when
// the user set neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT.
inline constexpr const char* kDefaultSpinCount = "10000";

// Called first in main. A thread that waits at the end of a loop spins for
// a while before it sleeps; the runtime's default spin of some milliseconds
// is longer than the work between two waits, so on a machine whose cores
// other programs also use, the waiting threads take the cores from the
// threads being waited for and a run slows down many times over. A short
// spin keeps a run alone as fast and gives the core back soon when it is
// shared. The runtime reads its settings from the environment once, when
// the program loads, so when the user set neither variable this sets
// GOMP_SPINCOUNT and runs the program again from its start (same arguments,
// same process). A user's own setting is left as it is.
void choose_thread_waiting(char** argv);

}  // namespace surge
