/*
 * Implements the shared test helpers: randomly named scratch directories, whole-file reads and
 * writes, line splitting, and little-endian grid writing. It also runs a program in a child
 * process: run forks, points the child's standard output and error at two pipes, and drains both
 * with poll until each reaches end of file. Only then does it reap the child for its exit status
 * or signal.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "test_support.h"

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // create_directory returns false on a name that already exists, so a collision only costs one
    // of the 100 tries.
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

// The error_code form keeps a failed removal from throwing out of the destructor.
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

std::map<std::string, std::string> read_tree(const fs::path& dir) {
    std::map<std::string, std::string> files;
    // Keys are relative to dir, so the same layout under two roots gives the same keys.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = read_file(e.path());
    return files;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

RunResult run(const std::vector<std::string>& argv, const fs::path& cwd, const RunLimits& limits) {
    // The output comes through pipes, read while the program runs, so that a
    // large output cannot block it and a file-size limit does not cut it.
    int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    // O_CLOEXEC keeps every pipe end out of the executed program. The dup2 copies lack the flag,
    // so only standard output and error survive execv.
    if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Any failure before exec leaves with _exit(127), so the child skips the exit handlers and
        // stream buffers it inherited from fork.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        if (dup2(out_pipe[1], STDOUT_FILENO) < 0 || dup2(err_pipe[1], STDERR_FILENO) < 0) _exit(127);
        if (limits.file_size >= 0) {
            // As a shell's `ulimit -f` leaves it: the signal at its default
            // disposition (which kills), whatever this process inherited.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit lim{};
            if (getrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(127);
            // Only the soft limit changes; the hard limit stays as read.
            lim.rlim_cur = static_cast<rlim_t>(limits.file_size);
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(127);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does no PATH search, so argv[0] must be a path to the program.
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent drops its write ends, or read would never see end of file once the child has
    // finished.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid < 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        throw std::runtime_error("fork failed");
    }
    RunResult r;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* texts[2] = {&r.out, &r.err};
    int open_pipes = 2;
    char buf[65536];
    while (open_pipes > 0) {
        // No timeout: this waits as long as the child holds a pipe open. EINTR retries; any other
        // poll error leaves the loop with what was read so far.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                texts[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    // Only pipes still open after a poll error remain here.
    for (const pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int st = 0;
    // Retries on EINTR until the child is reaped, so no zombie is left behind.
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    return r;
}

namespace {

template <class T>
void write_grid_any(const fs::path& p, double x0, double y0, int32_t nx, int32_t ny, float cell,
                    const std::vector<T>& values) {
    // Both instantiations, float and int32_t, write 4 raw bytes per value.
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
