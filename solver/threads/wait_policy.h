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
// the program loads, and offers no call to change the spin later; a library
// that sets the variable before the runtime loads depends on the order in
// which the loader starts libraries. So when the user set neither variable
// this sets GOMP_SPINCOUNT and runs the program again from its start (same
// arguments, same process). Not under a tool that runs the program: with a
// library preloaded (valgrind, heaptrack, a sanitizer's runtime), or when
// /proc/self/exe is not the program's own file (valgrind's executable, the
// dynamic loader started by hand), the program runs once with the runtime's
// default spin, so that the tool sees the whole run. A user's own setting is
// left as it is.
void choose_thread_waiting(char** argv);

}  // namespace surge
