// Times the Kajiura filter on a 1000 x 1000 region of 100 m cells, 1000 to
// 4000 m deep, one window, on one thread and on all, and checks that both
// give the same bits. Usage: kajiura_timing [cells per side].
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Region.h"

namespace {

// Each call loads the same input field as the only window, so the serial and parallel runs filter
// identical data. The process exits with status 1 if the filter returns false. The returned value
// counts only the filter call, in wall-clock seconds.
double run(sourcegen::Region& r, const std::vector<float>& topo, const sourcegen::InstantVal2d& field) {
    const std::vector<sourcegen::InstantVal2d> none;
    r.windows = {field};
    const auto start = std::chrono::steady_clock::now();
    if (!r.KajiuraFilterNesting(topo, 0, 1, 1, 0.0, 0.0, 100.0f, none, none)) std::exit(1);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    sourcegen::Region r(sourcegen::RType::IWH, sourcegen::PARAM_REGION{1, "R01", 0, 0, ""});
    r.Set2dStruct(n, n, 0.0, 0.0, 100.0);
    std::vector<float> topo(cells);
    sourcegen::InstantVal2d field(cells);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const std::size_t k =
                static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j);
            // Depth grows along the diagonal; for n = 1000, cell (0, 0) is -1000 m and cell (999,
            // 999) is -(1000 + 3000 * 1998 / 2000) = -3997 m.
            topo[k] = -(1000.0f + 3000.0f * static_cast<float>(i + j) / static_cast<float>(2 * n));
            // The Gaussian falls by a factor e at 30 km from the centre along i and at 20 km along
            // j.
            field[k] = static_cast<float>(
                std::exp(-std::pow((i - n / 2) * 100.0 / 30000.0, 2) - std::pow((j - n / 2) * 100.0 / 20000.0, 2)));
        }
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const double serial = run(r, topo, field);
    // The serial result is copied here, before the parallel run overwrites windows[0].
    const sourcegen::InstantVal2d one = r.windows[0];
    omp_set_num_threads(threads);
    const double parallel = run(r, topo, field);
    // The comparison is bitwise, so any rounding difference between thread counts counts as a
    // mismatch.
    const bool same = std::memcmp(one.data(), r.windows[0].data(), cells * sizeof(float)) == 0;
    const double samples = static_cast<double>(cells) * 1257.0;
    std::printf(
        "Kajiura filter, %d x %d cells, one window: 1 thread %.2f s (%.2f ns per sample), %d threads %.2f s; "
        "outputs %s\n",
        n, n, serial, serial / samples * 1e9, threads, parallel, same ? "bit-identical" : "DIFFER");
    return same ? 0 : 1;
}
