// Kajiura filter of the initial heights: the sea surface over water of depth
// h follows the sea-floor motion smoothed by Kajiura's Green function
//   G(r) = (1/pi) sum_n (-1)^n (2n+1) / ((2n+1)^2 + r^2)^(3/2),  n = 0..10,
// evaluated by quadrature on a disc of radius 5h with steps of h/4. Samples
// between cell centres are interpolated bilinearly; near a child region's edge
// they come from the parent's deformation, and outside every grid they are 0.
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "Region.h"
#include "error_report.h"

namespace sourcegen {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kEarthRadius = 6371000.0;  // m
constexpr float kMinDepth = 10.0f;          // shallower cells keep their value
constexpr int kSteps = 20;                  // disc radius in steps: 20 * h/4 = 5h

// The samples of one offset di across the disc: dj from -djMax to djMax.
struct Column {
    double di;
    int djMax;
    std::vector<double> weights;  // 2 * djMax + 1, from dj = -djMax
};

// With the step s = h/4 the sample's share of the convolution,
// s^2 * sum_n c_n / ((c_n h)^2 + rho^2)^(3/2) * h / pi, reduces to a number
// of the offset alone, so the depth drops out and one table serves every
// cell. Order: di, then dj, from -20 to 20, inside the disc.
std::vector<Column> make_disc() {
    std::vector<Column> disc;
    for (int di = -kSteps; di <= kSteps; ++di) {
        Column col{static_cast<double>(di), 0, {}};
        while ((col.djMax + 1) * (col.djMax + 1) + di * di <= kSteps * kSteps) ++col.djMax;
        for (int dj = -col.djMax; dj <= col.djMax; ++dj) {
            const int r2 = di * di + dj * dj;
            double S = 0.0;
            for (int n = 0; n <= 10; ++n) {
                const double c = (n % 2 == 0 ? 1.0 : -1.0) * (2 * n + 1);
                S += c / std::pow(c * c + r2 / 16.0, 1.5);
            }
            col.weights.push_back(S / (16.0 * kPi));
        }
        disc.push_back(std::move(col));
    }
    return disc;
}

const std::vector<Column>& disc() {
    static const std::vector<Column> table = make_disc();
    return table;
}

// One grid that samples are read from, in its index units (cell centres at
// whole numbers), values column by column.
struct Source {
    const float* values = nullptr;
    int nx = 0, ny = 0;

    // Interpolation square from (u, v) to (u+1, v+1) inside the grid.
    bool holds(double u, double v) const {
        return u >= 0.0 && u < static_cast<double>(nx - 1) && v >= 0.0 && v < static_cast<double>(ny - 1);
    }
    // Bilinear between the four cell centres around (u, v); u, v >= 0.
    double at(double u, double v) const {
        const int i0 = static_cast<int>(u), j0 = static_cast<int>(v);
        const float* c0 = values + static_cast<std::size_t>(i0) * static_cast<std::size_t>(ny);
        return blend(c0, c0 + ny, u - i0, j0, v - j0);
    }
    // Along the columns c0 and c1 between rows j0 and j0+1, then across.
    static double blend(const float* c0, const float* c1, double fx, int j0, double fy) {
        const double a = (1.0 - fy) * c0[j0] + fy * c0[j0 + 1];
        const double b = (1.0 - fy) * c1[j0] + fy * c1[j0 + 1];
        return (1.0 - fx) * a + fx * b;
    }
};

void filter_error(const std::string& detail) {
    tools::print_error_block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Kajiura Filter Method.",
                              "  ERROR-DETAIL:" + detail});
}

}  // namespace

bool Region::KajiuraFilterNesting(const std::vector<float>& topography, int parentRegionNo, int parentNx, int parentNy,
                                  double parentOrgX, double parentOrgY, float parentDx,
                                  const std::vector<InstantVal2d>& parentVrt,
                                  const std::vector<InstantVal2d>& parentHrz) {
    if (windows.empty()) return true;
    const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    const bool nested = parentRegionNo > 0;
    const std::size_t parentCells = nested && parentNx > 0 && parentNy > 0
                                        ? static_cast<std::size_t>(parentNx) * static_cast<std::size_t>(parentNy)
                                        : 0;
    auto fits = [&](const std::vector<InstantVal2d>& grids, std::size_t size) {
        if (grids.size() != windows.size()) return false;
        for (const InstantVal2d& g : grids)
            if (g.size() != size) return false;
        return true;
    };
    // The parent's horizontal term exists only when it was switched on.
    const bool parentHorizontal = nested && !parentHrz.empty();
    if (nx <= 0 || ny <= 0 || topography.size() != cells || !fits(windows, cells) ||
        (nested && (parentCells == 0 || !(parentDx > 0.0f) || !fits(parentVrt, parentCells) ||
                    (parentHorizontal && !fits(parentHrz, parentCells))))) {
        filter_error("The region's or its parent's grids do not match their size or the window list.");
        return false;
    }

    const std::vector<Column>& table = disc();
    work.resize(cells);
    parentWork.assign(nested ? parentCells : 1, 0.0f);
    const Source own{work.data(), nx, ny};
    const Source parent{parentWork.data(), nested ? parentNx : 1, nested ? parentNy : 1};
    const double cell = dx;
    const double pcell = nested ? parentDx : 1.0;
    const bool geographic = coordType == 1;
    // Metres of one degree of latitude, and of longitude at the equator.
    const double metresPerDegree = kEarthRadius * kPi / 180.0;
    const std::size_t uny = static_cast<std::size_t>(ny);

    for (std::size_t w = 0; w < windows.size(); ++w) {
        InstantVal2d& field = windows[w];
        work.assign(field.begin(), field.end());
        if (nested)
            for (std::size_t k = 0; k < parentCells; ++k)
                parentWork[k] = parentVrt[w][k] + (parentHorizontal ? parentHrz[w][k] : 0.0f);

                // Cells are independent (they read work and parentWork only), so the
                // result is the same whatever the number of threads.
#pragma omp parallel for schedule(static)
        for (int ix = 0; ix < nx; ++ix) {
            for (int iy = 0; iy < ny; ++iy) {
                const std::size_t k = static_cast<std::size_t>(ix) * uny + static_cast<std::size_t>(iy);
                const float h = -topography[k];
                if (!(h > kMinDepth)) continue;
                const double step = 0.25 * static_cast<double>(h);  // m
                // The step along each axis in the grid's own units.
                double stepX = step, stepY = step;
                if (geographic) {
                    const double lat = org_y + static_cast<double>(static_cast<float>(iy) * dx);
                    stepY = step / metresPerDegree;
                    stepX = step / (metresPerDegree * std::cos(lat / 180.0 * kPi));
                }
                const double su = stepX / cell, sv = stepY / cell;
                const double u0 = ix, v0 = iy;
                const double reach = kSteps;
                double sum = 0.0;
                if (own.holds(u0 - reach * su, v0 - reach * sv) && own.holds(u0 + reach * su, v0 + reach * sv)) {
                    // The whole disc lies within the region. Every offset di
                    // shares the rows of the offsets dj: find them once.
                    int rowOf[2 * kSteps + 1];
                    double fyOf[2 * kSteps + 1];
                    for (int dj = -kSteps; dj <= kSteps; ++dj) {
                        const double v = v0 + dj * sv;
                        rowOf[dj + kSteps] = static_cast<int>(v);
                        fyOf[dj + kSteps] = v - rowOf[dj + kSteps];
                    }
                    for (const Column& col : table) {
                        const double u = u0 + col.di * su;
                        const int i0 = static_cast<int>(u);
                        const float* c0 = work.data() + static_cast<std::size_t>(i0) * uny;
                        const float* c1 = c0 + uny;
                        const double fx = u - i0;
                        const double* wt = col.weights.data();
                        for (int dj = -col.djMax; dj <= col.djMax; ++dj)
                            sum += *wt++ * Source::blend(c0, c1, fx, rowOf[dj + kSteps], fyOf[dj + kSteps]);
                    }
                } else {
                    const double pu0 = (org_x - parentOrgX + static_cast<double>(ix) * cell) / pcell;
                    const double pv0 = (org_y - parentOrgY + static_cast<double>(iy) * cell) / pcell;
                    const double psu = stepX / pcell, psv = stepY / pcell;
                    for (const Column& col : table) {
                        const double* wt = col.weights.data();
                        for (int dj = -col.djMax; dj <= col.djMax; ++dj, ++wt) {
                            const double u = u0 + col.di * su, v = v0 + dj * sv;
                            if (own.holds(u, v)) {
                                sum += *wt * own.at(u, v);
                                continue;
                            }
                            if (!nested) continue;
                            const double pu = pu0 + col.di * psu, pv = pv0 + dj * psv;
                            if (parent.holds(pu, pv)) sum += *wt * parent.at(pu, pv);
                        }
                    }
                }
                field[k] = static_cast<float>(sum);
            }
        }
    }
    return true;
}

}  // namespace sourcegen
