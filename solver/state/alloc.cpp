/*
 * Gives large fresh blocks the kernel's huge-page advice, as alloc_checked asks before it fills
 * them.
 */
#include "state/alloc.h"

#include <sys/mman.h>

#include <cstdint>

namespace surge {

void advise_huge_pages(void* p, size_t bytes) {
    // huge is 2 MiB. Blocks under 8 MiB are skipped, and the range is trimmed inward to whole 2
    // MiB pages. For a block that starts 1 MiB into a page and spans 10 MiB, the advice covers 8
    // MiB.
    constexpr uintptr_t huge = 2u << 20;
    if (bytes < 4 * huge) return;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + huge - 1) & ~(huge - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(huge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace surge
