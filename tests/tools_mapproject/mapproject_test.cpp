// The tools' map projection against PROJ's own command-line tool reading the
// EPSG database, round trips, and the UTM zones of longitudes.
#include "mapproject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using tools::MapProjection;

// A geographic point in degrees, longitude first.
struct Point {
    double lon, lat;
};

// A projected point in metres, easting first.
struct Metres {
    double x, y;
};

// Converts latitude-longitude points of EPSG:<from> with cs2cs into EPSG:<to>.
// EPSG 2443-2461 print northing first; the result is always easting first.
std::vector<Metres> cs2cs(int from, int to, const std::vector<Point>& points) {
    // cs2cs reads the points from a file in this directory, which lives until the function
    // returns.
    testsupport::TempDir dir;
    std::ostringstream in;
    // 17 significant digits let each double reach cs2cs unchanged.
    in.precision(17);
    // Latitude is written first because the EPSG geographic definitions that cs2cs reads put
    // latitude first.
    for (const Point& p : points) in << p.lat << " " << p.lon << "\n";
    testsupport::write_file(dir / "points.txt", in.str());
    // -f %.6f makes cs2cs print plain decimals with six places, which the parsing below reads as
    // two numbers per line.
    const auto r = testsupport::run({CS2CS_PROGRAM, "-f", "%.6f", "EPSG:" + std::to_string(from),
                                     "EPSG:" + std::to_string(to), (dir / "points.txt").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The swap depends only on the target code; any code outside 2443-2461 is taken as easting
    // first.
    const bool northing_first = to >= 2443 && to <= 2461;
    std::vector<Metres> out;
    for (const std::string& line : testsupport::split_lines(r.out)) {
        std::istringstream fields(line);
        double a = 0, b = 0;
        // Lines without two numbers, such as blank lines, are skipped, so the count check below
        // catches any point cs2cs did not print.
        if (!(fields >> a >> b)) continue;
        out.push_back(northing_first ? Metres{b, a} : Metres{a, b});
    }
    EXPECT_EQ(out.size(), points.size()) << r.out << r.err;
    return out;
}

std::vector<Metres> convert(MapProjection& projection, const std::vector<Point>& points, int* status = nullptr) {
    // ll2xy takes a 32-bit count.
    const int32_t n = static_cast<int32_t>(points.size());
    std::vector<double> lon(n), lat(n), x(n), y(n);
    for (int32_t k = 0; k < n; ++k) {
        lon[k] = points[k].lon;
        lat[k] = points[k].lat;
    }
    // The argument order is count, longitudes, latitudes, then the x and y arrays to fill.
    const int s = projection.ll2xy(n, lon.data(), lat.data(), x.data(), y.data());
    // With a status pointer the caller checks the result itself, as the tests of failing
    // conversions need; without one, any non-zero status fails the test.
    if (status)
        *status = s;
    else
        EXPECT_EQ(s, 0);
    // The inputs are left as they were.
    for (int32_t k = 0; k < n; ++k) {
        EXPECT_EQ(lon[k], points[k].lon);
        EXPECT_EQ(lat[k], points[k].lat);
    }
    std::vector<Metres> out;
    for (int32_t k = 0; k < n; ++k) out.push_back({x[k], y[k]});
    return out;
}

// Points around the zone's origin, a degree or so away.
std::vector<Point> points_near(double lon0, double lat0) {
    // Offsets of up to 1.3 degrees around the given point, so each zone is also checked away from
    // the point itself.
    return {{lon0, lat0}, {lon0 + 0.7, lat0 + 0.4}, {lon0 - 1.1, lat0 - 0.9}, {lon0 + 0.25, lat0 - 1.3}};
}

// ll is the geographic code converted from, and xy is the projected code converted to.
struct ZoneCase {
    int ll, xy;
    double lon0, lat0;  // a point inside the zone
};

// Names each parameter in test output by its code pair, for example 4612->2443.
void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.ll << "->" << c.xy; }

class AgainstCs2cs : public ::testing::TestWithParam<ZoneCase> {};

// Every plane zone and UTM zone agrees with the EPSG database's definition.
TEST_P(AgainstCs2cs, Forward) {
    const ZoneCase& c = GetParam();
    std::ostringstream messages;
    // Set-up messages go to this stream, so a known pair must leave it empty.
    MapProjection projection(messages);
    ASSERT_TRUE(projection.initialize_using_epsg(c.ll, c.xy));
    EXPECT_EQ(messages.str(), "");
    const auto points = points_near(c.lon0, c.lat0);
    const auto ours = convert(projection, points);
    const auto reference = cs2cs(c.ll, c.xy, points);
    ASSERT_EQ(reference.size(), ours.size());
    for (size_t k = 0; k < ours.size(); ++k) {
        // The tolerance of 1e-3 metres allows a millimetre between this projection and cs2cs.
        EXPECT_NEAR(ours[k].x, reference[k].x, 1e-3) << "point " << k;
        EXPECT_NEAR(ours[k].y, reference[k].y, 1e-3) << "point " << k;
    }
}

// Codes 2443-2461 are the plane zones and 3097-3101 are the UTM zones 51 to 55, with one point in
// each. The last two cases start from EPSG:4326, which is accepted without a default message.
INSTANTIATE_TEST_SUITE_P(Zones, AgainstCs2cs,
                         ::testing::Values(ZoneCase{4612, 2443, 129.6, 33.2}, ZoneCase{4612, 2444, 131.1, 33.2},
                                           ZoneCase{4612, 2445, 132.3, 35.5}, ZoneCase{4612, 2446, 133.4, 33.6},
                                           ZoneCase{4612, 2447, 134.4, 35.3}, ZoneCase{4612, 2448, 136.1, 35.8},
                                           ZoneCase{4612, 2449, 137.1, 36.4}, ZoneCase{4612, 2450, 138.6, 37.1},
                                           ZoneCase{4612, 2451, 139.9, 35.9}, ZoneCase{4612, 2452, 140.9, 40.5},
                                           ZoneCase{4612, 2453, 140.5, 43.0}, ZoneCase{4612, 2454, 142.3, 43.5},
                                           ZoneCase{4612, 2455, 144.5, 43.3}, ZoneCase{4612, 2456, 142.1, 27.0},
                                           ZoneCase{4612, 2457, 127.7, 26.3}, ZoneCase{4612, 2458, 124.2, 24.5},
                                           ZoneCase{4612, 2459, 131.2, 25.9}, ZoneCase{4612, 2460, 136.1, 20.4},
                                           ZoneCase{4612, 2461, 153.9, 24.3}, ZoneCase{4612, 3097, 123.5, 25.0},
                                           ZoneCase{4612, 3098, 129.0, 32.0}, ZoneCase{4612, 3099, 135.5, 35.0},
                                           ZoneCase{4612, 3100, 141.5, 38.0}, ZoneCase{4612, 3101, 147.0, 43.5},
                                           ZoneCase{4326, 3100, 141.5, 38.0}, ZoneCase{4326, 2451, 139.9, 35.9}));

// Degrees to metres and back give the starting degrees.
TEST(MapProjection, RoundTrips) {
    for (const ZoneCase& c :
         {ZoneCase{4612, 2451, 139.9, 35.9}, ZoneCase{4612, 3100, 141.5, 38.0}, ZoneCase{4326, 3098, 129.0, 32.0}}) {
        std::ostringstream messages;
        MapProjection projection(messages);
        ASSERT_TRUE(projection.initialize_using_epsg(c.ll, c.xy));
        const auto points = points_near(c.lon0, c.lat0);
        const auto metres = convert(projection, points);
        const int32_t n = static_cast<int32_t>(points.size());
        std::vector<double> x(n), y(n), lon(n), lat(n);
        for (int32_t k = 0; k < n; ++k) {
            x[k] = metres[k].x;
            y[k] = metres[k].y;
        }
        // xy2ll lists its outputs lon and lat before its inputs x and y, the reverse of ll2xy.
        ASSERT_EQ(projection.xy2ll(n, lon.data(), lat.data(), x.data(), y.data()), 0);
        for (int32_t k = 0; k < n; ++k) {
            // 1e-9 degrees is about a tenth of a millimetre on the ground.
            EXPECT_NEAR(lon[k], points[k].lon, 1e-9);
            EXPECT_NEAR(lat[k], points[k].lat, 1e-9);
            EXPECT_EQ(x[k], metres[k].x);  // inputs untouched
        }
    }
}

// Unknown codes take EPSG:4612 and UTM zone 54 (EPSG:3100), with a message.
TEST(MapProjection, UnknownCodesTakeTheDefaults) {
    const auto points = points_near(141.5, 38.0);
    // One reference serves every case, since each either names or falls back to EPSG:4612 and
    // EPSG:3100.
    const auto reference = cs2cs(4612, 3100, points);
    struct Case {
        int ll, xy;
        const char* messages;
    };
    // 6668 is not accepted as a geographic code and 32654 is not accepted as a projected one; with
    // both unknown, the geographic default is reported first.
    for (const Case& c : {Case{6668, 3100, "default EPSG:4612\n"}, Case{4612, 32654, "default EPSG:3100\n"},
                          Case{1, 0, "default EPSG:4612\ndefault EPSG:3100\n"}}) {
        std::ostringstream messages;
        MapProjection projection(messages);
        ASSERT_TRUE(projection.initialize_using_epsg(c.ll, c.xy));
        EXPECT_EQ(messages.str(), c.messages);
        const auto ours = convert(projection, points);
        for (size_t k = 0; k < ours.size(); ++k) {
            EXPECT_NEAR(ours[k].x, reference[k].x, 1e-3);
            EXPECT_NEAR(ours[k].y, reference[k].y, 1e-3);
        }
    }
}

// The zone of a longitude, 180 included (that is -180, zone 1).
TEST(MapProjection, UtmZoneOfLongitude) {
    struct Case {
        double lon;
        int zone;
    };
    // The expected zones match floor((lon + 180) / 6) + 1 after lon is brought into [-180, 180).
    // For example, 141 gives floor(321 / 6) + 1 = 54, and 138 lies on a boundary (318 / 6 = 53, so
    // zone 54) while 137.9 gives 53. 190 becomes -170 (zone 2), -190 becomes 170 (zone 59), 540
    // becomes -180 (zone 1), and a value just below -180 wraps to just below 180 (zone 60). NaN
    // and infinity give 0.
    for (const Case& c : {Case{141.0, 54}, Case{142.5, 54}, Case{138.0, 54}, Case{137.9, 53}, Case{190.0, 2},
                          Case{180.0, 1}, Case{-180.0, 1}, Case{179.999, 60}, Case{-177.0, 1}, Case{0.0, 31},
                          Case{-0.001, 30}, Case{360.0, 31}, Case{-190.0, 59}, Case{540.0, 1},
                          Case{std::nextafter(-180.0, -200.0), 60}, Case{NAN, 0}, Case{INFINITY, 0}}) {
        EXPECT_EQ(tools::utm_zone_of_longitude(c.lon), c.zone) << c.lon;
    }
}

// Setting up by longitude writes the zone line and converts in that zone: the
// zone's central meridian at the equator is (500000, 0).
TEST(MapProjection, InitializeUsingLongitude) {
    struct Case {
        double lon;
        int zone;
    };
    for (const Case& c : {Case{142.5, 54}, Case{137.9, 53}, Case{180.0, 1}, Case{190.0, 2}}) {
        std::ostringstream messages;
        MapProjection projection(messages);
        ASSERT_TRUE(projection.initialize_using_longi(c.lon));
        // Setting up by longitude writes the zone line to the message stream.
        EXPECT_EQ(messages.str(), "Deformation Calc. UTM Zone:" + std::to_string(c.zone) + "\n");
        // The central meridian of zone z is 6z - 183: zone 54 gives 141, zone 1 gives -177 and
        // zone 2 gives -171.
        const double meridian = -183.0 + 6.0 * c.zone;
        const auto centre = convert(projection, {{meridian, 0.0}});
        // UTM gives the central meridian an easting of 500000 m and the equator a northing of 0.
        EXPECT_NEAR(centre[0].x, 500000.0, 1e-6);
        EXPECT_NEAR(centre[0].y, 0.0, 1e-6);
    }
    // UTM 54 by longitude is EPSG:3100.
    std::ostringstream messages;
    MapProjection projection(messages);
    // 141.0 falls in zone 54, so the eastings must match cs2cs for EPSG:3100.
    ASSERT_TRUE(projection.initialize_using_longi(141.0));
    const auto points = points_near(141.5, 38.0);
    const auto reference = cs2cs(4612, 3100, points);
    const auto ours = convert(projection, points);
    for (size_t k = 0; k < ours.size(); ++k) EXPECT_NEAR(ours[k].x, reference[k].x, 1e-3);
}

// A longitude of 180 or more is reduced by 360 before the conversion.
TEST(MapProjection, LongitudesFrom180AreReduced) {
    std::ostringstream messages;
    MapProjection projection(messages);
    // -179 selects zone 1, whose meridian of -177 lies near both groups of points.
    ASSERT_TRUE(projection.initialize_using_longi(-179.0));
    // 181 and 180 must give exactly the same metres as -179 and -180, so the reduced longitude has
    // to equal those values bit for bit.
    const auto reduced = convert(projection, {{181.0, 10.0}, {180.0, -5.0}});
    const auto direct = convert(projection, {{-179.0, 10.0}, {-180.0, -5.0}});
    for (size_t k = 0; k < reduced.size(); ++k) {
        EXPECT_EQ(reduced[k].x, direct[k].x);
        EXPECT_EQ(reduced[k].y, direct[k].y);
    }
}

// Without a pair, or after a failed set-up, conversions fail with a status
// instead of using a missing handle.
TEST(MapProjection, ConversionWithoutAPairFails) {
    std::ostringstream messages;
    MapProjection projection(messages);
    int status = 0;
    // With no pair set up, the status is non-zero and the output x is set to HUGE_VAL.
    auto out = convert(projection, {{141.0, 38.0}}, &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(out[0].x, HUGE_VAL);

    ASSERT_TRUE(projection.initialize_using_epsg(4612, 3100));
    // A failed set-up by longitude also drops the pair set up just before it, so ready() is false
    // and conversions fail.
    EXPECT_FALSE(projection.initialize_using_longi(NAN));
    EXPECT_FALSE(projection.ready());
    out = convert(projection, {{141.0, 38.0}}, &status);
    EXPECT_NE(status, 0);

    // Set up again, released, released again: no conversion, no fault.
    ASSERT_TRUE(projection.initialize_using_epsg(4612, 2451));
    ASSERT_TRUE(projection.initialize_using_epsg(4612, 3100));
    projection.finalize();
    projection.finalize();
    double lon = 0, lat = 0;
    const double x = 1000.0, y = 2000.0;
    // After release, xy2ll fails too instead of converting.
    EXPECT_NE(projection.xy2ll(1, &lon, &lat, &x, &y), 0);
}

// A point PROJ cannot convert is reported.
TEST(MapProjection, UnconvertiblePointIsReported) {
    std::ostringstream messages;
    MapProjection projection(messages);
    ASSERT_TRUE(projection.initialize_using_epsg(4612, 3100));
    int status = 0;
    // Latitude 95 lies beyond the pole; this one point makes the whole call's status non-zero even
    // though the first point converts.
    convert(projection, {{141.0, 38.0}, {141.0, 95.0}}, &status);
    EXPECT_NE(status, 0);
}

// The tools' functions act on the pair they are given.
TEST(MapProjection, FunctionsOnTheGivenPair) {
    const auto points = points_near(139.9, 35.9);
    const auto reference = cs2cs(4612, 2451, points);
    std::ostringstream messages;
    tools::MapProjection projection(messages);
    // The free functions with trailing underscores take the projection as their first argument and
    // act only on it.
    ASSERT_TRUE(tools::mapproject_initialize_using_epsg_(projection, 4612, 2451));
    const int32_t n = static_cast<int32_t>(points.size());
    std::vector<double> lon(n), lat(n), x(n), y(n);
    for (int32_t k = 0; k < n; ++k) {
        lon[k] = points[k].lon;
        lat[k] = points[k].lat;
    }
    ASSERT_EQ(tools::ll2xy_(projection, n, lon.data(), lat.data(), x.data(), y.data()), 0);
    for (int32_t k = 0; k < n; ++k) {
        EXPECT_NEAR(x[k], reference[k].x, 1e-3);
        EXPECT_NEAR(y[k], reference[k].y, 1e-3);
    }
    std::vector<double> lon2(n), lat2(n);
    ASSERT_EQ(tools::xy2ll_(projection, n, lon2.data(), lat2.data(), x.data(), y.data()), 0);
    // Only longitudes are compared on the way back, and they must come back within 1e-9 degrees.
    for (int32_t k = 0; k < n; ++k) EXPECT_NEAR(lon2[k], lon[k], 1e-9);
    tools::mapproject_finalize_(projection);
    // After finalize, the same pair fails to convert.
    EXPECT_NE(tools::ll2xy_(projection, n, lon.data(), lat.data(), x.data(), y.data()), 0);
}

// Two pairs live side by side: setting up or releasing one leaves the other's
// conversions as they were.
TEST(MapProjection, PairsAreIndependent) {
    const auto points = points_near(139.9, 35.9);
    const auto plane = cs2cs(4612, 2451, points);
    const auto utm = cs2cs(4612, 3100, points);
    std::ostringstream messages;
    // Both pairs write to one message stream.
    tools::MapProjection a(messages), b(messages);
    ASSERT_TRUE(tools::mapproject_initialize_using_epsg_(a, 4612, 2451));
    ASSERT_TRUE(tools::mapproject_initialize_using_epsg_(b, 4612, 3100));
    const int32_t n = static_cast<int32_t>(points.size());
    std::vector<double> lon(n), lat(n), x(n), y(n);
    for (int32_t k = 0; k < n; ++k) {
        lon[k] = points[k].lon;
        lat[k] = points[k].lat;
    }
    // b is released before a converts, so a's results must not depend on b.
    tools::mapproject_finalize_(b);
    ASSERT_EQ(tools::ll2xy_(a, n, lon.data(), lat.data(), x.data(), y.data()), 0);
    for (int32_t k = 0; k < n; ++k) {
        EXPECT_NEAR(x[k], plane[k].x, 1e-3);
        EXPECT_NEAR(y[k], plane[k].y, 1e-3);
    }
    // b can be set up again after release, and it then converts like a fresh EPSG:3100 pair.
    ASSERT_TRUE(tools::mapproject_initialize_using_epsg_(b, 4612, 3100));
    ASSERT_EQ(tools::ll2xy_(b, n, lon.data(), lat.data(), x.data(), y.data()), 0);
    for (int32_t k = 0; k < n; ++k) {
        EXPECT_NEAR(x[k], utm[k].x, 1e-3);
        EXPECT_NEAR(y[k], utm[k].y, 1e-3);
    }
}

}  // namespace
