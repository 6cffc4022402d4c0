// Times the dispersive momentum step against the plain linear one on a
// 1000 x 1000 region of 500 m cells, 1000 to 4000 m deep, with a Gaussian
// hump of 10 km half-width in the middle, and counts the solver's iterations
// per step at a tolerance of 1e-8.
// Usage: dispersive_timing [cells per side] [steps] [tolerance].
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "state/tsunami.h"
#include "stepping/dispersive/dispersive_kernels.h"
#include "stepping/linear.h"

using namespace surge;

namespace {

RegionState region(int n) {
    RegionState rg;
    rg.inum = rg.jnum = n;
    rg.ista = rg.jsta = 1;
    rg.iend = rg.jend = n;
    rg.cnum = n * n;
    rg.dt = 1.0f;
    rg.dxy = {500.0f, 500.0f};
    const size_t c = static_cast<size_t>(rg.cnum) + 1;
    for (auto* f : {&rg.z, &rg.m, &rg.n})
        for (auto& level : *f) level.assign(c, 0.0f);
    for (auto* f : {&rg.hz, &rg.hm, &rg.hn, &rg.upz}) f->assign(c, 0.0f);
    rg.m_wst.assign(static_cast<size_t>(n) + 1, 0.0f);
    rg.n_sth.assign(static_cast<size_t>(n) + 1, 0.0f);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            const int k = (j - 1) * n + i;
            rg.hz[k] = 1000.0f + 3000.0f * static_cast<float>(i + j) / static_cast<float>(2 * n);
            const double x = (i - n / 2) * 500.0, y = (j - n / 2) * 500.0;
            rg.z[0][k] = static_cast<float>(std::exp(-(x * x + y * y) / (10000.0 * 10000.0)));
        }
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            const int k = (j - 1) * n + i;
            rg.hm[k] = i < n ? 0.5f * (rg.hz[k] + rg.hz[k + 1]) : rg.hz[k];
            rg.hn[k] = j < n ? 0.5f * (rg.hz[k] + rg.hz[k + n]) : rg.hz[k];
        }
    return rg;
}

// Runs `steps` steps; returns the seconds spent in the momentum step and adds
// the solver's iterations to `iters`.
double run(RegionState& rg, int steps, bool dispersive, const DispersiveSettings& set, long long& iters) {
    double seconds = 0.0;
    for (int s = 0; s < steps; ++s) {
        mass(rg.window(), rg.z[0].data(), rg.z[1].data(), rg.m[0].data(), rg.m_wst.data(), rg.n[0].data(),
             rg.n_sth.data(), rg.upz.data(), rg.hz.data(), rg.dt / rg.dxy[0], rg.dt / rg.dxy[1]);
        std::ostringstream out;
        const auto start = std::chrono::steady_clock::now();
        if (dispersive)
            momentum_disp(out, rg, set);
        else
            momentum(rg.window(), rg.dt, rg.dxy[0], rg.dxy[1], 0.0f, rg.hm.data(), rg.hn.data(), rg.z[1].data(),
                     rg.m[0].data(), rg.m[1].data(), rg.n[0].data(), rg.n[1].data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The last line is the summary " m1bcgs iter: <outcome> <residual>".
        const std::string text = out.str();
        const size_t last = text.rfind(" m1bcgs iter:");
        if (last != std::string::npos) iters += std::atoll(text.c_str() + last + 13);
        rg.z[0].swap(rg.z[1]);
        rg.m[0].swap(rg.m[1]);
        rg.n[0].swap(rg.n[1]);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 10;
    DispersiveSettings set;
    set.conv_val = argc > 3 ? std::atof(argv[3]) : 1e-8;
    set.max_iter = 1000;
    long long unused = 0, iters = 0;
    RegionState plain = region(n);
    RegionState disp = region(n);
    // One step each first: the dispersive work arrays are sized at the first call.
    run(plain, 1, false, set, unused);
    run(disp, 1, true, set, iters);
    iters = 0;
    const double t_plain = run(plain, steps, false, set, unused);
    const double t_disp = run(disp, steps, true, set, iters);
    std::printf(
        "%d x %d cells, %d threads, %d steps: plain linear momentum %.2f ms per step, dispersive %.1f ms per step "
        "(%.0f times), %.1f iterations per step at tolerance %g\n",
        n, n, omp_get_max_threads(), steps, t_plain / steps * 1e3, t_disp / steps * 1e3, t_disp / t_plain,
        static_cast<double>(iters) / steps, set.conv_val);
    return 0;
}
