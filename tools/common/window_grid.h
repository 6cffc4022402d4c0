// Names of the per-window grids of a region (initial height, deformation).
//
// A window's grid is "<dir>/<tag>_<region>_<s>s.bin", s the window's valid
// time truncated toward zero to whole seconds and printed "%04d". Two windows
// whose valid times truncate to the same second would share a grid, so a name
// that an earlier window of the list already took gets "_<order>" (the
// window's order) before ".bin", and a further "_<n>" while it still clashes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tools {

// The longest path the solver reads from its parameter and list files.
inline constexpr std::size_t kSolverPathMax = 256;

// A time of the time-window list file, "%-16f"; empty when the solver could
// not read it back from its 16 columns (not finite, or wider).
std::string window_time_field(double seconds);

struct WindowKey {
    double valid_time = 0.0;  // s
    int order = 0;
};

// Grid paths of the windows, in list order, all distinct. Valid times must be
// finite and below 1e15 s in magnitude (callers refuse others first).
std::vector<std::string> window_grid_paths(const std::string& dir, const std::string& tag, const std::string& region,
                                           const std::vector<WindowKey>& windows);

}  // namespace tools
