#include "Fault.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "DC3D.h"
#include "error_report.h"
#include "mapproject.h"
#include "text_input.h"

namespace sourcegen {

namespace {

constexpr double kPi = 3.14159265359;  // degrees to radians: value / 180 * kPi
constexpr double kTwoPi = 6.283185307179586;
constexpr double kEarthRadius = 6371000.0;  // m
// Cut-off of every cell when the near-far switch is off: 6371 km times pi/6.
constexpr float kFarRadius = 3335847.75f;

double radians(double degrees) { return degrees / 180.0 * kPi; }

void read_error(std::initializer_list<std::string_view> details) {
    std::vector<std::string> lines = {"ERROR:FAULT OBJECT METHOD",
                                      "  ERROR-DETAIL:Abnormal action at Reading File Method."};
    for (auto d : details) lines.emplace_back(d);
    tools::print_error_block(lines);
}

void deform_error(const std::vector<std::string>& details) {
    std::vector<std::string> lines = {"ERROR:FAULT OBJECT METHOD",
                                      "  ERROR-DETAIL:Abnormal action at Calculate Deformation."};
    lines.insert(lines.end(), details.begin(), details.end());
    tools::print_error_block(lines);
}

std::string coord_name(int type) {
    switch (type) {
        case 0: return "0 (Cartesian)";
        case 1: return "1 (Latitude-Longitude)";
        default: return std::to_string(type);
    }
}

// Distances beyond which a sub-fault's field is dropped (R0) or taken from
// the point source (R1), from the share of the tolerance that each of the
// n sub-faults may leave out.
struct Radii {
    float finite = kFarRadius;  // R1
    float point = kFarRadius;   // R0
};

Radii near_far_radii(float alpha, double tolerance, std::size_t n, float L, float W, float slip, double rake,
                     double rho, double sd, double cd) {
    Radii r;
    const double B = (1.0 - alpha) / alpha;
    // The cut-offs depend on the size of the slip, not on its sign.
    const float A = static_cast<float>(static_cast<double>(n) * (std::fabs(slip) / kTwoPi) / tolerance);
    const double rho2 = radians(rake);
    const float G = static_cast<float>(10.606601717798211 *
                                       (std::fabs(std::cos(rho2)) + std::fabs(std::sin(rho2)) +
                                        B * (std::fabs(std::cos(rho2) * sd) + std::fabs(std::sin(rho2) * cd * sd))));
    const float P = W * L * L * W * A * G;
    r.finite = static_cast<float>(std::pow(0.0625 * P, 0.25) + 0.5 * std::sqrt(L * L + W * W));
    const float Q = static_cast<float>(
        1.5 * (std::fabs(std::cos(rho)) * (1.0 + B * sd) + std::fabs(std::sin(rho)) * (1.0 + B * sd * cd)));
    r.point = std::sqrt(L * W * A * Q);
    std::printf(" DC3D  distance[m] : %g\n", static_cast<double>(r.finite));
    std::printf(" DC3D0 distance[m] : %g\n", static_cast<double>(r.point));
    // A radius that cannot be computed cuts nothing off.
    constexpr float inf = std::numeric_limits<float>::infinity();
    if (!std::isfinite(r.finite)) r.finite = inf;
    if (!std::isfinite(r.point)) r.point = inf;
    return r;
}

}  // namespace

bool Fault::ReadFile() {
    std::printf("\n>>>>>>>>>>>>>>>>>> Fault Input:%s\n", fileName.c_str());
    formats::LineReader in(std::string::npos);
    if (!in.open(fileName)) {
        read_error({"  ERROR-DETAIL:Can not open file.",
                    "  ERROR-DETAIL:Particular attention should be given to \"Fault File\".",
                    "  ERROR-DETAIL:Fault File > " + fileName + ": " + in.cause()});
        return false;
    }
    std::string line;
    std::vector<const char*> tok;
    const auto format_error = [&](std::size_t column, std::string_view why) {
        read_error({"  ERROR-DETAIL:You should check the Format of Fault File.",
                    "  ERROR-DETAIL:" + fileName + ", line " + std::to_string(in.line_number()) + ", column " +
                        std::to_string(column) + ": " + std::string(why) + " > " +
                        std::string(tok[column - 1], std::strcspn(tok[column - 1], "\r\n"))});
        return false;
    };
    while (in.next_data(line)) {
        formats::split_tokens(line, tok);
        FAULT_PARAM p;
        if (!tools::read_fault_line(tok, p)) {
            read_error({"  ERROR-DETAIL:You should check the Format of Fault File."});
            return false;
        }
        if (const std::size_t bad = tools::non_finite_fault_column(p)) {
            read_error({"  ERROR-DETAIL:You should check the Format of Fault File.",
                        formats::not_finite_detail(fileName, in.line_number(), bad, tok[bad - 1])});
            return false;
        }
        if (const std::size_t big = tools::beyond_float_fault_column(p))
            return format_error(big, "beyond the largest single-precision number");
        params.push_back(p);
        lines.push_back(in.line_number());
    }
    // A file whose reading failed is not a file without sub-faults.
    if (in.failed()) {
        read_error({"  ERROR-DETAIL:Can not read file.",
                    "  ERROR-DETAIL:Particular attention should be given to \"Fault File\".",
                    "  ERROR-DETAIL:Fault File > " + fileName + ": " + in.cause()});
        return false;
    }
    in.close();
    for (std::size_t n = 0; n < params.size(); ++n) {
        const FAULT_PARAM& p = params[n];
        std::printf("----- Fault No.:%zu\n", n + 1);
        std::printf("org_x   :%f\norg_y   :%f\n", p.org_x, p.org_y);
        std::printf("depth   :%g\nstrike  :%g\ndip     :%g\nrake    :%g\n", p.depth, p.strike, p.dip, p.rake);
        std::printf("length  :%f\nwidth   :%f\n", p.length, p.width);
        std::printf("slip    :%g\nlagtime :%g\nduration:%g\n", p.slip, p.lagtime, p.duration);
    }
    std::printf("<<<<<<<<<<<<<<<<<< Completed Fault Input.\n");
    return true;
}

bool Fault::SetDynamicParam(std::vector<DYNAMIC_PARAM>& windows) const {
    for (const FAULT_PARAM& p : params) {
        bool known = false;
        for (const DYNAMIC_PARAM& w : windows) known = known || (w.validTime == p.lagtime && w.riseTime == p.duration);
        if (known) continue;
        DYNAMIC_PARAM w;
        w.order = static_cast<int>(windows.size());
        w.validTime = p.lagtime;
        w.riseTime = p.duration;
        windows.push_back(w);
    }
    return true;
}

namespace {

// Slope of the water depth (minus the topography) along one axis at cell k,
// whose neighbours along the axis lie `stride` apart; `index` of `count`
// cells along the axis, h the spacing in metres. Central inside, one-sided
// at the first and last cell, and 0 along an axis of one cell, which has no
// neighbour to difference with.
float depth_slope(const std::vector<float>& t, std::size_t k, std::size_t stride, int index, int count, double h) {
    if (count < 2) return 0.0f;
    const float hf = static_cast<float>(h);
    if (index == 0) return -(t[k + stride] - t[k]) / hf;
    if (index == count - 1) return -(t[k] - t[k - stride]) / hf;
    const float diff = t[k + stride] - t[k - stride];
    return static_cast<float>(-diff / (2.0 * h));
}

// Cells projected per call of the projection.
constexpr std::size_t kProjectChunk = 65536;

// Cell positions of one call. A Cartesian region's are fixed; a
// latitude-longitude region's are projected for every sub-fault into the UTM
// zone of its reference point, and only for the cells within the cut-off
// distance of that point (the mask), so that distant cells cost nothing.
struct CellFrame {
    int nx, ny;
    std::vector<double> lon, lat;  // degrees per column and per row (latitude-longitude)
    std::vector<double> x, y;      // metres per cell
    std::vector<unsigned char> mask;
    std::vector<double> hx;  // metric spacing along x per row, for the slopes
    double hy = 0.0;         // metric spacing along y

    CellFrame(bool geographic, int nx_, int ny_, double x0, double y0, float cell)
        : nx(nx_), ny(ny_), x(cells()), y(cells()), mask(cells(), 1), hx(static_cast<std::size_t>(ny_), cell) {
        std::vector<double> cx(static_cast<std::size_t>(nx)), cy(static_cast<std::size_t>(ny));
        for (int i = 0; i < nx; ++i)
            cx[static_cast<std::size_t>(i)] = x0 + static_cast<double>(static_cast<float>(i) * cell);
        for (int j = 0; j < ny; ++j)
            cy[static_cast<std::size_t>(j)] = y0 + static_cast<double>(static_cast<float>(j) * cell);
        hy = cell;
        if (geographic) {
            lon = std::move(cx);
            lat = std::move(cy);
            // Degrees of arc as metres: R dphi north, R cos(phi) dlambda east.
            hy = kEarthRadius * radians(cell);
            for (int j = 0; j < ny; ++j)
                hx[static_cast<std::size_t>(j)] = hy * std::cos(radians(lat[static_cast<std::size_t>(j)]));
            return;
        }
        for (std::size_t i = 0; i < cx.size(); ++i)
            for (std::size_t j = 0; j < cy.size(); ++j) {
                x[i * cy.size() + j] = cx[i];
                y[i * cy.size() + j] = cy[j];
            }
    }
    std::size_t cells() const { return static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny); }
};

// Projects the cells within the cut-off distance of the sub-fault's reference
// point, and the point itself into (xf, yf), into the UTM zone of the point.
// False after an error block.
bool place_sub_fault(tools::MapProjection& projection, const FAULT_PARAM& p, float cutOff, CellFrame& f, double& xf,
                     double& yf) {
    const double lon0 = p.org_x, lat0 = p.org_y;
    const std::size_t unx = f.lon.size(), uny = f.lat.size();
    // Great-circle distance from the reference point, sines and cosines
    // taken once per column and per row.
    std::vector<double> sdl(unx), cdl(unx), sp(uny), cp(uny);
    for (std::size_t i = 0; i < unx; ++i) {
        sdl[i] = std::sin(radians(f.lon[i] - lon0));
        cdl[i] = std::cos(radians(f.lon[i] - lon0));
    }
    for (std::size_t j = 0; j < uny; ++j) {
        sp[j] = std::sin(radians(f.lat[j]));
        cp[j] = std::cos(radians(f.lat[j]));
    }
    const double sp0 = std::sin(radians(lat0)), cp0 = std::cos(radians(lat0));
    const double maxAngle = static_cast<double>(cutOff) / kEarthRadius;
    for (std::size_t i = 0; i < unx; ++i)
        for (std::size_t j = 0; j < uny; ++j) {
            const double a = cp[j] * sdl[i];
            const double b = cp0 * sp[j] - sp0 * cp[j] * cdl[i];
            const double c = sp0 * sp[j] + cp0 * cp[j] * cdl[i];
            f.mask[i * uny + j] = std::atan2(std::sqrt(a * a + b * b), c) > maxAngle ? 0 : 1;
        }

    if (!tools::mapproject_initialize_using_longi_(projection, lon0)) {
        deform_error({"  ERROR-DETAIL:No UTM zone for the sub-fault's longitude " + std::to_string(lon0) + "."});
        return false;
    }
    bool ok = tools::ll2xy_(projection, 1, &lon0, &lat0, &xf, &yf) == 0;
    std::vector<std::size_t> index;
    std::vector<double> glon, glat, gx, gy;
    index.reserve(kProjectChunk);
    glon.resize(kProjectChunk);
    glat.resize(kProjectChunk);
    gx.resize(kProjectChunk);
    gy.resize(kProjectChunk);
    auto flush = [&] {
        const int32_t n = static_cast<int32_t>(index.size());
        if (n == 0) return;
        ok = tools::ll2xy_(projection, n, glon.data(), glat.data(), gx.data(), gy.data()) == 0 && ok;
        for (std::size_t c = 0; c < index.size(); ++c) {
            f.x[index[c]] = gx[c];
            f.y[index[c]] = gy[c];
        }
        index.clear();
    };
    for (std::size_t k = 0; k < f.cells() && ok; ++k) {
        if (!f.mask[k]) continue;
        glon[index.size()] = f.lon[k / uny];
        glat[index.size()] = f.lat[k % uny];
        index.push_back(k);
        if (index.size() == kProjectChunk) flush();
    }
    flush();
    tools::mapproject_finalize_(projection);
    if (!ok) {
        deform_error({"  ERROR-DETAIL:The cells near the sub-fault at lon " + std::to_string(lon0) + " lat " +
                      std::to_string(lat0) + " could not be projected to UTM."});
        return false;
    }
    std::printf(" Fault base point Co-ordinates Translate    lon:%g lat:%g     x:%g   y:%g\n", lon0, lat0, xf, yf);
    return true;
}

}  // namespace

bool Fault::Deform2D(const DeformSettings& set, const DeformGrid& grid, const std::vector<float>& topography,
                     std::vector<InstantVal2d>& vrt, std::vector<InstantVal2d>& hrz, const DynamicParam& windows,
                     tools::MapProjection& projection) const {
    const int regionCoordType = grid.coordType, nx = grid.nx, ny = grid.ny;
    const float hrzDepthLimit = set.hrzDepthLimit;
    const double tolerance = set.tolerance;
    if (regionCoordType != coordType) {
        deform_error({"  ERROR-DETAIL:Fault Coordinate Type " + coord_name(coordType) +
                          " differs from Region Coordinate Type " + coord_name(regionCoordType) + ".",
                      "  ERROR-DETAIL:Fault File > " + fileName});
        return false;
    }
    if (regionCoordType != 0 && regionCoordType != 1) {
        deform_error({"  ERROR-DETAIL:Region Coordinate Type " + coord_name(regionCoordType) +
                      " is not supported: 0 (Cartesian) or 1 (Latitude-Longitude) only."});
        return false;
    }
    const bool horizontal = set.horizontalFlag == 1;
    const bool geographic = regionCoordType == 1;
    const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    auto fits = [&](const std::vector<InstantVal2d>& grids) {
        if (grids.size() != windows.params.size()) return false;
        for (const InstantVal2d& g : grids)
            if (g.size() != cells) return false;
        return true;
    };
    if (nx <= 0 || ny <= 0 || topography.size() < cells || !fits(vrt) || (horizontal && !fits(hrz))) {
        deform_error({"  ERROR-DETAIL:The region's grids do not match its size or the window list."});
        return false;
    }

    const float ALPHA = static_cast<float>((set.mu + set.lambda) / (2.0 * set.mu + set.lambda));
    const std::size_t N = params.size();
    std::vector<float> vert(cells, 0.0f), horz(horizontal ? cells : 0, 0.0f);
    CellFrame frame(geographic, nx, ny, grid.x0, grid.y0, grid.cell);
    const std::size_t uny = static_cast<std::size_t>(ny);
    const float zero = 0.0f;
    float maxElem = 0.0f;
    float maxSum = 0.0f;

    for (std::size_t m = 0; m < N; ++m) {
        const FAULT_PARAM& p = params[m];
        if (p.slip != 0.0) {
            maxElem = 0.0f;
            maxSum = 0.0f;
            const float DEPTH = static_cast<float>(p.depth);
            const float DIP = static_cast<float>(p.dip);
            const float L = static_cast<float>(p.length);
            const float W = static_cast<float>(p.width);
            const double theta = radians(static_cast<double>(static_cast<float>(p.strike)) - 90.0);
            const float st = static_cast<float>(std::sin(theta));
            const float ct = static_cast<float>(std::cos(theta));
            double sd = std::sin(radians(p.dip));
            double cd = std::cos(radians(p.dip));
            if (std::fabs(cd) < 1e-5) {
                cd = 0.0;
                sd = sd > 0.0 ? 1.0 : -1.0;
            }
            const double rho = radians(static_cast<double>(static_cast<float>(p.rake)));
            const float slip = static_cast<float>(p.slip);
            const float DISL1 = static_cast<float>(std::cos(rho) * slip);
            const float DISL2 = static_cast<float>(std::sin(rho) * slip);
            const float POT1 = DISL1 * (L * W);
            const float POT2 = DISL2 * (L * W);
            if (tolerance < 0.0) {
                deform_error({"  ERROR-DETAIL:Can not calculate deformation.",
                              "  ERROR-DETAIL:Particular attention should be given to \"XML File\"."});
                return false;
            }
            const bool nearFar = tolerance > 1e-5;
            const Radii R = nearFar ? near_far_radii(ALPHA, tolerance, N, L, W, slip, p.rake, rho, sd, cd) : Radii{};
            double xf = p.org_x;  // reference point of the sub-fault
            double yf = p.org_y;
            if (geographic && !place_sub_fault(projection, p, R.point, frame, xf, yf)) return false;
            const float halfL = L / 2.0f;
            const float halfW = W / 2.0f;
            const float negW = -W;

            // Each cell depends on this sub-fault alone and is written by one
            // thread; the largest value is the same in any order, so the
            // columns are shared among the threads (dynamically, as cells far
            // from the sub-fault cost nothing with the near-far switch on).
#pragma omp parallel for schedule(dynamic, 4) reduction(max : maxElem)
            for (int i = 0; i < nx; ++i) {
                for (int j = 0; j < ny; ++j) {
                    const std::size_t k = static_cast<std::size_t>(i) * uny + static_cast<std::size_t>(j);
                    if (horizontal) horz[k] = 0.0f;
                    vert[k] = 0.0f;
                    if (!frame.mask[k]) continue;
                    const float dx0 = static_cast<float>(frame.x[k] - xf);
                    const float dy0 = static_cast<float>(frame.y[k] - yf);
                    const float X = ct * dx0 - st * dy0;
                    const float Y = st * dx0 + ct * dy0;
                    const float X0 = X - halfL;
                    const float Y0 = static_cast<float>(Y + halfW * cd);
                    const float r = std::sqrt(X0 * X0 + Y0 * Y0);
                    if (r > R.point) continue;
                    float D = DEPTH;
                    if (N > 1) {
                        D = static_cast<float>(p.depth2 + static_cast<double>(topography[k]));
                        if (D < 0.0f) D = 0.0f;
                    }
                    Displacement u;
                    if (!nearFar || r <= R.finite) {
                        u = DC3D(ALPHA, {X, Y, zero}, {D, DIP, zero, L, negW, zero, DISL1, DISL2, zero});
                    } else {
                        const float D0 = static_cast<float>(D + halfW * sd);
                        u = DC3D0(ALPHA, {X0, Y0, zero}, {D0, DIP, POT1, POT2, zero, zero});
                    }
                    const float UX = u.UX, UY = u.UY, UZ = u.UZ;
                    vert[k] = UZ;
                    maxElem = std::max(maxElem, UZ);
                    if (horizontal && topography[k] < -hrzDepthLimit) {
                        // The bottom moving sideways over a slope lifts the water by the slope times the motion.
                        const float sx = depth_slope(topography, k, uny, i, nx, frame.hx[static_cast<std::size_t>(j)]);
                        const float sy = depth_slope(topography, k, 1, j, ny, frame.hy);
                        horz[k] = sx * (UX * ct + UY * st) + sy * (-UX * st + UY * ct);
                    }
                }
            }
            if (!windows.CalcDynamicAct(nx, ny, p.lagtime, p.duration, vert, vrt) ||
                (horizontal && !windows.CalcDynamicAct(nx, ny, p.lagtime, p.duration, horz, hrz))) {
                deform_error({"  ERROR-DETAIL:No rupture time window holds the sub-fault's lag time and duration."});
                return false;
            }
            // A field, or a window's sum of fields, that overflowed single
            // precision would be written as NaN or infinity and stop the
            // solver: refused by the line of the sub-fault that overflowed it.
            const auto finite = [](const std::vector<float>& g) {
                return std::all_of(g.begin(), g.end(), [](float v) { return std::isfinite(v); });
            };
            for (std::size_t w = 0; w < windows.params.size(); ++w) {
                if (DynamicParam::Weight(p.lagtime, p.duration, windows.params[w]) == 0.0f) continue;
                if (finite(vrt[w]) && (!horizontal || finite(hrz[w]))) continue;
                deform_error(
                    {"  ERROR-DETAIL:The deformation is not a finite number (NaN or infinity) once the "
                     "sub-fault is added.",
                     "  ERROR-DETAIL:Fault File > " + fileName + ", line " +
                         std::to_string(m < lines.size() ? lines[m] : m + 1)});
                return false;
            }
            if (!vrt.empty())
                for (float v : vrt.front()) maxSum = std::max(maxSum, v);
        }
        std::printf("%zu/%zu Completed  Max Value Each ELEM. : %g Max Value Sum.: %g\n", m + 1, N,
                    static_cast<double>(maxElem), static_cast<double>(maxSum));
    }
    return true;
}

void Fault::FreeVecMem() {
    params.clear();
    params.shrink_to_fit();
    lines = {};
}

}  // namespace sourcegen
