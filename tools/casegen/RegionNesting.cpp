// Nesting check and time step of a region.
#include <cmath>
#include <iostream>
#include <sstream>

#include "Region.h"
#include "error_report.h"
#include "mapproject.h"

namespace casegen {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoG = 19.6;  // 2 x Region::G_ACC
constexpr int kStepFactor = 3;
// The only nesting ratio of grids of the same kind of coordinates, and how
// far the quotient of two single-precision grid sizes may stray from it.
constexpr int kNestingRatio = 3;
constexpr float kRatioTolerance = 3.0e-6f;

// Outer cell edges of a grid.
struct Extent {
    // Cell edges lie half a cell beyond the outermost cell centres.
    double west, south, east, north;
};

// With x0 = 100, d = 10 and nx = 4, the centres run from 100 to 130, so west is 95 and east is (3
// + 0.5) * 10 + 100 = 135.
Extent extent(double x0, double y0, double d, int nx, int ny) {
    return {x0 - 0.5 * d, y0 - 0.5 * d, ((nx - 1) + 0.5) * d + x0, ((ny - 1) + 0.5) * d + y0};
}

// A number as the stream writes it by default (six significant digits).
template <class T>
std::string num(T v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

// Always returns false, so a check can return its result directly.
bool comprisable_error(std::initializer_list<std::string> details) {
    std::vector<std::string> lines{"ERROR:REGION OBJECT METHOD",
                                   "  ERROR-DETAIL:Abnormal action at Check Comprisable Method."};
    lines.insert(lines.end(), details.begin(), details.end());
    tools::print_error_block(lines);
    return false;
}

// Always returns false, like comprisable_error.
bool cfl_error(std::initializer_list<std::string> details) {
    std::vector<std::string> lines{"ERROR:REGION OBJECT METHOD",
                                   "  ERROR-DETAIL:Abnormal action at Calculate CFL Method."};
    lines.insert(lines.end(), details.begin(), details.end());
    tools::print_error_block(lines);
    return false;
}

}  // namespace

bool Region::CheckBaseOrder() const {
    // The test is strict, so a region named as its own base fails.
    if (id.BaseRegionNo < id.RegionNo) return true;
    return comprisable_error(
        {"  ERROR-DETAIL:Base Region No.:" + num(id.BaseRegionNo) + " of Region No.:" + num(id.RegionNo),
         "  ERROR-DETAIL:A base region must have a smaller number than the regions inside it."});
}

// With the same EPSG, the edges are compared directly; equal edges pass because each test is
// strict. Otherwise the base cell centres are projected into this region's coordinates. The
// projection is finalized on every path that initialized it. Both paths end in the nesting-ratio
// check.
bool Region::CheckComprisable(tools::MapProjection& projection, int baseEpsg, double baseOrgX, double baseOrgY,
                              double baseGridSize, int baseNx, int baseNy) {
    const Extent own = extent(grid.org_x, grid.org_y, grid.GridSize, grid.nx, grid.ny);
    if (id.EPSG == baseEpsg) {
        const Extent base = extent(baseOrgX, baseOrgY, baseGridSize, baseNx, baseNy);
        // The sides are tested west, south, east, north, and only the first failing side is
        // reported.
        if (base.west > own.west)
            return comprisable_error({"  ERROR-DETAIL:Comprisable dimX:NG",
                                      "  ERROR-DETAIL:Base Min.X:" + num(base.west),
                                      "  ERROR-DETAIL:     Min.X:" + num(own.west)});
        if (base.south > own.south)
            return comprisable_error({"  ERROR-DETAIL:Comprisable dimY:NG",
                                      "  ERROR-DETAIL:Base Min.Y:" + num(base.south),
                                      "  ERROR-DETAIL:     Min.Y:" + num(own.south)});
        if (own.east > base.east)
            return comprisable_error({"  ERROR-DETAIL:Comprisable dimX:NG",
                                      "  ERROR-DETAIL:Base Max.X:" + num(base.east),
                                      "  ERROR-DETAIL:     Max.X:" + num(own.east)});
        if (own.north > base.north)
            return comprisable_error({"  ERROR-DETAIL:Comprisable dimY:NG",
                                      "  ERROR-DETAIL:Base Max.Y:" + num(base.north),
                                      "  ERROR-DETAIL:     Max.Y:" + num(own.north)});
        return checkNestingRatio(baseEpsg, baseGridSize);
    }

    // The base region in latitude-longitude degrees, this one in metres: each
    // corner must fall strictly inside the projected base cell centres.
    const std::string epsgLine = "  ERROR-DETAIL:Setting Region EPSG:" + num(id.EPSG);
    // The projection is finalized even when initialization fails.
    if (!tools::mapproject_initialize_using_epsg_(projection, baseEpsg, id.EPSG)) {
        tools::mapproject_finalize_(projection);
        return comprisable_error(
            {"  ERROR-DETAIL:Comprisable :NG", epsgLine,
             "  ERROR-DETAIL:No map projection between EPSG:" + num(baseEpsg) + " and EPSG:" + num(id.EPSG) + "."});
    }
    // Negative counts clamp to 0. ll2xy_ takes an int32_t count, so a grid of more than INT32_MAX
    // centres is reported as not projectable.
    const long long count = static_cast<long long>(std::max(baseNx, 0)) * std::max(baseNy, 0);
    bool found = count <= INT32_MAX;
    std::vector<double> X, Y;
    if (found) {
        const size_t m = static_cast<size_t>(std::max(baseNy, 0));
        // Centres are laid out at i * baseNy + j, the same as the work grids. The base origin's X
        // goes in as longitude and its Y as latitude.
        std::vector<double> lon(static_cast<size_t>(count)), lat(static_cast<size_t>(count));
        for (size_t i = 0; i < static_cast<size_t>(std::max(baseNx, 0)); ++i)
            for (size_t j = 0; j < m; ++j) {
                lon[i * m + j] = static_cast<double>(i) * baseGridSize + baseOrgX;
                lat[i * m + j] = static_cast<double>(j) * baseGridSize + baseOrgY;
            }
        X.resize(lon.size());
        Y.resize(lat.size());
        const int32_t n = static_cast<int32_t>(count);
        // The projection counts as done only when ll2xy_ returns 0.
        found = tools::ll2xy_(projection, n, lon.data(), lat.data(), X.data(), Y.data()) == 0;
    }
    tools::mapproject_finalize_(projection);
    if (!found)
        return comprisable_error({"  ERROR-DETAIL:Comprisable :NG", epsgLine,
                                  "  ERROR-DETAIL:The base region's cell centres cannot be projected."});

    const long long m = baseNy;
    // A point is inside when, for some base index k, its x lies strictly between the projected X
    // of column i and of column i + 4, and its y lies strictly between projected Y values two rows
    // below and above in column i + 2. A corner that falls exactly on a projected centre therefore
    // fails.
    auto inside = [&](double cx, double cy) {
        for (long long i = 0; i <= static_cast<long long>(baseNx) - 6; ++i)
            for (long long j = 1; j <= m - 2; ++j) {
                const long long k = i * m + j;
                if (X[k] < cx && cx < X[k + 4 * m] && Y[k + 2 * m - 2] < cy && cy < Y[k + 2 * m + 2]) return true;
            }
        return false;
    };
    // Bitwise & evaluates all four corner searches even after one fails; the result is the same as
    // with &&.
    const bool ok = inside(own.west, own.south) & inside(own.east, own.south) & inside(own.east, own.north) &
                    inside(own.west, own.north);
    if (!ok) return comprisable_error({"  ERROR-DETAIL:Comprisable :NG", epsgLine});
    return checkNestingRatio(baseEpsg, baseGridSize);
}

bool Region::checkNestingRatio(int baseEpsg, double baseGridSize) const {
    // The solver nests a grid in one of the same kind of coordinates at a
    // ratio of 3 only: its interpolation and boundary fluxes weigh in thirds,
    // and a child's cells fill whole parent cells.
    const int baseLatLon = (baseEpsg == 4326 || baseEpsg == 4612) ? 1 : 0;
    if (baseLatLon == id.isLatLon) {
        // The quotient is taken in float, so rounding in the two sizes is absorbed by the
        // tolerance. For example, 90 / 30 passes, while 90 / 31 gives about 2.9 and fails.
        const float q = static_cast<float>(baseGridSize) / static_cast<float>(grid.GridSize);
        if (!(std::fabs(q - static_cast<float>(kNestingRatio)) <= kRatioTolerance))
            return comprisable_error(
                {"  ERROR-DETAIL:Nesting ratio:NG > " + num(baseGridSize) + " / " + num(grid.GridSize),
                 "  ERROR-DETAIL:A nested region's GridSize must be one third of its base region's."});
        // For example, 300 x 201 passes, but 200 columns fail because 200 % 3 is 2.
        if (grid.nx % kNestingRatio != 0 || grid.ny % kNestingRatio != 0)
            return comprisable_error(
                {"  ERROR-DETAIL:Nesting cells:NG > " + num(grid.nx) + " x " + num(grid.ny),
                 "  ERROR-DETAIL:A nested region's column and row counts must be multiples of 3."});
    }
    std::cout << "Comprisable:OK" << std::endl;
    return true;
}

// A metres grid returns GridSize. A latitude-longitude grid converts GridSize degrees to an
// east-west length as GridSize * pi / 180 * GR * cos(latitude). At 60 degrees this is half the
// length at the equator.
double Region::eastWestSpacing() const {
    if (id.isLatLon == 0) return grid.GridSize;
    // The row of cell centres farther from the equator has the shortest cells.
    const double phi = std::max(std::fabs((grid.ny - 1) * grid.GridSize + grid.org_y), std::fabs(grid.org_y));
    return grid.GridSize / 180.0 * kPi * GR * std::cos(phi / 180.0 * kPi);
}

// Uses the deepest water, -valMin plus the tide, and both grid spacings. With dx = dy = 100, depth
// 4000 and G_ACC 9.8, sqrt(9.8 * 4000) is about 198; times sqrt(2) / 100 this gives about 2.8 for
// a 1 s step.
double Region::StableCourant(double stepLength, double tideMetres) const {
    const double depth = -grid.valMin + tideMetres;
    // Zero, negative or NaN depth gives 0, so CheckStability passes.
    if (!(depth > 0.0)) return 0.0;
    const double dx = eastWestSpacing();
    // The north-south spacing has no cosine factor, so it does not shrink with latitude.
    const double dy = id.isLatLon == 0 ? grid.GridSize : grid.GridSize / 180.0 * kPi * GR;
    return stepLength * std::sqrt(G_ACC * depth) * std::sqrt(1.0 / (dx * dx) + 1.0 / (dy * dy));
}

bool Region::CheckStability(double stepLength, double tideMetres) const {
    const double courant = StableCourant(stepLength, tideMetres);
    // A Courant number of 1 or less, or NaN, passes. In the example above, the largest stable step
    // reported is 1 / 2.8, about 0.36 s.
    if (!(courant > 1.0)) return true;
    return cfl_error({"  ERROR-DETAIL:Region " + id.RegionName + ": Courant number " + num(courant) + " > 1 at DT " +
                      num(stepLength) + " s; the largest stable step is " + num(stepLength / courant) + " s."});
}

double Region::CourantNumber(double stepLength) const {
    // This is a one-dimensional number, sqrt(2 g h) with h = -valMin and no tide, over step.minDX.
    // It needs CalcDT to have set minDX first.
    return (stepLength / step.minDX) * std::sqrt(-grid.valMin * kTwoG);
}

// The region steps three times as long as the finer run when three steps still stay under the
// limit. With q = 0.2 and limit 0.8, 0.6 < 0.8 gives stepFactor 3, dt = 3 * finerDt and cfl 0.6.
// With q = 0.3, 0.9 does not fit, so stepFactor is 1 and cfl is 0.3.
bool Region::CalcDT(double finerDt, double limit) {
    if (limit < 0.0 || limit > 1.0) return cfl_error({"  ERROR-DETAIL:Can not calculate CFL."});
    if (finerDt <= 0.0) return cfl_error({"  ERROR-DETAIL:Particular attention should be given to \"TimeIncrement\"."});
    step.minDX = static_cast<float>(eastWestSpacing());
    // The negated test also rejects zero and NaN.
    if (!(step.minDX > 0.0f)) {
        std::cout << "************** here:" << id.RegionName << " DX:" << grid.GridSize << std::endl;
        return cfl_error({"  ERROR-DETAIL:Particular attention should be given to \"GridSize\"."});
    }
    const double q = CourantNumber(finerDt);
    step.stepFactor = (limit > kStepFactor * q) ? kStepFactor : 1;
    step.dt = step.stepFactor * finerDt;
    step.cfl = step.stepFactor * q;
    return true;
}

bool Region::CheckStepCFL(double solverDt, double limit) const {
    const double solverCfl = CourantNumber(solverDt);
    // Fails only when the solver's step exceeds the chosen dt by more than a relative 1e-9 and its
    // CFL is over the limit. The tolerance keeps equal steps that differ only by rounding from
    // failing.
    if (!(solverDt > step.dt * (1.0 + 1e-9)) || !(solverCfl > limit)) return true;
    return cfl_error({"  ERROR-DETAIL:Region " + id.RegionName + " steps " + num(solverDt) +
                          " s in the nested run, longer than the " + num(step.dt) + " s chosen for it.",
                      "  ERROR-DETAIL:CFL number:" + num(solverCfl) + " > TimeNestingCFLLimit:" + num(limit),
                      "  ERROR-DETAIL:Particular attention should be given to \"TimeNestingCFLLimit\"."});
}

}  // namespace casegen
