// A library to preload that takes LD_PRELOAD out of the environment as it
// loads, as a tool's library does so that the programs the traced program
// starts are not traced.
#include <cstdlib>

namespace {
[[gnu::constructor]] void drop_preload() { unsetenv("LD_PRELOAD"); }
}  // namespace
