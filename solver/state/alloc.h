// Checked allocation of the state's arrays: a request the system refuses
// ends the run with the array's label rather than an exception.
#pragma once

#include <cstddef>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "console/error.h"

namespace surge {

// Asks the kernel to back a large block, not yet touched, with huge pages
// (fewer page faults and TLB misses on grids of millions of cells).
void advise_huge_pages(void* p, size_t bytes);

// Gives v exactly n elements set to `fill`, replacing what it held. A request
// the system refuses (or whose byte count overflows) ends the run through
// check_allocation with the label.
template <class T>
void alloc_checked(std::ostream& out, std::vector<T>& v, long long n, std::string_view label, T fill = T{}) {
    int status = 0;
    try {
        if (n < 0) n = 0;
        if (static_cast<unsigned long long>(n) > v.max_size()) throw std::length_error("size");
        std::vector<T>().swap(v);
        v.reserve(static_cast<size_t>(n));
        advise_huge_pages(v.data(), static_cast<size_t>(n) * sizeof(T));
        v.assign(static_cast<size_t>(n), fill);
    } catch (const std::bad_alloc&) {
        status = 1;
    } catch (const std::length_error&) {
        status = 1;
    }
    check_allocation(out, status, label);
}

}  // namespace surge
