// Times the finite-fault routine over a sourcegen-sized workload: every cell
// of a 1000 x 1000 grid for each of 100 sub-faults, one call per cell, as the
// deformation loop does with the near-far switch off. Usage: dc3d_timing
// [cells per side] [sub-faults].
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "DC3D.h"

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int faults = argc > 2 ? std::atoi(argv[2]) : 100;
    const float alpha = 2.0f / 3.0f, z = 0.0f, dip = 15.0f, al1 = 0.0f, length = 20000.0f;
    const float width = 10000.0f, aw1 = -width, aw2 = 0.0f, disl3 = 0.0f, cell = 100.0f;
    double checksum = 0.0;

    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < faults; ++f) {
        // Sub-faults along a trench line crossing the grid, strike rotating slowly.
        const double theta = (f * 0.3) / 180.0 * 3.14159265359;
        const float st = static_cast<float>(std::sin(theta)), ct = static_cast<float>(std::cos(theta));
        const float xf = 10000.0f + 800.0f * f, yf = 40000.0f + 100.0f * f, depth = 3000.0f + 20.0f * f;
        const float disl1 = 0.5f, disl2 = 4.0f;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const float dx = i * cell - xf, dy = j * cell - yf;
                const float x = ct * dx - st * dy, y = st * dx + ct * dy;
                const sourcegen::Displacement u =
                    sourcegen::DC3D(alpha, {x, y, z}, {depth, dip, al1, length, aw1, aw2, disl1, disl2, disl3});
                checksum += u.UZ;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double calls = static_cast<double>(n) * n * faults;
    std::printf("DC3D: %d x %d cells x %d sub-faults = %.0f calls in %.2f s (%.1f ns per call), checksum %.6g\n", n, n,
                faults, calls, seconds, seconds / calls * 1e9, checksum);
    return 0;
}
