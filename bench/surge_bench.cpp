// Linear stepping speed: a generated single-region case of about 2000 x 2000
// cells (depth varying, open boundary on every edge) is set up once, then a
// fixed number of main-loop steps (mass, momentum, level change) is timed.
// Reports cell updates per second of the stepping alone, the run's peak
// memory, and the memory bandwidth of a triad over arrays of the same size,
// so the ratio to the bandwidth limit is visible.
//
//   surge_bench [cells per side] [steps]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "parameter.h"
#include "solver.h"
#include "stepping.h"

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

// The case: ground from -4000 m in the west to -1000 m in the east with a
// gentle ripple, a 1 m Gaussian hump of 20 km in the middle, 500 m cells.
void write_case(const fs::path& dir, int n, int steps) {
    fs::create_directories(dir / "bench/OUTPUT");
    const float cell = 500.0f;
    std::vector<float> tpg(static_cast<size_t>(n) * n), iwh(tpg.size());
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = i * double(cell), y = j * double(cell), c = n / 2 * double(cell);
            tpg[size_t(j) * n + i] =
                float(-4000.0 + 3000.0 * i / (n - 1) + 200.0 * std::sin(x / 7000.0) * std::cos(y / 9000.0));
            iwh[size_t(j) * n + i] = float(std::exp(-((x - c) * (x - c) + (y - c) * (y - c)) / (2 * 2e4 * 2e4)));
        }
    write_grid(dir / "tpg.bin", n, cell, tpg);
    write_grid(dir / "iwh.bin", n, cell, iwh);
    std::ofstream p(dir / "CalcParameter.txt");
    auto item = [&](const char* label, const std::string& v) { p << label << '\n' << v << '\n'; };
    item("# Project Name", "bench");
    item("# Total Time[sec]", std::to_string(steps) + ".0");
    item("# Min. Time Increment[sec]", "1.0");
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
    item("# Non-Linear Term", "0");
    item("# Coastal Extract Points File Name", "");
    item("# Topography File Name", "tpg.bin");
    item("# Vertical Deformation File List", "");
    item("# Initial Wave Height File List", "iwh.bin");
    for (int d = 0; d < 4; ++d) item("# Region file", "");
}

// Best of three passes of a[i] = b[i] + s * c[i] over n floats, in bytes per
// second (three arrays moved per element).
double triad_bandwidth(size_t n) {
    std::vector<float> a(n, 0.0f), b(n, 1.0f), c(n, 2.0f);
    double best = 0.0;
    for (int pass = 0; pass < 3; ++pass) {
        const auto t0 = std::chrono::steady_clock::now();
        const float s = 0.5f + static_cast<float>(pass);
        for (size_t i = 0; i < n; ++i) a[i] = b[i] + s * c[i];
        const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::max(best, 3.0 * sizeof(float) * double(n) / sec);
    }
    volatile float sink = a[n / 2];
    (void)sink;
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 200;
    const fs::path dir = fs::temp_directory_path() / ("surge_bench_" + std::to_string(::getpid()));
    write_case(dir, n, steps);
    const fs::path here = fs::current_path();
    fs::current_path(dir);

    std::ostringstream console;
    surge::Solver s(console);
    surge::parameter_read(s, "CalcParameter.txt");
    surge::tsunami_init(s);
    const int ke = s.param.ke;

    const auto t0 = std::chrono::steady_clock::now();
    for (int step = 1; step <= ke; ++step) {
        surge::tsunami_mass(s, step);
        surge::tsunami_momentum(s, step);
        surge::tsunami_change(s, step);
    }
    const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fs::current_path(here);
    fs::remove_all(dir);

    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double cells = double(n) * n;
    const double rate = cells * ke / sec;
    // Bytes each cell moves per step when every array is streamed once:
    // mass reads z1 m1 n1 upz hz and writes z2 (6 arrays), momentum reads
    // hm hn z2 m1 n1 and writes m2 n2 (7), the level change reads z2 m2 n2
    // dz2, writes z1 m1 n1 dz1 and updates six extremes (20).
    const double bytes_per_cell = 4.0 * (6 + 7 + 20);
    const double bw = triad_bandwidth(static_cast<size_t>(cells));
    std::printf("cells %d x %d, steps %d, stepping %.3f s\n", n, n, ke, sec);
    std::printf("cell updates per second: %.3e\n", rate);
    std::printf("peak memory: %.1f MiB\n", ru.ru_maxrss / 1024.0);
    std::printf("triad bandwidth: %.2f GB/s\n", bw / 1e9);
    std::printf("stepping traffic at %.0f bytes/cell: %.2f GB/s (%.0f %% of triad)\n", bytes_per_cell,
                rate * bytes_per_cell / 1e9, 100.0 * rate * bytes_per_cell / bw);
    return 0;
}
