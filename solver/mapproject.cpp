/*
 * Wraps a PROJ transformation from a latitude-longitude system to a plane system, both chosen by
 * EPSG codes. ll_definition and xy_definition turn a code into a PROJ string; when the code is not
 * in their lists they fall back to a default and report it through known. mapproject_initialize_
 * builds the context and the normalized operation, which ll2xy_ and xy2ll_ then apply point by
 * point. mapproject_finalize_ releases both handles and nulls them. It runs before each
 * initialization and in the destructor, so initialization may be repeated.
 */
#include "mapproject.h"

#include <proj.h>

#include "error.h"

namespace surge {

namespace {

struct Zone {
    int code;
    const char* lat0;
    const char* lon0;
};

// Japan plane rectangular zones I to XIX.
constexpr Zone kPlaneZones[] = {
    {2443, "33", "129.5"}, {2444, "33", "131"},  {2445, "36", "132.1666666666667"},
    {2446, "33", "133.5"}, {2447, "36", "134.3333333333333"}, {2448, "36", "136"},
    {2449, "36", "137.1666666666667"}, {2450, "36", "138.5"}, {2451, "36", "139.8333333333333"},
    {2452, "40", "140.8333333333333"}, {2453, "44", "140.25"}, {2454, "44", "142.25"},
    {2455, "44", "144.25"}, {2456, "26", "142"}, {2457, "26", "127.5"},
    {2458, "26", "124"},   {2459, "26", "131"},  {2460, "20", "136"},
    {2461, "26", "154"},
};

constexpr const char* kLatLon4612 = "+proj=latlong +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +no_defs";
constexpr const char* kLatLon4326 = "+proj=latlong +ellps=WGS84 +datum=WGS84 +no_defs";

std::string utm(int zone) {
    return "+proj=utm +zone=" + std::to_string(zone) + " +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +units=m +no_defs";
}

}  // namespace

std::string MapProjection::ll_definition(int code, bool* known) {
    // Only 4612 and 4326 count as known. Any other code gets the 4612 definition, so 6668 yields
    // the GRS80 string with known false.
    if (known) *known = (code == 4612 || code == 4326);
    return code == 4326 ? kLatLon4326 : kLatLon4612;
}

std::string MapProjection::xy_definition(int code, bool* known) {
    if (known) *known = true;
    for (const Zone& z : kPlaneZones) {
        if (z.code == code)
            return std::string("+proj=tmerc +lat_0=") + z.lat0 + " +lon_0=" + z.lon0 +
                   " +k=0.9999 +x_0=0 +y_0=0 +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +units=m +no_defs";
    }
    // Codes 3097 to 3101 map to UTM zones 51 to 55, so 3100 gives zone 54. Any other unlisted code
    // also falls back to zone 54.
    if (code >= 3097 && code <= 3101) return utm(code - 3097 + 51);
    if (known) *known = false;
    return utm(54);
}

MapProjection::~MapProjection() { mapproject_finalize_(); }

void MapProjection::mapproject_initialize_(std::ostream& out, int ll_code, int xy_code) {
    mapproject_finalize_();
    bool known = true;
    const std::string ll = ll_definition(ll_code, &known);
    // Each definition call sets known afresh, so each message reflects only its own code.
    if (!known) out << "default EPSG:4612\n";
    const std::string xy = xy_definition(xy_code, &known);
    if (!known) out << "default EPSG:3100\n";

    ctx_ = proj_context_create();
    // "+type=crs" makes PROJ read the definitions as coordinate systems.
    PJ* src = proj_create(ctx_, (ll + " +type=crs").c_str());
    PJ* dst = proj_create(ctx_, (xy + " +type=crs").c_str());
    PJ* op = (src && dst) ? proj_create_crs_to_crs_from_pj(ctx_, src, dst, nullptr, nullptr) : nullptr;
    // Longitude (easting) first whatever the systems' own axis order.
    pj_ = op ? proj_normalize_for_visualization(ctx_, op) : nullptr;
    // The source, target and unnormalized operation are released once pj_ is formed. proj_destroy
    // accepts null, so a failed creation needs no separate path.
    proj_destroy(op);
    proj_destroy(src);
    proj_destroy(dst);
    // Failure is reported with both PROJ strings before the run is stopped with kCodeCoordinates.
    if (!pj_) {
        out << " Map projection cannot be created: [" << ll << "] -> [" << xy << "]\n";
        er_stop(out, kCodeCoordinates);
    }
}

void MapProjection::ll2xy_(int count, const double* lon, const double* lat, double* east, double* north) const {
    for (int i = 0; i < count; ++i) {
        // Longitudes above 179 are projected as 179, so 181 and 179 give the same easting and
        // northing.
        PJ_COORD c = proj_coord(lon[i] > 179.0 ? 179.0 : lon[i], lat[i], 0, 0);
        PJ_COORD r = proj_trans(pj_, PJ_FWD, c);
        east[i] = r.xy.x;
        north[i] = r.xy.y;
    }
}

void MapProjection::xy2ll_(int count, double* lon, double* lat, const double* east, const double* north) const {
    for (int i = 0; i < count; ++i) {
        PJ_COORD c = proj_coord(east[i], north[i], 0, 0);
        PJ_COORD r = proj_trans(pj_, PJ_INV, c);
        // The output follows the order fixed by the normalization, with longitude first.
        lon[i] = r.lp.lam;
        lat[i] = r.lp.phi;
    }
}

void MapProjection::mapproject_finalize_() {
    if (pj_) proj_destroy(pj_);
    pj_ = nullptr;
    if (ctx_) proj_context_destroy(ctx_);
    ctx_ = nullptr;
}

}  // namespace surge
