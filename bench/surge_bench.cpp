// Stepping speed: a generated single-region case of about 2000 x 2000 cells
// is set up once, then a fixed number of main-loop steps (mass, momentum,
// level change) is timed. Reports cell updates per second of the stepping
// alone, the run's peak memory, and the memory bandwidth of a triad over
// arrays of the same size, so the ratio to the bandwidth limit is visible.
//
// The linear case has depth varying, open boundary on every edge. The
// non-linear case ("nl") is a coastal region: a shelf rising to land in its
// eastern quarter, with a sea wall along the coast and Manning friction (the
// momentum kernel shares each row among the threads). Each case is timed at
// one thread and at all cores, and the two runs' fields are compared.
// "table" times both cases and prints one table with the triad bandwidth
// at one thread and at all cores beside it.
//
//   surge_bench [cells per side] [steps] [nl]
//   surge_bench table [cells per side]
#include <omp.h>
#include <sys/resource.h>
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
#include <sstream>
#include <string>
#include <vector>

#include "input/parameter.h"
#include "state/solver.h"
#include "stepping/stepping.h"

namespace {

namespace fs = std::filesystem;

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

// The linear case: ground from -4000 m in the west to -1000 m in the east
// with a gentle ripple, a 1 m Gaussian hump of 20 km in the middle, 500 m
// cells. The non-linear case: 10 m cells, ground from -100 m in the west to
// +30 m in the east (the coast three quarters across), a ripple, a 2 m hump
// of 1 km near the west, and a sea wall (crest 3 m up, half breakable, half
// permanent) on the east faces of the last sea column of every row.
void write_case(const fs::path& dir, int n, int steps, bool nl) {
    fs::create_directories(dir / "bench/OUTPUT");
    const float cell = nl ? 10.0f : 500.0f;
    const size_t cells = static_cast<size_t>(n) * n;
    std::vector<float> tpg(cells), iwh(cells), wbh(2 * cells, 0.0f);
    std::vector<int32_t> ir(2 * cells, 0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = i * double(cell), y = j * double(cell);
            const size_t k = size_t(j) * n + i;
            if (!nl) {
                const double c = n / 2 * double(cell);
                tpg[k] = float(-4000.0 + 3000.0 * i / (n - 1) + 200.0 * std::sin(x / 7000.0) * std::cos(y / 9000.0));
                iwh[k] = float(std::exp(-((x - c) * (x - c) + (y - c) * (y - c)) / (2 * 2e4 * 2e4)));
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

// Sets up the case in a fresh solver and times its main-loop steps on
// `threads` threads; keeps the final levels and fluxes in `fields`.
double time_steps(int threads, int& ke, std::vector<float>& fields) {
    omp_set_num_threads(threads);
    std::ostringstream console;
    surge::Solver s(console);
    surge::parameter_read(s, "CalcParameter.txt");
    surge::tsunami_init(s);
    ke = s.param.ke;
    const auto t0 = std::chrono::steady_clock::now();
    for (int step = 1; step <= ke; ++step) {
        surge::tsunami_mass(s, step);
        surge::tsunami_momentum(s, step);
        surge::tsunami_change(s, step);
    }
    const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const surge::RegionState& rg = s.ts.region(1);
    fields = rg.z[0];
    fields.insert(fields.end(), rg.m[0].begin(), rg.m[0].end());
    fields.insert(fields.end(), rg.n[0].begin(), rg.n[0].end());
    return sec;
}

struct Timing {
    int ke = 0;
    double sec1 = 0.0, secN = 0.0;
    bool identical = false;
};

// Writes the case into a scratch directory and times it at one thread and at
// `cores` threads, comparing the final fields of the two runs.
Timing time_case(int n, int steps, bool nl, int cores) {
    const fs::path dir = fs::temp_directory_path() / ("surge_bench_" + std::to_string(::getpid()));
    write_case(dir, n, steps, nl);
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    Timing t;
    std::vector<float> one, all;
    t.secN = time_steps(cores, t.ke, all);
    t.sec1 = time_steps(1, t.ke, one);
    t.identical = one == all;
    fs::current_path(here);
    fs::remove_all(dir);
    return t;
}

// Bytes each cell of the linear case moves per step when every array is
// streamed once: mass reads z1 m1 n1 upz hz and writes z2 (6 arrays),
// momentum reads hm hn z2 m1 n1 and writes m2 n2 (7), the level change reads
// z2 m2 n2 dz2, writes z1 m1 n1 dz1 and updates six extremes (20).
constexpr double kLinearBytesPerCell = 4.0 * (6 + 7 + 20);

// Both cases at one thread and all cores, with the triad bandwidth measured
// in the same run, as one table.
int print_table(int n) {
    const int cores = omp_get_max_threads();
    const double cells = double(n) * n;
    const Timing lin = time_case(n, 200, false, cores);
    const Timing nl = time_case(n, 100, true, cores);
    const double bw1 = triad_bandwidth(static_cast<size_t>(cells), 1);
    const double bwN = triad_bandwidth(static_cast<size_t>(cells), cores);

    std::printf("Solver stepping, %d x %d cells (linear: 500 m cells; non-linear: 10 m cells, coast and sea wall)\n\n",
                n, n);
    std::printf("| case       | threads | steps | seconds | cell updates per second | speed-up |\n");
    std::printf("|------------|--------:|------:|--------:|------------------------:|---------:|\n");
    auto row = [&](const char* name, const Timing& t) {
        std::printf("| %-10s | %7d | %5d | %7.3f | %23.3e | %8.2f |\n", name, 1, t.ke, t.sec1, cells * t.ke / t.sec1,
                    1.0);
        std::printf("| %-10s | %7d | %5d | %7.3f | %23.3e | %8.2f |\n", name, cores, t.ke, t.secN,
                    cells * t.ke / t.secN, t.sec1 / t.secN);
    };
    row("linear", lin);
    row("non-linear", nl);
    std::printf("\nmemory bandwidth (triad over %.0f MB arrays): %.2f GB/s at 1 thread, %.2f GB/s at %d threads\n",
                cells * 4 / 1e6, bw1 / 1e9, bwN / 1e9, cores);
    const double lin_rate = cells * lin.ke / lin.secN;
    std::printf("linear stepping at %d threads moves %.2f GB/s at %.0f bytes per cell (%.0f %% of the triad)\n", cores,
                lin_rate * kLinearBytesPerCell / 1e9, kLinearBytesPerCell,
                100.0 * lin_rate * kLinearBytesPerCell / bwN);
    std::printf("fields identical at 1 and %d threads: linear %s, non-linear %s\n", cores, lin.identical ? "yes" : "NO",
                nl.identical ? "yes" : "NO");
    return lin.identical && nl.identical ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "table") return print_table(argc > 2 ? std::atoi(argv[2]) : 2000);
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 200;
    const bool nl = argc > 3 && std::string(argv[3]) == "nl";

    const int cores = omp_get_max_threads();
    const Timing t = time_case(n, steps, nl, cores);

    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double cells = double(n) * n;
    const double rate = cells * t.ke / t.secN;
    const double bw = triad_bandwidth(static_cast<size_t>(cells), cores);
    std::printf("%s case: cells %d x %d, steps %d\n", nl ? "non-linear" : "linear", n, n, t.ke);
    std::printf("1 thread: stepping %.3f s, cell updates per second: %.3e\n", t.sec1, cells * t.ke / t.sec1);
    std::printf("%d threads: stepping %.3f s, cell updates per second: %.3e (speed-up %.2f)\n", cores, t.secN, rate,
                t.sec1 / t.secN);
    std::printf("results identical at 1 and %d threads: %s\n", cores, t.identical ? "yes" : "NO");
    std::printf("peak memory: %.1f MiB\n", ru.ru_maxrss / 1024.0);
    std::printf("triad bandwidth at %d threads: %.2f GB/s\n", cores, bw / 1e9);
    if (!nl)
        std::printf("stepping traffic at %.0f bytes/cell: %.2f GB/s (%.0f %% of triad)\n", kLinearBytesPerCell,
                    rate * kLinearBytesPerCell / 1e9, 100.0 * rate * kLinearBytesPerCell / bw);
    return 0;
}
