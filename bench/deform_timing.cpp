// Times sourcegen's sea-floor deformation of a 1000 x 1000 region of 100 m
// cells under 100 sub-faults (a thrust along a line crossing the region,
// strike turning slowly, every cell computed with the finite fault), and
// prints a hash of the window grids' bytes, so that two builds can be shown
// to give the same grids. Usage: deform_timing [cells per side] [sub-faults].
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "DynamicParam.h"
#include "Fault.h"
#include "mapproject.h"

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int faults = argc > 2 ? std::atoi(argv[2]) : 100;
    sourcegen::Fault f;
    for (int s = 0; s < faults; ++s) {
        sourcegen::FAULT_PARAM p;
        p.org_x = 10000.0 + 800.0 * s;
        p.org_y = 40000.0 + 100.0 * s;
        p.depth = 3000.0;
        p.depth2 = 4000.0 + 20.0 * s;  // added to the topography below
        p.strike = 10.0 + 0.3 * s;
        p.dip = 15.0;
        p.rake = 80.0 + 0.1 * s;
        p.length = 20000.0;
        p.width = 10000.0;
        p.slip = 4.0;
        p.lagtime = 10.0 * (s / 25);  // four rupture windows
        p.duration = 30.0;
        f.params.push_back(p);
    }
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::vector<float> topo(cells);
    for (std::size_t k = 0; k < cells; ++k) topo[k] = -1000.0f - static_cast<float>(k % 997);
    sourcegen::DynamicParam d;
    f.SetDynamicParam(d.params);
    std::vector<sourcegen::InstantVal2d> vrt(d.params.size(), sourcegen::InstantVal2d(cells, 0.0f)), hrz;

    // The per-sub-fault progress lines go to /dev/null.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    const auto start = std::chrono::steady_clock::now();
    tools::MapProjection projection(std::cerr);
    const bool ok =
        f.Deform2D({.mu = 1.0f, .lambda = 1.0f, .hrzDepthLimit = 50.0f, .tolerance = 0.0, .horizontalFlag = 0},
                   {0, n, n, 0.0, 0.0, 100.0f}, topo, vrt, hrz, d, projection);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fflush(stdout);
    dup2(saved, 1);
    close(null);
    close(saved);
    if (!ok) return 1;

    uint64_t hash = 1469598103934665603ull;  // FNV-1a over every grid's bytes
    for (const auto& g : vrt) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(g.data());
        for (std::size_t i = 0; i < g.size() * sizeof(float); ++i) hash = (hash ^ b[i]) * 1099511628211ull;
    }
    std::printf("sourcegen deformation: %d x %d cells x %d sub-faults in %zu windows: %.2f s, grid hash %016llx\n", n,
                n, faults, vrt.size(), seconds, static_cast<unsigned long long>(hash));
    return 0;
}
