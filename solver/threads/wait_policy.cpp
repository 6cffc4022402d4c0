#include "threads/wait_policy.h"

#include <unistd.h>

#include <cstdlib>

namespace surge {

void choose_thread_waiting(char** argv) {
    if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
    if (setenv("GOMP_SPINCOUNT", kDefaultSpinCount, 0) != 0) return;
    execv("/proc/self/exe", argv);
    // Not run again (no /proc): the run goes on with the runtime's default.
}

}  // namespace surge
