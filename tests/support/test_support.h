// Helpers shared by the test programs: scratch directories, whole-file I/O
// and running a program to capture its output and exit status.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// AddressSanitizer ends the process when a huge allocation fails instead of
// letting the program report it; tests of allocation failures skip then.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// A fresh directory under the system temporary directory, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& content);

// Every regular file below dir with its bytes, by path relative to dir.
std::map<std::string, std::string> read_tree(const std::filesystem::path& dir);

// Splits text into lines without their line ends.
std::vector<std::string> split_lines(const std::string& text);

struct RunResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    int signal = 0;   // the signal that ended the program, 0 when it exited
    std::string out;  // standard output
    std::string err;  // standard error
};

// What the program is started under.
struct RunLimits {
    // The largest file the program may write, in bytes (RLIMIT_FSIZE, as the
    // shell's `ulimit -f` sets it in KiB), with SIGXFSZ at its default
    // disposition; -1 leaves both as this process has them.
    long long file_size = -1;
};

// Runs argv[0] with the given arguments in directory cwd (empty: current).
RunResult run(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {},
              const RunLimits& limits = {});

// Writes a little-endian 2D Binary grid: 28-byte header, then the values.
void write_grid(const std::filesystem::path& p, double x0, double y0, int32_t nx, int32_t ny, float cell,
                const std::vector<float>& values);
void write_grid_int(const std::filesystem::path& p, double x0, double y0, int32_t nx, int32_t ny, float cell,
                    const std::vector<int32_t>& values);

// The values of a grid of nx x ny cells, rows from the south, from f(i, j)
// with 1-based column i and row j.
template <class F>
std::vector<float> cell_grid(int nx, int ny, F&& f) {
    std::vector<float> v;
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) v.push_back(f(i, j));
    return v;
}

// Two values per cell (north face, then east face) from f(i, j, east).
template <class T, class F>
std::vector<T> face_grid(int nx, int ny, F&& f) {
    std::vector<T> v;
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            v.push_back(f(i, j, false));
            v.push_back(f(i, j, true));
        }
    return v;
}

}  // namespace testsupport
