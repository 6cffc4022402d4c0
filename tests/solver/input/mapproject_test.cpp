// Solver map projection against PROJ's own cs2cs and by round trips.
#include "../../tools/common/mapproject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "input/mapproject.h"
#include "test_support.h"

using namespace surge;

namespace {

// Projects (lon, lat) with cs2cs from the EPSG database; plane zones of
// Japan print northing first, UTM zones easting first.
std::pair<double, double> cs2cs(int epsg, double lon, double lat, bool northing_first) {
    testsupport::TempDir t;
    testsupport::write_file(t / "in.txt", std::to_string(lat) + " " + std::to_string(lon) + "\n");
    auto r = testsupport::run(
        {"/bin/sh", "-c", "/usr/bin/cs2cs -f %.6f EPSG:4612 EPSG:" + std::to_string(epsg) + " < in.txt"}, t.path());
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    double a = 0, b = 0;
    in >> a >> b;
    return northing_first ? std::make_pair(b, a) : std::make_pair(a, b);
}

}  // namespace

TEST(MapProjection, AgreesWithCs2csForPlaneAndUtmZones) {
    struct Case {
        int code;
        double lon, lat;
        bool northing_first;
    } cases[] = {
        {2451, 139.75, 35.68, true},
        {2451, 140.2, 36.3, true},
        {3100, 141.0, 38.0, false},
        {3100, 142.5, 36.0, false},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        MapProjection p;
        p.initialize(out, 4612, c.code);
        EXPECT_EQ(out.str(), "");
        double e = 0, n = 0;
        p.ll2xy(1, &c.lon, &c.lat, &e, &n);
        auto ref = cs2cs(c.code, c.lon, c.lat, c.northing_first);
        EXPECT_NEAR(e, ref.first, 1e-3) << c.code;
        EXPECT_NEAR(n, ref.second, 1e-3) << c.code;
        double lon = 0, lat = 0;
        p.xy2ll_(1, &lon, &lat, &e, &n);
        EXPECT_NEAR(lon, c.lon, 1e-9);
        EXPECT_NEAR(lat, c.lat, 1e-9);
    }
}

TEST(MapProjection, DefaultsAndLongitudeClamp) {
    std::ostringstream out;
    MapProjection p;
    p.initialize(out, 1, 9999);
    EXPECT_EQ(out.str(), "default EPSG:4612\ndefault EPSG:3100\n");
    MapProjection utm54;
    std::ostringstream quiet;
    utm54.initialize(quiet, 4612, 3100);
    const double lat = 40.0, lons[] = {179.5, 179.0, 178.9};
    double e[3], n[3], e54[3], n54[3];
    const double lats[] = {lat, lat, lat};
    p.ll2xy(3, lons, lats, e, n);
    utm54.ll2xy(3, lons, lats, e54, n54);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e[i], e54[i]);  // the default is zone 54 on GRS80
        EXPECT_EQ(n[i], n54[i]);
    }
    EXPECT_EQ(e[0], e[1]);  // 179.5 degrees is taken as 179
    EXPECT_EQ(n[0], n[1]);
    EXPECT_NE(e[1], e[2]);
    p.ll2xy(0, nullptr, nullptr, nullptr, nullptr);  // a count of 0 converts nothing

    // WGS84 differs from GRS80 by well under a millimetre here; the definition is still its own.
    EXPECT_EQ(tools::latlong_definition(4326), "+proj=latlong +ellps=WGS84 +datum=WGS84 +no_defs");
    EXPECT_EQ(tools::cartesian_definition(2445),
              "+proj=tmerc +lat_0=36 +lon_0=132.1666666666667 +k=0.9999 +x_0=0 +y_0=0 +ellps=GRS80 "
              "+towgs84=0,0,0,0,0,0,0 +units=m +no_defs");
    EXPECT_EQ(tools::cartesian_definition(3097),
              "+proj=utm +zone=51 +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +units=m +no_defs");
}
