/*
 * Builds PROJ definition strings from EPSG codes or a longitude and turns them into one PROJ
 * operation held by MapProjection. Each initialize_* call releases any earlier context and
 * operation through create, which builds both systems, derives the operation between them and
 * keeps only its normalized form. ll2xy and xy2ll copy their inputs into the output arrays and
 * convert those in place through transform, which turns any PROJ error or non-finite result into a
 * non-zero status.
 */
#include "mapproject.h"

#include <proj.h>

#include <cmath>
#include <iostream>

namespace tools {

namespace {

// Origins (latitude, longitude) of the Japan plane rectangular zones I to
// XIX, EPSG 2443 to 2461, written as in their definitions.
constexpr const char* kPlaneZoneOrigins[][2] = {
    {"33", "129.5"},
    {"33", "131"},
    {"36", "132.1666666666667"},
    {"33", "133.5"},
    {"36", "134.3333333333333"},
    {"36", "136"},
    {"36", "137.1666666666667"},
    {"36", "138.5"},
    {"36", "139.8333333333333"},
    {"40", "140.8333333333333"},
    {"44", "140.25"},
    {"44", "142.25"},
    {"44", "144.25"},
    {"26", "142"},
    {"26", "127.5"},
    {"26", "124"},
    {"26", "131"},
    {"20", "136"},
    {"26", "154"},
};
// A plane-zone code indexes kPlaneZoneOrigins by its distance from this first code, so the table
// order must follow the codes.
constexpr int kFirstPlaneZone = 2443;
constexpr int kLastPlaneZone = 2461;
constexpr int kFirstUtmCode = 3097;  // UTM zone 51
constexpr int kLastUtmCode = 3101;   // UTM zone 55
// Subtracting it gives the UTM zone: 3097 is zone 51 and 3100 is zone 54.
constexpr int kUtmCodeOffset = 3046;

constexpr const char* kGrs80LatLong = "+proj=longlat +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +no_defs";
constexpr const char* kWgs84LatLong = "+proj=latlong +ellps=WGS84 +datum=WGS84 +no_defs";

}  // namespace

std::string latlong_definition(int epsg, bool* known) {
    // Every code but 4326 gets the GRS80 definition, 4612 included.
    if (known) *known = (epsg == 4612 || epsg == 4326);
    return epsg == 4326 ? kWgs84LatLong : kGrs80LatLong;
}

std::string utm_definition(int zone) {
    return "+proj=utm +zone=" + std::to_string(zone) + " +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +units=m +no_defs";
}

std::string cartesian_definition(int epsg, bool* known) {
    if (known) *known = true;
    if (epsg >= kFirstPlaneZone && epsg <= kLastPlaneZone) {
        const auto& origin = kPlaneZoneOrigins[epsg - kFirstPlaneZone];
        return std::string("+proj=tmerc +lat_0=") + origin[0] + " +lon_0=" + origin[1] +
               " +k=0.9999 +x_0=0 +y_0=0 +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +units=m +no_defs";
    }
    if (epsg >= kFirstUtmCode && epsg <= kLastUtmCode) return utm_definition(epsg - kUtmCodeOffset);
    // An unknown code falls back to zone 54, the zone of EPSG 3100 named by initialize_using_epsg.
    if (known) *known = false;
    return utm_definition(54);
}

int utm_zone_of_longitude(double lon) {
    if (!std::isfinite(lon)) return 0;
    // Into [-180, 180): 180 itself is -180, the west edge of zone 1.
    double reduced = std::fmod(lon + 180.0, 360.0);
    if (reduced < 0.0) reduced += 360.0;
    // Example: 139.7 reduces to 319.7, and 319.7 / 6 truncates to 53, so zone 54; -190 reduces to
    // 350, zone 59.
    const int zone = static_cast<int>(reduced / 6.0) + 1;
    return zone > 60 ? 60 : zone;  // guards rounding just below 360
}

MapProjection::MapProjection(std::ostream& out) : out_(out) {}

MapProjection::~MapProjection() { finalize(); }

void MapProjection::finalize() {
    if (op_) proj_destroy(op_);
    op_ = nullptr;
    if (ctx_) proj_context_destroy(ctx_);
    ctx_ = nullptr;
}

bool MapProjection::create(const std::string& ll, const std::string& xy) {
    finalize();
    ctx_ = proj_context_create();
    if (!ctx_) return false;
    // "+type=crs" makes PROJ read the definitions as coordinate systems.
    PJ* src = proj_create(ctx_, (ll + " +type=crs").c_str());
    PJ* dst = proj_create(ctx_, (xy + " +type=crs").c_str());
    // The operation is only derived when both systems were created.
    PJ* op = (src && dst) ? proj_create_crs_to_crs_from_pj(ctx_, src, dst, nullptr, nullptr) : nullptr;
    // Normalizing puts longitude and easting first whatever axis order the systems declare; only
    // the normalized operation is kept, and the three intermediate objects are released.
    op_ = op ? proj_normalize_for_visualization(ctx_, op) : nullptr;
    if (op) proj_destroy(op);
    if (src) proj_destroy(src);
    if (dst) proj_destroy(dst);
    if (!op_) {
        // On failure the context is released too, so ready() reports false.
        finalize();
        return false;
    }
    return true;
}

bool MapProjection::initialize_using_epsg(int32_t ll, int32_t xy) {
    bool known = true;
    const std::string ll_def = latlong_definition(ll, &known);
    // known is set afresh by each definition call, so each message reflects its own code.
    if (!known) out_ << "default EPSG:4612\n";
    const std::string xy_def = cartesian_definition(xy, &known);
    if (!known) out_ << "default EPSG:3100\n";
    return create(ll_def, xy_def);
}

bool MapProjection::initialize_using_longi(double lon) {
    const int zone = utm_zone_of_longitude(lon);
    // A non-finite longitude also releases any earlier pair, so later conversions fail.
    if (zone == 0) {
        finalize();
        return false;
    }
    out_ << "Deformation Calc. UTM Zone:" << zone << "\n";
    return create(kGrs80LatLong, utm_definition(zone));
}

int MapProjection::transform(int direction, int32_t n, double* a, double* b) const {
    // An empty list leaves the arrays untouched and succeeds.
    if (n <= 0) return 0;
    if (!op_) {
        // Without an operation every point is set to HUGE_VAL before the error is returned.
        for (int32_t k = 0; k < n; ++k) a[k] = b[k] = HUGE_VAL;
        return PROJ_ERR_OTHER;
    }
    // The error state is cleared first, so the status read below belongs to this call.
    proj_errno_reset(op_);
    const size_t count = static_cast<size_t>(n);
    // Both arrays are converted in place, one double apart, with no third or fourth coordinate.
    proj_trans_generic(op_, static_cast<PJ_DIRECTION>(direction), a, sizeof(double), count, b, sizeof(double), count,
                       nullptr, 0, 0, nullptr, 0, 0);
    int status = proj_errno(op_);
    // A point PROJ could not convert comes back as HUGE_VAL.
    for (int32_t k = 0; k < n && status == 0; ++k) {
        if (!std::isfinite(a[k]) || !std::isfinite(b[k])) status = PROJ_ERR_COORD_TRANSFM;
    }
    return status;
}

int MapProjection::ll2xy(int32_t n, const double* lon, const double* lat, double* x, double* y) const {
    for (int32_t k = 0; k < n; ++k) {
        // Example: a longitude of 200 is passed on as -160.
        x[k] = lon[k] >= 180.0 ? lon[k] - 360.0 : lon[k];
        y[k] = lat[k];
    }
    return transform(PJ_FWD, n, x, y);
}

int MapProjection::xy2ll(int32_t n, double* lon, double* lat, const double* x, const double* y) const {
    for (int32_t k = 0; k < n; ++k) {
        lon[k] = x[k];
        lat[k] = y[k];
    }
    return transform(PJ_INV, n, lon, lat);
}

bool mapproject_initialize_using_epsg_(MapProjection& projection, int32_t ll, int32_t xy) {
    return projection.initialize_using_epsg(ll, xy);
}

bool mapproject_initialize_using_longi_(MapProjection& projection, double lon) {
    return projection.initialize_using_longi(lon);
}

int ll2xy_(const MapProjection& projection, const int32_t& n, const double* lon, const double* lat, double* x,
           double* y) {
    return projection.ll2xy(n, lon, lat, x, y);
}

int xy2ll_(const MapProjection& projection, const int32_t& n, double* lon, double* lat, const double* x,
           const double* y) {
    return projection.xy2ll(n, lon, lat, x, y);
}

void mapproject_finalize_(MapProjection& projection) { projection.finalize(); }

}  // namespace tools
