/*
 * Builds and reads the time-window list files. window_time_field prints a time into one 16-column
 * field, and window_list_line joins two such fields and a path into a line. split_window_line cuts
 * a line back at columns 16 and 32. window_grid_paths names each window's grid, using a set of
 * names already taken to keep them distinct. read_window_list reads a list through a LineReader
 * without a buffer limit, so each returned entry is one whole line without its line end.
 */
#include "time_window_list.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "text_input.h"

namespace formats {

namespace {

// The carriage return counts as blank, so a field cut from a CRLF line loses it when trimmed.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool blank_line(const std::string& s) { return trimmed(s).empty(); }

}  // namespace

std::string window_time_field(double seconds) {
    if (!std::isfinite(seconds)) return {};
    char buf[512];
    // A value wider than 16 still prints whole and n gives its true length: 12345678901.5 prints
    // "12345678901.500000", 18 characters, so the field comes back empty instead of cut.
    const int n = std::snprintf(buf, sizeof buf, "%-16f", seconds);
    return (n > 0 && n <= static_cast<int>(kWindowTimeWidth)) ? std::string(buf, static_cast<std::size_t>(n))
                                                              : std::string();
}

std::vector<std::string> window_grid_paths(const std::string& dir, const std::string& tag, const std::string& region,
                                           const std::vector<WindowKey>& windows) {
    std::vector<std::string> paths;
    paths.reserve(windows.size());
    std::set<std::string> taken;
    for (const WindowKey& w : windows) {
        // The guard keeps the cast defined; conversion truncates toward zero, so 59.9 gives 59 and
        // -0.5 gives 0.
        const long long seconds =
            (std::isfinite(w.valid_time) && std::fabs(w.valid_time) < 1e15) ? static_cast<long long>(w.valid_time) : 0;
        char secs[32];
        // The width counts the sign: 59 gives "0059s", 12345 gives "12345s", -5 gives "-005s".
        std::snprintf(secs, sizeof secs, "%04llds", seconds);
        const std::string stem = dir + "/" + tag + "_" + region + "_" + secs;
        std::string path = stem + ".bin";
        // With two windows at 60.2 s and 60.7 s, the second (order 3) gets "..._0060s_3.bin"; if
        // that is taken too, "..._0060s_3_2.bin", then "_3_3", until free.
        for (int n = 1; taken.count(path); ++n)
            path = stem + "_" + std::to_string(w.order) + (n > 1 ? "_" + std::to_string(n) : "") + ".bin";
        taken.insert(path);
        paths.push_back(path);
    }
    return paths;
}

std::string window_list_line(const std::string& valid_field, const std::string& rise_field, const std::string& path) {
    return valid_field + rise_field + path + "\n";
}

WindowLineFields split_window_line(const std::string& line) {
    auto field = [&](std::size_t pos, std::size_t len) {
        // A start past the end gives an empty field, and a short line gives a short last field.
        return pos < line.size() ? trimmed(line.substr(pos, len)) : std::string();
    };
    return {field(0, kWindowTimeWidth), field(kWindowTimeWidth, kWindowTimeWidth),
            field(2 * kWindowTimeWidth, std::string::npos)};
}

WindowListStatus read_window_list(const std::string& path, std::vector<std::string>& lines, std::string& cause) {
    lines.clear();
    // Without a buffer limit a long path is not split into pieces that would count as separate
    // list lines.
    LineReader in(kWholeLine);
    if (!in.open(path)) {
        cause = in.cause();
        return WindowListStatus::OpenFailed;
    }
    std::string line;
    while (in.next(line)) {
        // The line feed goes first, so a CRLF line then loses its carriage return.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // On a failure `lines` keeps what was read before it.
    if (in.failed()) {
        cause = in.cause();
        return WindowListStatus::ReadFailed;
    }
    // Blank lines inside the list stay; blank_line treats lines of only spaces, tabs or carriage
    // returns as blank.
    cause.clear();
    while (!lines.empty() && blank_line(lines.back())) lines.pop_back();  // trailing blank lines end the list
    return WindowListStatus::Ok;
}

}  // namespace formats
