// Stepping speed of the solver on generated single-region cases: each case
// is set up in a fresh solver and a fixed number of main-loop steps (mass,
// momentum, level change) is timed, at one thread and at all cores, and the
// two runs' final fields are compared. For each run it reports the set-up
// time (reading the case and preparing the regions), cell updates per second
// of the stepping alone, the bytes per cell update that the triad bandwidth
// of the same run would move in that time (the traffic the step would need
// if it were bound by memory), and the peak resident memory of the run.
//
// The cases:
//   "400 linear": 400 x 400 cells of 500 m, 2000 steps of 1 s, a floor
//     sloping down at 2 degrees from 500 m deep, a 1 m cosine bell of 16 km
//     half-width in the middle, open boundary.
//   "linear": n x n cells of 500 m, 200 steps, depth varying, open boundary.
//   "non-linear": n x n cells of 10 m, a shelf rising to land in its eastern
//     quarter, a sea wall along the coast and Manning friction.
//
//   surge_bench [cells per side] [steps] [nl]   one case
//   surge_bench table [cells per side]          the table of all three
//   surge_bench run bell|linear|nl [cells per side] [threads]
//                                               one case at one thread count
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

// The harness also builds against earlier commits (scripts/bench
// --baseline), whose reader and set-up lay in other headers.
#if __has_include("input/parameter_read.h")
#include "input/parameter_read.h"
#include "setup/setup.h"
#else
#include "input/parameter.h"
#endif
#include "state/solver.h"
#include "stepping/stepping.h"

namespace {

namespace fs = std::filesystem;

enum class Kind { bell, linear, nonlinear };

struct Case {
    const char* name;
    Kind kind;
    int n;      // cells per side
    int steps;  // main-loop steps
};

void write_grid(const fs::path& p, int n, float cell, const std::vector<float>& v) {
    std::ofstream f(p, std::ios::binary);
    const double x0 = 0.0, y0 = 0.0;
    const int32_t nx = n, ny = n;
    f.write(reinterpret_cast<const char*>(&x0), 8);
    f.write(reinterpret_cast<const char*>(&y0), 8);
    f.write(reinterpret_cast<const char*>(&nx), 4);
    f.write(reinterpret_cast<const char*>(&ny), 4);
    f.write(reinterpret_cast<const char*>(&cell), 4);
    f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
}

void write_grid_int(const fs::path& p, int n, float cell, const std::vector<int32_t>& v) {
    std::vector<float> bits(v.size());
    std::memcpy(bits.data(), v.data(), v.size() * sizeof(float));
    write_grid(p, n, cell, bits);
}

// Ground and initial height of cell (i, j) of each case. The bell case: the
// floor deepens eastward at 2 degrees from 500 m at the western edge, and a
// 1 m cosine bell of 16 km half-width sits in the middle. The linear case:
// ground from -4000 m in the west to -1000 m in the east with a gentle
// ripple, a 1 m Gaussian hump of 20 km in the middle. The non-linear case:
// ground from -100 m in the west to +30 m in the east (the coast three
// quarters across), a ripple, a 2 m hump of 1 km near the west, and a sea
// wall (crest 3 m up, half breakable, half permanent) on the east faces of
// the last sea column of every row.
void write_case(const fs::path& dir, const Case& c) {
    fs::create_directories(dir / "bench/OUTPUT");
    const int n = c.n;
    const bool nl = c.kind == Kind::nonlinear;
    const float cell = nl ? 10.0f : 500.0f;
    const size_t cells = static_cast<size_t>(n) * n;
    std::vector<float> tpg(cells), iwh(cells), wbh(2 * cells, 0.0f);
    std::vector<int32_t> ir(2 * cells, 0);
    const double slope = std::tan(2.0 / 180.0 * std::numbers::pi);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = i * double(cell), y = j * double(cell);
            const size_t k = size_t(j) * n + i;
            if (c.kind == Kind::bell) {
                const double mid = (n - 1) / 2.0 * double(cell);
                const double r = std::hypot(x - mid, y - mid);
                tpg[k] = float(-(500.0 + slope * x));
                iwh[k] = r < 16000.0 ? float(0.5 * (1.0 + std::cos(std::numbers::pi * r / 16000.0))) : 0.0f;
                continue;
            }
            if (c.kind == Kind::linear) {
                const double mid = n / 2 * double(cell);
                tpg[k] = float(-4000.0 + 3000.0 * i / (n - 1) + 200.0 * std::sin(x / 7000.0) * std::cos(y / 9000.0));
                iwh[k] = float(std::exp(-((x - mid) * (x - mid) + (y - mid) * (y - mid)) / (2 * 2e4 * 2e4)));
                continue;
            }
            const double coast = 0.75 * (n - 1);
            tpg[k] = float(-100.0 * (coast - i) / coast + 2.0 * std::sin(x / 70.0) * std::cos(y / 90.0));
            if (i > coast) tpg[k] = float(30.0 * (i - coast) / (n - 1 - coast) + 0.5);
            const double cx = 0.2 * n * double(cell), cy = 0.5 * n * double(cell);
            iwh[k] = float(2.0 * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * 1e3 * 1e3)));
            if (i + 1 == static_cast<int>(coast)) {
                ir[2 * k + 1] = j < n / 2 ? 1 : 100;
                wbh[2 * k + 1] = 3.0f;
            }
        }
    write_grid(dir / "tpg.bin", n, cell, tpg);
    write_grid(dir / "iwh.bin", n, cell, iwh);
    if (nl) {
        write_grid_int(dir / "ir.bin", n, cell, ir);  // two values a cell
        write_grid(dir / "wbh.bin", n, cell, wbh);
    }
    const int steps = c.steps;
    std::ofstream p(dir / "CalcParameter.txt");
    auto item = [&](const char* label, const std::string& v) { p << label << '\n' << v << '\n'; };
    item("# Project Name", "bench");
    item("# Total Time[sec]", std::to_string(nl ? steps / 10.0 : double(steps)));
    item("# Min. Time Increment[sec]", nl ? "0.1" : "1.0");
    item("# Tide Water Level[cm]", "0.0");
    item("# Rise Up Type", "1");
    item("# Tsunami Loading Coefficient", "0.0");
    item("# Offshore Sponge Boundary", "0");
    item("# Flow Velocity Limit", "20.0");
    item("# Froude Number Limit", "2.0");
    item("# Calculating Control", "0");
    item("# Control Threshold of Water Level", "0.01");
    item("# 1D Station File Name", "");
    item("# 1D Output Setting", "1");
    for (int d = 0; d < 3; ++d) item("# 1D Output", "0 0.0 60.0");
    for (int d = 0; d < 2; ++d) item("# 2D Output", "0 0.0 600.0");
    item("# Coastal Height Output Setting", "0 0.0 60.0");
    item("# Coastal Height Arrival Time Output Setting", "0 ");
    item("# Coastal Relative Height Output Setting", "0 0.0 60.0");
    item("# Coastal Relative Height Arrival Time Output Setting", "0 ");
    item("# Land Inundation Output Setting", "0 0.0 60.0");
    item("# Land Inundation Arrival Time Output Setting", "0 ");
    item("# Total Region Number", "1");
    item("# Region No.", "1");
    item("# Region Name", "bench");
    item("# Base Region No.", "0");
    item("# Time Step Ratio", "1");
    item("# EPSG", "2451");
    item("# Non-Linear Term", nl ? "1" : "0");
    item("# Coastal Extract Points File Name", "");
    item("# Topography File Name", "tpg.bin");
    item("# Vertical Deformation File List", "");
    item("# Initial Wave Height File List", "iwh.bin");
    item("# Land Map File Name", "");
    item("# Roughness Coefficient File Name", "");
    item("# Wave Breaker Map File Name", nl ? "ir.bin" : "");
    item("# Wave Breaker Height File Name", nl ? "wbh.bin" : "");
}

// Best of five passes of a[i] = b[i] + s * c[i] over n floats on `threads`
// threads, in bytes per second (three arrays moved per element); the best
// pass is the one least disturbed by thread start-up and other work.
double triad_bandwidth(size_t n, int threads) {
    std::vector<float> a(n, 0.0f), b(n, 1.0f), c(n, 2.0f);
    const long long len = static_cast<long long>(n);
    double best = 0.0;
    for (int pass = 0; pass < 5; ++pass) {
        const auto t0 = std::chrono::steady_clock::now();
        const float s = 0.5f + static_cast<float>(pass);
#pragma omp parallel for num_threads(threads) schedule(static)
        for (long long i = 0; i < len; ++i) a[i] = b[i] + s * c[i];
        const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::max(best, 3.0 * sizeof(float) * double(n) / sec);
    }
    volatile float sink = a[n / 2];
    (void)sink;
    return best;
}

// The process's peak resident memory is reset before a run and read after
// it, so each run reports its own peak.
void reset_peak_memory() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5\n";
}

double peak_memory_mib() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

struct Run {
    int ke = 0;
    double setup = 0.0, stepping = 0.0, peak = 0.0;
    std::vector<float> fields;  // final levels and fluxes
};

// Sets up the case in a fresh solver and times its main-loop steps on
// `threads` threads.
Run time_run(int threads) {
    omp_set_num_threads(threads);
    Run run;
    reset_peak_memory();
    {
        std::ostringstream console;
        surge::Solver s(console);
        const auto t0 = std::chrono::steady_clock::now();
        surge::parameter_read(s, "CalcParameter.txt");
        surge::tsunami_init(s);
        const auto t1 = std::chrono::steady_clock::now();
        run.ke = s.param.ke;
        for (int step = 1; step <= run.ke; ++step) {
            surge::tsunami_mass(s, step);
            surge::tsunami_momentum(s, step);
            surge::tsunami_change(s, step);
        }
        const auto t2 = std::chrono::steady_clock::now();
        run.setup = std::chrono::duration<double>(t1 - t0).count();
        run.stepping = std::chrono::duration<double>(t2 - t1).count();
        const surge::RegionState& rg = s.ts.region(1);
        run.fields = rg.z[0];
        run.fields.insert(run.fields.end(), rg.m[0].begin(), rg.m[0].end());
        run.fields.insert(run.fields.end(), rg.n[0].begin(), rg.n[0].end());
        run.peak = peak_memory_mib();
    }
    return run;
}

struct Timing {
    Run one, all;
    bool identical = false;
};

// Writes the case into a scratch directory and times it at `cores` threads
// and at one thread, comparing the final fields of the two runs.
Timing time_case(const Case& c, int cores) {
    const fs::path dir = fs::temp_directory_path() / ("surge_bench_" + std::to_string(::getpid()));
    write_case(dir, c);
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    Timing t;
    t.all = time_run(cores);
    t.one = time_run(1);
    t.identical = t.one.fields == t.all.fields;
    t.one.fields.clear();
    t.all.fields.clear();
    fs::current_path(here);
    fs::remove_all(dir);
    return t;
}

// Every case at one thread and all cores, with the triad bandwidth (over
// arrays larger than any cache) measured in the same run, as one table.
int print_table(int n) {
    const int cores = omp_get_max_threads();
    const Case cases[] = {{"400 linear", Kind::bell, 400, 2000},
                          {"linear", Kind::linear, n, 200},
                          {"non-linear", Kind::nonlinear, n, 100}};
    Timing t[3];
    for (int c = 0; c < 3; ++c) t[c] = time_case(cases[c], cores);
    const size_t triad_len = size_t(1) << 23;  // 32 MiB per array
    const double bw1 = triad_bandwidth(triad_len, 1);
    const double bwN = triad_bandwidth(triad_len, cores);

    std::printf(
        "Solver stepping on one region, open boundary (400 linear: 500 m cells, 2 degree slope, cosine "
        "bell; linear: 500 m cells; non-linear: 10 m cells, coast and sea wall)\n\n");
    std::printf(
        "| case       | cells       | steps | threads | set-up s | stepping s | cell updates/s | speed-up "
        "| bytes/update at triad | peak MiB |\n");
    std::printf(
        "|------------|-------------|------:|--------:|---------:|-----------:|---------------:|---------:"
        "|----------------------:|---------:|\n");
    bool identical = true;
    for (int c = 0; c < 3; ++c) {
        const double cells = double(cases[c].n) * cases[c].n;
        const std::string size = std::to_string(cases[c].n) + " x " + std::to_string(cases[c].n);
        auto row = [&](int threads, const Run& r, double bw) {
            const double rate = cells * r.ke / r.stepping;
            std::printf("| %-10s | %-11s | %5d | %7d | %8.3f | %10.3f | %14.3e | %8.2f | %21.1f | %8.1f |\n",
                        cases[c].name, size.c_str(), r.ke, threads, r.setup, r.stepping, rate,
                        t[c].one.stepping / r.stepping, bw / rate, r.peak);
        };
        row(1, t[c].one, bw1);
        row(cores, t[c].all, bwN);
        identical = identical && t[c].identical;
    }
    std::printf(
        "\nmemory bandwidth (triad over 3 x %.0f MiB arrays): %.2f GB/s at 1 thread, %.2f GB/s at %d threads "
        "(%.2fx)\n",
        triad_len * 4 / 1048576.0, bw1 / 1e9, bwN / 1e9, cores, bwN / bw1);
    std::printf("fields identical at 1 and %d threads:", cores);
    for (int c = 0; c < 3; ++c)
        std::printf(" %s %s%s", cases[c].name, t[c].identical ? "yes" : "NO", c < 2 ? "," : "\n");
    return identical ? 0 : 1;
}

// One case at one thread count: a short line for repeated, pinned runs.
int print_run(const std::string& kind, int n, int threads) {
    Case c{"400 linear", Kind::bell, n, 2000};
    if (kind == "linear") c = {"linear", Kind::linear, n, 200};
    if (kind == "nl") c = {"non-linear", Kind::nonlinear, n, 100};
    const fs::path dir = fs::temp_directory_path() / ("surge_bench_" + std::to_string(::getpid()));
    write_case(dir, c);
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    const Run r = time_run(threads);
    fs::current_path(here);
    fs::remove_all(dir);
    const double rate = double(n) * n * r.ke / r.stepping;
    std::printf(
        "%s %d x %d, %d steps, %d threads: set-up %.3f s, stepping %.3f s, %.3e cell updates/s, peak %.1f MiB\n",
        c.name, n, n, r.ke, threads, r.setup, r.stepping, rate, r.peak);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "table") return print_table(argc > 2 ? std::atoi(argv[2]) : 2000);
    if (argc > 2 && std::string(argv[1]) == "run") {
        const std::string kind = argv[2];
        return print_run(kind, argc > 3 ? std::atoi(argv[3]) : (kind == "bell" ? 400 : 2000),
                         argc > 4 ? std::atoi(argv[4]) : 1);
    }
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 200;
    const bool nl = argc > 3 && std::string(argv[3]) == "nl";

    const int cores = omp_get_max_threads();
    const Case c{nl ? "non-linear" : "linear", nl ? Kind::nonlinear : Kind::linear, n, steps};
    const Timing t = time_case(c, cores);
    const double cells = double(n) * n;
    const double bw = triad_bandwidth(size_t(1) << 23, cores);
    std::printf("%s case: cells %d x %d, steps %d, set-up %.3f s\n", c.name, n, n, t.one.ke, t.one.setup);
    std::printf("1 thread: stepping %.3f s, cell updates per second: %.3e\n", t.one.stepping,
                cells * t.one.ke / t.one.stepping);
    const double rate = cells * t.all.ke / t.all.stepping;
    std::printf("%d threads: stepping %.3f s, cell updates per second: %.3e (speed-up %.2f)\n", cores, t.all.stepping,
                rate, t.one.stepping / t.all.stepping);
    std::printf("results identical at 1 and %d threads: %s\n", cores, t.identical ? "yes" : "NO");
    std::printf("peak memory: %.1f MiB\n", t.one.peak);
    std::printf("triad bandwidth at %d threads: %.2f GB/s, %.1f bytes per cell update\n", cores, bw / 1e9, bw / rate);
    return t.identical ? 0 : 1;
}
