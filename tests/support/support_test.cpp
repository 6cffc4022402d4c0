#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "test_support.h"

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / ("surge_test_" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& p, const std::string& content) {
    std::ofstream out(p, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + p.string());
    out << content;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

RunResult run(const std::vector<std::string>& argv, const fs::path& cwd) {
    // Output goes to temporary files so that large outputs cannot block the child.
    TempDir tmp;
    fs::path outp = tmp / "stdout", errp = tmp / "stderr";
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        FILE* o = freopen(outp.c_str(), "w", stdout);
        FILE* e = freopen(errp.c_str(), "w", stderr);
        if (!o || !e) _exit(127);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    RunResult r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = read_file(outp);
    r.err = read_file(errp);
    return r;
}

namespace {

template <class T>
void write_grid_any(const fs::path& p, double x0, double y0, int32_t nx, int32_t ny, float cell,
                    const std::vector<T>& values) {
    static_assert(sizeof(T) == 4);
    std::ofstream out(p, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + p.string());
    // The build machines are little-endian, as the file format is.
    out.write(reinterpret_cast<const char*>(&x0), 8);
    out.write(reinterpret_cast<const char*>(&y0), 8);
    out.write(reinterpret_cast<const char*>(&nx), 4);
    out.write(reinterpret_cast<const char*>(&ny), 4);
    out.write(reinterpret_cast<const char*>(&cell), 4);
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 4));
}

}  // namespace

void write_grid(const fs::path& p, double x0, double y0, int32_t nx, int32_t ny, float cell,
                const std::vector<float>& values) {
    write_grid_any(p, x0, y0, nx, ny, cell, values);
}

void write_grid_int(const fs::path& p, double x0, double y0, int32_t nx, int32_t ny, float cell,
                    const std::vector<int32_t>& values) {
    write_grid_any(p, x0, y0, nx, ny, cell, values);
}

}  // namespace testsupport
