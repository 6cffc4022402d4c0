// Map projection of the tools: point lists between latitude-longitude degrees
// and the metres of one projected system (a Japan plane rectangular zone or a
// UTM zone on GRS80), through PROJ. Longitude and easting always come first.
//
// MapProjection holds one pair of systems; whoever converts owns one and
// hands it to the code that needs it (the free functions mapproject_*,
// ll2xy_ and xy2ll_ act on the one they are given). Every set-up reports
// whether PROJ accepted it, and a conversion without a pair, or one that PROJ
// refuses, returns a non-zero status with HUGE_VAL in place of the results.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

struct pj_ctx;
struct PJconsts;

namespace tools {

// PROJ definition of a latitude-longitude EPSG code (4612 or 4326); any other
// code gives the 4612 definition and *known = false.
std::string latlong_definition(int epsg, bool* known = nullptr);
// PROJ definition of a projected EPSG code (2443-2461 plane zones, 3097-3101
// UTM zones 51-55); any other code gives UTM zone 54 and *known = false.
std::string cartesian_definition(int epsg, bool* known = nullptr);
// PROJ definition of UTM zone 1..60 on GRS80.
std::string utm_definition(int zone);
// UTM zone (1..60) of a longitude in degrees, taken modulo 360, so that 180
// and -180 both lie in zone 1; 0 for a longitude that is not finite.
int utm_zone_of_longitude(double lon);

class MapProjection {
public:
    explicit MapProjection(std::ostream& out);
    ~MapProjection();
    MapProjection(const MapProjection&) = delete;
    MapProjection& operator=(const MapProjection&) = delete;

    // Sets the pair from two EPSG codes; unknown codes write "default
    // EPSG:4612" or "default EPSG:3100" and take that system. Replaces (and
    // releases) an earlier pair. False when PROJ refuses the pair.
    [[nodiscard]] bool initialize_using_epsg(int32_t ll, int32_t xy);
    // Sets GRS80 latitude-longitude and the UTM zone of the longitude, and
    // writes "Deformation Calc. UTM Zone:" with the zone. False when the
    // longitude has no zone or PROJ refuses the pair.
    [[nodiscard]] bool initialize_using_longi(double lon);

    // Degrees to metres for n points; a longitude of 180 or more is reduced
    // by 360 first. Returns 0, or a non-zero status on failure.
    int ll2xy(int32_t n, const double* lon, const double* lat, double* x, double* y) const;
    // Metres to degrees for n points. Returns 0, or a non-zero status on failure.
    int xy2ll(int32_t n, double* lon, double* lat, const double* x, const double* y) const;

    // Releases the pair; conversions fail until the next set-up.
    void finalize();
    bool ready() const { return op_ != nullptr; }

private:
    bool create(const std::string& ll, const std::string& xy);
    int transform(int direction, int32_t n, double* a, double* b) const;

    std::ostream& out_;
    pj_ctx* ctx_ = nullptr;
    PJconsts* op_ = nullptr;  // latitude-longitude to projected, longitude/easting first
};

// The tools' calls, on the pair they are given.
[[nodiscard]] bool mapproject_initialize_using_epsg_(MapProjection& projection, int32_t ll, int32_t xy);
[[nodiscard]] bool mapproject_initialize_using_longi_(MapProjection& projection, double lon);
int ll2xy_(const MapProjection& projection, const int32_t& n, const double* lon, const double* lat, double* x,
           double* y);
int xy2ll_(const MapProjection& projection, const int32_t& n, double* lon, double* lat, const double* x,
           const double* y);
void mapproject_finalize_(MapProjection& projection);

}  // namespace tools
