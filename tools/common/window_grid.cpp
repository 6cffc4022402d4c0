/*
 * Formats list-file times and derives one distinct grid path for each window.
 */
#include "window_grid.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace tools {

std::string window_time_field(double seconds) {
    if (!std::isfinite(seconds)) return {};
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, "%-16f", seconds);
    // %-16f pads to at least 16 columns, so n is 16 unless the number is wider: 12.5 fits, while
    // 1e10 prints 18 characters and gives an empty string.
    return (n > 0 && n <= 16) ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::vector<std::string> window_grid_paths(const std::string& dir, const std::string& tag, const std::string& region,
                                           const std::vector<WindowKey>& windows) {
    std::vector<std::string> paths;
    paths.reserve(windows.size());
    std::set<std::string> taken;
    for (const WindowKey& w : windows) {
        const long long seconds =
            (std::isfinite(w.valid_time) && std::fabs(w.valid_time) < 1e15) ? static_cast<long long>(w.valid_time) : 0;
        char secs[32];
        std::snprintf(secs, sizeof secs, "%04llds", seconds);
        const std::string stem = dir + "/" + tag + "_" + region + "_" + secs;
        std::string path = stem + ".bin";
        // Example: valid times 30.2 and 30.7 with orders 1 and 2 give ..._0030s.bin and
        // ..._0030s_2.bin; a counter is added only while that name is taken too.
        for (int n = 1; taken.count(path); ++n)
            path = stem + "_" + std::to_string(w.order) + (n > 1 ? "_" + std::to_string(n) : "") + ".bin";
        taken.insert(path);
        paths.push_back(path);
    }
    return paths;
}

}  // namespace tools
