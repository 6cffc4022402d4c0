/*
 * Adds a prescribed linear wave to a region's first initial-height grid. Every cell column whose
 * centre lies within half the band width of a line `width` west of the last column centre gets the
 * same amount on all its rows. The whole grid is then checked to stay finite.
 */
#include "Linear.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>

#include "error_report.h"

namespace sourcegen {

bool Linear::LinearIWH2D(int nx, int ny, double x0, double /*y0*/, float cell, const std::vector<float>& /*topography*/,
                         std::vector<InstantVal2d>& windows) const {
    // The negated test also refuses a NaN width.
    if (!(width > 0.0)) {
        std::ostringstream w;
        w << width;
        tools::print_error_block({"ERROR:LINEAR OBJECT METHOD",
                                  "  ERROR-DETAIL:Abnormal action at Calculate Linear Wave Height.",
                                  "  ERROR-DETAIL:Linear Wave Width must be greater than 0: " + w.str()});
        return false;
    }
    // With no grid to add to, or an empty grid, the call succeeds and changes nothing.
    if (windows.empty() || nx <= 0 || ny <= 0) return true;
    InstantVal2d& first = windows.front();
    // Example: x0 0, cell 100 and nx 11 put the last centre at 1000; width 200 puts the line at
    // 800, so the columns at 700, 800 and 900 are in the band.
    const double x_end = x0 + static_cast<double>(static_cast<float>(nx - 1) * cell);
    const double x_line = x_end - width;
    const std::size_t uny = static_cast<std::size_t>(ny);
    for (int i = 0; i < nx; ++i) {
        const double x = x0 + static_cast<double>(static_cast<float>(i) * cell);
        const double d = std::fabs(x - x_line);
        if (d > width / 2.0) continue;
        float add = 0.0f;
        // Type 1 is height/2 * (1 + cos(2 pi d / width)): full height on the line, height/2 at d =
        // width/4 and 0 at the band's edge; any other type adds nothing.
        if (type == 0)
            add = static_cast<float>(height);
        else if (type == 1)
            add =
                static_cast<float>(height * 0.5 * (1.0 + std::sin(6.283185307179586 / width * d + 1.5707963267948966)));
        else
            continue;
        // The wave is the same on every row of the column.
        const std::size_t begin = static_cast<std::size_t>(i) * uny;
        for (std::size_t k = begin; k < begin + uny && k < first.size(); ++k) first[k] += add;
    }
    // A height that overflows the grid's single precision, alone or added to
    // the deformation, would be written as infinity: refused by its item.
    if (!std::all_of(first.begin(), first.end(), [](float v) { return std::isfinite(v); })) {
        std::ostringstream h;
        h << height;
        tools::print_error_block({"ERROR:LINEAR OBJECT METHOD",
                                  "  ERROR-DETAIL:Abnormal action at Calculate Linear Wave Height.",
                                  "  ERROR-DETAIL:Linear Wave Height[m] makes the initial height not a finite "
                                  "number: " +
                                      h.str()});
        return false;
    }
    return true;
}

}  // namespace sourcegen
