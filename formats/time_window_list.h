// Time-window list files and the names of their per-window grids.
//
// A list file holds one line per window: columns 1-16 the valid time and
// columns 17-32 the rise time, in seconds ("%-16f"), from column 33 the path
// of the window's 2D Binary grid. Blank lines at the end are ignored; a
// line's carriage return is not part of it.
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

namespace formats {

// The longest path the solver reads from its parameter and list files.
inline constexpr std::size_t kSolverPathMax = 256;
// Width of each time field of a list line.
inline constexpr std::size_t kWindowTimeWidth = 16;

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

// One list line from its two time fields (window_time_field) and the path.
std::string window_list_line(const std::string& valid_field, const std::string& rise_field, const std::string& path);

// The three fields of a list line, each without surrounding blanks; a
// field past the end of the line is empty.
struct WindowLineFields {
    std::string valid_time;
    std::string rise_time;
    std::string file;
};
WindowLineFields split_window_line(const std::string& line);

enum class WindowListStatus {
    Ok,
    OpenFailed,  // the file cannot be opened, or is not a regular file
    ReadFailed,  // a read error or an over-long line before the end of the file
};

// The lines of a list file, carriage returns and trailing blank lines
// removed. On a failure `lines` holds the lines read before it and `cause`
// says why (the reasons of LineReader).
WindowListStatus read_window_list(const std::string& path, std::vector<std::string>& lines, std::string& cause);

}  // namespace formats
