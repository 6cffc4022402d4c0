// Inputs that announce more than they hold or than memory holds: through a
// pipe, in a short file, in a sparse file under an address-space limit. Each
// converter must end with its read-error report and status 1, and leave
// nothing that looks like a finished conversion.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZED 1
#endif
#endif
#ifndef SANITIZED
#define SANITIZED 0
#endif

namespace {

namespace fs = std::filesystem;

constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();
// An address-space limit far above what the programs need for small grids
// and far below the sparse inputs' announced sizes.
const std::string kLimit = "ulimit -v 1000000; ";

std::string header(int32_t nx, int32_t ny, double x0 = 0.0, double y0 = 0.0, float cell = 1.0f) {
    std::string h(28, '\0');
    std::memcpy(h.data(), &x0, 8);
    std::memcpy(h.data() + 8, &y0, 8);
    std::memcpy(h.data() + 16, &nx, 4);
    std::memcpy(h.data() + 20, &ny, 4);
    std::memcpy(h.data() + 24, &cell, 4);
    return h;
}

std::string values(std::size_t n) {
    std::string v(4 * n, '\0');
    for (std::size_t k = 0; k < n; ++k) {
        const float f = static_cast<float>(k) + 0.5f;
        std::memcpy(v.data() + 4 * k, &f, 4);
    }
    return v;
}

// Writes `head` and makes the file `bytes` long without writing the rest:
// it holds holes that read as zeros and take no disk space.
bool write_sparse(const fs::path& p, const std::string& head, std::uintmax_t bytes) {
    testsupport::write_file(p, head);
    fs::resize_file(p, bytes);
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && st.st_blocks * 512 < 1 << 20;
}

testsupport::RunResult shell(const std::string& command, const fs::path& dir) {
    return testsupport::run({"/bin/sh", "-c", command}, dir);
}

std::string region_block(const std::string& path, const std::vector<std::string>& details) {
    std::string s = kFrame +
                    "ERROR:REGION OBJECT METHOD\n"
                    "  ERROR-DETAIL:Abnormal action at Reading File Method.\n"
                    "  ERROR-DETAIL:You should check the Format of Region File.\n"
                    "  ERROR-DETAIL:Region File > " +
                    path + "\n";
    for (const std::string& d : details) s += d + "\n";
    return s + kFrame;
}

std::string sizes(long long nx, long long ny) {
    return "  ERROR-DETAIL:          NX > " + std::to_string(nx) + "\n  ERROR-DETAIL:          NY > " +
           std::to_string(ny);
}

struct GridCase {
    const char* what;
    std::string content;        // the input's bytes (the sparse case: its header)
    std::uintmax_t sparse = 0;  // length of a sparse file, 0: a plain file
    bool pipe = false;          // fed through a pipe, named /dev/stdin
    bool limit = false;         // run under the address-space limit
    std::vector<std::string> details;
};

std::string cause(const std::string& text) { return "  ERROR-DETAIL:Cause > " + text; }

std::vector<GridCase> grid_cases() {
    return {
        {"pipe announcing 2^31-1 by 2^31-1 cells",
         header(kMaxCount, kMaxCount) + values(3),
         0,
         true,
         false,
         {sizes(kMaxCount, kMaxCount),
          cause("truncated: the input ended after 3 of the 4611686014132420609 values its header announces")}},
        {"file announcing 100000 by 100000 cells",
         header(100000, 100000) + values(3),
         0,
         false,
         false,
         {sizes(100000, 100000),
          cause(
              "truncated: the file holds 40 bytes, its header announces 100000 x 100000 cells in 40000000028 bytes")}},
        {"pipe ending in the second row",
         header(4, 3) + values(6),
         0,
         true,
         false,
         {sizes(4, 3), cause("truncated: the input ended after 6 of the 12 values its header announces")}},
        {"pipe whose last row is cut after 70000 of 80000 values",
         header(80000, 2) + values(150000),
         0,
         true,
         false,
         {sizes(80000, 2), cause("truncated: the input ended after 150000 of the 160000 values its header announces")}},
        // A header that cannot place the values: never written with "nan"
        // into a text header or a GeoTIFF's origin.
        {"NaN origin",
         header(2, 2, std::nan(""), 5.0) + values(4),
         0,
         false,
         false,
         {sizes(2, 2), cause("the header's origin (nan, 5) or cell size 1 is not a finite number")}},
        {"infinite origin",
         header(2, 2, 0.0, HUGE_VAL) + values(4),
         0,
         false,
         false,
         {sizes(2, 2), cause("the header's origin (0, inf) or cell size 1 is not a finite number")}},
        {"NaN cell size",
         header(2, 2, 0.0, 0.0, std::nanf("")) + values(4),
         0,
         false,
         false,
         {sizes(2, 2), cause("the header's origin (0, 0) or cell size nan is not a finite number")}},
        {"zero cell size",
         header(2, 2, 0.0, 0.0, 0.0f) + values(4),
         0,
         false,
         false,
         {sizes(2, 2), cause("the header's cell size 0 is not positive")}},
        {"negative cell size",
         header(2, 2, 0.0, 0.0, -1.0f) + values(4),
         0,
         false,
         false,
         {sizes(2, 2), cause("the header's cell size -1 is not positive")}},
        // A header whose extent overflows single precision: never written
        // with "inf" into a text header or a GeoTIFF's origin.
        {"cell size of 3e38",
         header(4, 3, 56725.0, -125975.0, 3e38f) + values(12),
         0,
         false,
         false,
         {sizes(4, 3), cause("the header's extent along x, from -1.5e+38 to 1.05e+39, does not fit single precision")}},
        {"north edge beyond single precision",
         header(2, 3, 0.0, 3.3e38, 1e37f) + values(6),
         0,
         false,
         false,
         {sizes(2, 3), cause("the header's extent along y, from 3.25e+38 to 3.55e+38, does not fit single precision")}},
        {"sparse file of 50000 by 50000 cells beyond the memory limit",
         header(50000, 50000),
         28 + 4ull * 50000 * 50000,
         false,
         true,
         {sizes(50000, 50000), "  ERROR-DETAIL:Not enough memory for the grid > 2500000000 cells"}},
    };
}

// Runs one case; false when it cannot be set up here.
bool run_grid_case(const GridCase& c, const testsupport::TempDir& dir, const std::string& program_args_before,
                   const std::string& program_args_after, testsupport::RunResult& r, std::string& shown_path) {
    const fs::path input = dir / "in.bin";
    if (c.sparse > 0) {
        if (!write_sparse(input, c.content, c.sparse)) return false;
    } else {
        testsupport::write_file(input, c.content);
    }
    shown_path = c.pipe ? "/dev/stdin" : "in.bin";
    std::string command = c.limit ? kLimit : "";
    if (c.pipe) command += "cat in.bin | ";
    command += program_args_before + " " + shown_path + " " + program_args_after;
    r = shell(command, dir.path());
    return true;
}

// gridtext and rasterout share the reader; each ends with code 1 and writes
// no output.
TEST(BrokenInput, GridProgramsRefuseGridsTheyCannotHold) {
    struct Program {
        std::string before_input, after_input, output;
    } programs[] = {
        {GRIDTEXT " 0", "out.txt", "out.txt"},
        {RASTEROUT " ct.txt 2451 0", "out", "out.tiff"},
    };
    for (const Program& p : programs) {
        for (const GridCase& c : grid_cases()) {
            SCOPED_TRACE(p.before_input + ": " + c.what);
            if (c.limit && SANITIZED) continue;  // the sanitizer's shadow memory needs no limit
            testsupport::TempDir dir;
            testsupport::write_file(dir / "ct.txt", "0 0 0 255\n1 255 0 0\n");
            testsupport::RunResult r;
            std::string path;
            if (!run_grid_case(c, dir, p.before_input, p.after_input, r, path)) continue;
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_EQ(r.err, region_block(path, c.details) + code_block(" ERROR : INPUT FILE Open ERROR "));
            EXPECT_EQ(r.out, ">>>> Read Binary File : " + path + "\n");
            EXPECT_FALSE(fs::exists(dir / p.output));
        }
    }
}

// A pipe is a sound input when it holds the whole grid: the result is the
// one the same grid gives from a file.
TEST(BrokenInput, GridsThroughAPipeConvertAsFromAFile) {
    testsupport::TempDir dir;
    // Two rows wider than one read of the reader, trimmed by one cell.
    testsupport::write_file(dir / "g.bin", header(70001, 3) + values(3 * 70001));
    ASSERT_EQ(testsupport::run({GRIDTEXT, "1", "g.bin", "file.txt"}, dir.path()).status, 0);
    const auto piped = shell("cat g.bin | " GRIDTEXT " 1 /dev/stdin pipe.txt", dir.path());
    ASSERT_EQ(piped.status, 0) << piped.err;
    const std::string text = testsupport::read_file(dir / "pipe.txt");
    EXPECT_EQ(text, testsupport::read_file(dir / "file.txt"));
    // The kept row is the file's middle row (cells 70001 to 140001 of the
    // file, holding k + 0.5) less its end cells.
    EXPECT_NE(text.find("\n 70002.50 70003.50 "), std::string::npos);
    EXPECT_TRUE(ends_with(text, " 140000.50\n"));
    EXPECT_EQ(text.find("70001.50"), std::string::npos);
    EXPECT_EQ(text.find("140001.50"), std::string::npos);

    testsupport::write_file(dir / "ct.txt", "0 0 0 255\n1 255 0 0\n");
    const auto tiff = shell("cat g.bin | " RASTEROUT " ct.txt 2451 1 /dev/stdin t", dir.path());
    EXPECT_EQ(tiff.status, 0) << tiff.err;
    EXPECT_TRUE(fs::exists(dir / "t.tiff"));
}

// Time Series BINARY: int32 S, int32 T, S names of 32 bytes, T times, T * S values.
std::string series_head(int32_t stations, int32_t times) {
    std::string h(8, '\0');
    std::memcpy(h.data(), &stations, 4);
    std::memcpy(h.data() + 4, &times, 4);
    return h;
}

TEST(BrokenInput, SeriestextRefusesSeriesItCannotHold) {
    const std::string one_station = series_head(1, 2) + std::string(32, ' ') + values(2) + values(2);
    // Sizes by hand: 8 + 32 S + 4 T + 4 T S bytes.
    struct Case {
        const char* what;
        std::string content;
        std::uintmax_t sparse;
        bool pipe, limit;
        std::string cause;
    } cases[] = {
        {"counts of 2^31-1 in a file of 16 bytes", series_head(kMaxCount, kMaxCount) + values(2), 0, false, false,
         "the file holds 16 bytes, its counts of 2147483647 stations and 2147483647 times announce "
         "18446744133839093736"},
        {"one value short", one_station.substr(0, one_station.size() - 1), 0, false, false,
         "the file holds 55 bytes, its counts of 1 stations and 2 times announce 56"},
        {"a pipe, whose length cannot be checked against the counts", one_station, 0, true, false,
         "not a regular file (a pipe)"},
        {"a sparse file of 10^9 times beyond the memory limit", series_head(0, 1000000000), 8 + 4000000000ull, false,
         true, "not enough memory for the 1000000000 output times"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.limit && SANITIZED) continue;
        testsupport::TempDir dir;
        if (c.sparse > 0) {
            if (!write_sparse(dir / "s.bin", c.content, c.sparse)) continue;
        } else {
            testsupport::write_file(dir / "s.bin", c.content);
        }
        const std::string command = std::string(c.limit ? kLimit : "") + (c.pipe ? "cat s.bin | " : "") +
                                    SERIESTEXT " Z " + (c.pipe ? "/dev/stdin" : "s.bin") + " s.txt";
        const auto r = shell(command, dir.path());
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(r.err, code_block(" ERROR : INPUT FILE Open ERROR ", c.cause));
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir / "s.txt"));
    }
    // The whole file converts.
    testsupport::TempDir dir;
    testsupport::write_file(dir / "s.bin", one_station);
    EXPECT_EQ(testsupport::run({SERIESTEXT, "Z", "s.bin", "s.txt"}, dir.path()).status, 0);
}

TEST(BrokenInput, AgencyimportRefusesGridsItCannotHold) {
    // A mesh whose name is found in "/dev/stdin" and in "stdin.dat".
    const std::string mesh = "stdin 100 0 0 a b c d ";
    struct Case {
        const char* what;
        std::string size;  // nx ny of the mesh
        std::string data;
        std::uintmax_t sparse;
        bool pipe, limit;
        std::string tail;  // the count lines and what follows them in the block
    } cases[] = {
        {"mesh of 100000 by 100000 cells, a file of 3 values", "100000 100000", "1 2 3", 0, false, false,
         "  ERROR-DETAIL:ALL DATA NUM  > 3\n  ERROR-DETAIL:          NX  > 100000\n"
         "  ERROR-DETAIL:          NY  > 100000\n"},
        {"pipe of 3 values for 4 cells", "2 2", "1 2 3", 0, true, false,
         "  ERROR-DETAIL:ALL DATA NUM  > 3\n  ERROR-DETAIL:          NX  > 2\n  ERROR-DETAIL:          NY  > 2\n"},
        {"pipe of 5 values for 4 cells", "2 2", "1 2 3 4 5", 0, true, false,
         "  ERROR-DETAIL:ALL DATA NUM  > 5\n  ERROR-DETAIL:          NX  > 2\n  ERROR-DETAIL:          NY  > 2\n"},
        {"sparse file of 4 GB for 10^10 cells beyond the memory limit", "100000 100000", "", 4000000000ull, false, true,
         "  ERROR-DETAIL:ALL DATA NUM  > 0\n  ERROR-DETAIL:          NX  > 100000\n"
         "  ERROR-DETAIL:          NY  > 100000\n"
         "  ERROR-DETAIL:Not enough memory for the grid > 10000000000 cells\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.limit && SANITIZED) continue;
        testsupport::TempDir dir;
        testsupport::write_file(dir / "mesh.txt", mesh + c.size + "\n");
        if (c.sparse > 0) {
            if (!write_sparse(dir / "stdin.dat", c.data, c.sparse)) continue;
        } else {
            testsupport::write_file(dir / "stdin.dat", c.data);
        }
        const std::string input = c.pipe ? "/dev/stdin" : "stdin.dat";
        const std::string command = std::string(c.limit ? kLimit : "") + (c.pipe ? "cat stdin.dat | " : "") +
                                    AGENCYIMPORT " depth mesh.txt " + input + " out.txt";
        const auto r = shell(command, dir.path());
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(r.err, kFrame +
                             "  ERROR-DETAIL:Abnormal action at Reading File Method.\n"
                             "  ERROR-DETAIL:You should check the Format of File.\n"
                             "  ERROR-DETAIL:2d ASCII File > " +
                             input + "\n" + c.tail + kFrame + code_block(" ERROR : Read 2d ASCII method ERROR "));
        EXPECT_EQ(r.out.find("Output:"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir / "out.txt"));
    }

    // Through a pipe the whole grid converts as from a file: the northern
    // row first in, the southern row first out, depths negated.
    testsupport::TempDir dir;
    testsupport::write_file(dir / "mesh.txt", mesh + "2 2\n");
    testsupport::write_file(dir / "stdin.dat", "1 2\n3 4");
    const auto r = shell("cat stdin.dat | " AGENCYIMPORT " depth mesh.txt /dev/stdin out.txt", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::read_file(dir / "out.txt"), "  2 2\n  50.00 50.00 150.00 150.00\n -3.00 -4.00 -1.00 -2.00");
}

// The largest resident size of a program's run, in bytes.
long long peak_resident(const std::vector<std::string>& argv, const fs::path& dir) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage use {};
    if (pid < 0 || wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<long long>(use.ru_maxrss) * 1024;
}

// A grid of one long row is held in about the bytes of its values: one
// block of cells, no allocation per column or per row.
TEST(BrokenInput, OneLongRowTakesAboutItsFileSize) {
    if (SANITIZED) GTEST_SKIP() << "the sanitizer's own memory hides the grid's";
    testsupport::TempDir dir;
    constexpr int32_t kCells = 8000000;
    const std::string row = values(kCells);
    testsupport::write_file(dir / "small.bin", header(1, 1) + values(1));
    testsupport::write_file(dir / "row.bin", header(kCells, 1) + row);
    const long long base = peak_resident({GRIDTEXT, "0", "small.bin", "/dev/null"}, dir.path());
    const long long big = peak_resident({GRIDTEXT, "0", "row.bin", "/dev/null"}, dir.path());
    ASSERT_GT(base, 0);
    ASSERT_GT(big, 0);
    const double bytes = static_cast<double>(row.size());
    EXPECT_LT(static_cast<double>(big - base), 1.5 * bytes) << "peak " << big << " base " << base;

    // agencyimport: one row of 2 million values, 2 bytes of text each.
    constexpr int32_t kValues = 2000000;
    std::string text;
    text.reserve(2 * kValues);
    for (int32_t k = 0; k < kValues; ++k) text += "1 ";
    text.back() = '\n';
    testsupport::write_file(dir / "mesh.txt",
                            "row 100 0 0 a b c d " + std::to_string(kValues) + " 1\nsmall 100 0 0 a b c d 1 1\n");
    testsupport::write_file(dir / "row.dat", text);
    testsupport::write_file(dir / "small.dat", "1\n");
    const long long abase = peak_resident({AGENCYIMPORT, "fm", "mesh.txt", "small.dat", "/dev/null"}, dir.path());
    const long long abig = peak_resident({AGENCYIMPORT, "fm", "mesh.txt", "row.dat", "/dev/null"}, dir.path());
    ASSERT_GT(abase, 0);
    ASSERT_GT(abig, 0);
    EXPECT_LT(static_cast<double>(abig - abase), 1.5 * 4 * kValues) << "peak " << abig << " base " << abase;
}

}  // namespace
