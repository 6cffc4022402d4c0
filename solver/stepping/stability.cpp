/*
 * Computes each region's Courant number from its deepest still water and grid spacing, and stops
 * the run when a region's time step exceeds it. check_stability calls courant_number once per
 * region. Both run-ending stops go through stop_line, which writes one line, flushes and throws
 * SolverExit.
 */
#include "stepping/stability.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "console/console.h"
#include "console/error.h"
#include "state/constant.h"
#include "state/solver.h"
#include "stepping/spherical.h"

namespace surge {

Courant courant_number(const RegionState& rg) {
    // depth starts at 0, so cells of negative still-water depth never raise it, and an all-dry
    // region gives per_second 0.
    Courant c;
    for (int j = rg.jsta; j <= rg.jend; ++j)
        for (int i = rg.ista; i <= rg.iend; ++i)
            c.depth = std::max(c.depth, static_cast<double>(rg.hz[static_cast<size_t>((j - 1) * rg.inum + i)]));
    double dx = rg.dxy[0], dy = rg.dxy[1];
    if (rg.coordinate == Coordinates::latlon) {
        // Row centres lie at origin + (j - jsta) dy degrees.
        const double first = rg.origin[1], last = rg.origin[1] + (rg.jend - rg.jsta) * static_cast<double>(rg.dxy[1]);
        // The east-west spacing shrinks with the cosine of latitude, so the row nearest a pole
        // gives the smallest dx and thus the largest Courant number.
        const double polemost = std::max(std::fabs(first), std::fabs(last));
        dx = kMetresPerDegree * dx * std::cos(polemost * kRadPerDegree);
        dy = kMetresPerDegree * dy;
    }
    const double per_second =
        std::sqrt(static_cast<double>(gg) * c.depth) * std::sqrt(1.0 / (dx * dx) + 1.0 / (dy * dy));
    c.number = per_second * rg.dt;
    // For example, per_second 0.25 gives a stable step of 4 s, and a region step of 5 s then gives
    // a Courant number of 1.25.
    c.stable_dt = per_second > 0.0 ? 1.0 / per_second : std::numeric_limits<double>::infinity();
    return c;
}

void check_stability(Solver& s) {
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& rg = s.ts.region(r);
        const Courant c = courant_number(rg);
        // A NaN Courant number also passes this test, so it is not refused here.
        if (!(c.number > 1.0)) continue;
        // The step shown is rounded down, so that it is itself stable.
        float stable = static_cast<float>(c.stable_dt);
        // Casting to float may round up past the true limit; stepping one float toward 0 keeps the
        // printed step at or below it.
        if (static_cast<double>(stable) > c.stable_dt) stable = std::nextafter(stable, 0.0f);
        // Shown in single precision, a number just above 1 stays above it.
        const float number = std::max(static_cast<float>(c.number), std::nextafter(1.0f, 2.0f));
        s.out << FreeLine().text(" *** Region Error ***").str() << '\n';
        s.out << FreeLine()
                     .text(" Time step of region")
                     .i(r)
                     .text(" (" + trim(s.param.region(r).name) + ") is unstable:")
                     .text(" Courant number")
                     .r(number)
                     .text(" > 1 at")
                     .r(rg.dt)
                     .text(" s over")
                     .r(static_cast<float>(c.depth))
                     .text(" m of water; largest stable step")
                     .r(stable)
                     .text(" s")
                     .str()
              << '\n';
        er_stop(s.out, kCodeRange);
    }
}

namespace {

[[noreturn]] void stop_line(Solver& s, int r, int step, const char* field, int i, int j, float value,
                            const std::string& why) {
    s.out << FreeLine()
                 .text(" Calculation diverged at step")
                 .i(step)
                 .text(": region")
                 .i(r)
                 .text(std::string(", ") + field + " =")
                 .r(value)
                 .text(" in cell (" + free_int(i) + ", " + free_int(j) + ")" + why)
                 .str()
          << '\n';
    // Flushed before the throw, so the line is written even though the exception leaves this call.
    s.out.flush();
    throw SolverExit{kErrorStatus};
}

}  // namespace

void diverged_stop(Solver& s, int r, int step, const char* field, int i, int j, float value) {
    stop_line(s, r, step, field, i, j, value, "");
}

void level_beyond_stop(Solver& s, int r, int step, int i, int j, float value) {
    stop_line(s, r, step, "z", i, j, value,
              ", beyond the level bound of " + free_int(static_cast<long long>(kLevelBound)) + " m");
}

}  // namespace surge
