// Conversion of point positions between a latitude-longitude system and a
// projected system (Japan plane rectangular zones or UTM zones 51-55 on
// GRS80), both named by EPSG codes. Degrees and metres at the interface.
// The solver's form of the tools' projection: both codes in one call, and
// longitudes above 179 degrees taken as 179.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace tools {
class MapProjection;
}

namespace surge {

class MapProjection {
public:
    MapProjection();
    ~MapProjection();
    MapProjection(const MapProjection&) = delete;
    MapProjection& operator=(const MapProjection&) = delete;

    // Builds the conversion from the latitude-longitude code to the projected
    // code. Unknown codes write "default EPSG:4612" / "default EPSG:3100" and
    // take those systems. Replaces an earlier conversion; a conversion PROJ
    // refuses ends the run with code 104.
    void mapproject_initialize_(std::ostream& out, int ll_code, int xy_code);
    void initialize(std::ostream& out, int ll_code, int xy_code) { mapproject_initialize_(out, ll_code, xy_code); }

    // Degrees to metres; a longitude above 179 degrees is taken as 179.
    void ll2xy_(int count, const double* lon, const double* lat, double* east, double* north) const;
    void ll2xy(int count, const double* lon, const double* lat, double* east, double* north) const {
        ll2xy_(count, lon, lat, east, north);
    }
    // Metres to degrees.
    void xy2ll_(int count, double* lon, double* lat, const double* east, const double* north) const;

    void mapproject_finalize_();

private:
    std::unique_ptr<tools::MapProjection> proj_;
};

}  // namespace surge
