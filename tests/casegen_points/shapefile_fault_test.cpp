// The shapefile writer and the fault model: what ogrinfo reads back from the
// files, fault outlines computed by hand, and latitude-longitude outlines
// against cs2cs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "Fault.h"
#include "Shapefile.h"
#include "capture.h"
#include "ogr_output.h"
#include "test_support.h"

namespace fs = std::filesystem;
using casegen::Fault;
using casegen::FAULT_PARAM;
using casegen::Point;
using casegen::Shapefile;

namespace {

// The closed test square, 10 by 10: its fifth vertex repeats the first, so a writer that closes
// open rings has nothing to add and keeps five vertices.
const std::array<double, 5> kSquareX{0, 0, 10, 10, 0};
const std::array<double, 5> kSquareY{0, 10, 10, 0, 0};

// The "-so" summary shows the layer's geometry, feature count, fields and CRS id, and the full
// listing shows the names in write order. A point layer carries a 32-character Name field and no
// Slip field, and its .cpg file says UTF-8.
TEST(Shapefile, PointLayerHasOnlyTheNameField) {
    testsupport::TempDir dir;
    const fs::path shp = dir / "points.shp";
    {
        Shapefile w;
        // The arguments are the path of the .shp, the layer type and the EPSG code of its CRS; the
        // other files of the set sit beside it under the same stem.
        ASSERT_TRUE(w.create(shp, Shapefile::POINT, 2451));
        EXPECT_TRUE(w.writePoint("P1", Point{100.5, -20.25}));
        EXPECT_TRUE(w.writePoint("P2", Point{3.0, 4.0}));
    }  // the destructor completes the files
    // ogrinfo is run only after the block closes, because the files are complete only once the
    // writer is destroyed.
    const std::string so = ogrinfo(shp, "-so");
    EXPECT_TRUE(contains(so, "Geometry: Point\n")) << so;
    EXPECT_TRUE(contains(so, "Feature Count: 2\n")) << so;
    EXPECT_TRUE(contains(so, "Name: String (32.0)\n")) << so;
    EXPECT_FALSE(contains(so, "Slip:")) << so;
    EXPECT_TRUE(contains(so, "ID[\"EPSG\",2451]]")) << so;
    const std::string al = ogrinfo(shp);
    EXPECT_EQ(attribute(al, "Name"), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_TRUE(contains(al, "POINT (100.5 -20.25)")) << al;
    EXPECT_EQ(testsupport::read_file(dir / "points.cpg"), "UTF-8");
}

// One writer is reused: after close(), create() at the same path with another layer type yields a
// set holding only the new polygon, not the two old points.
TEST(Shapefile, CreatingOverAnExistingFileReplacesIt) {
    testsupport::TempDir dir;
    const fs::path shp = dir / "p.shp";
    Shapefile w;
    ASSERT_TRUE(w.create(shp, Shapefile::POINT, 4612));
    w.writePoint("old1", Point{1, 1});
    w.writePoint("old2", Point{2, 2});
    w.close();
    ASSERT_TRUE(w.create(shp, Shapefile::POLYGON, 4612));
    w.writePolygon("new", "Slip", 1.0, kSquareX, kSquareY);
    w.close();
    const std::string al = ogrinfo(shp);
    EXPECT_EQ(attribute(al, "Name"), (std::vector<std::string>{"new"}));
    EXPECT_TRUE(contains(al, "Geometry: Polygon")) << al;
}

// Every file of a folder with its bytes, hidden ones and folders included.
std::map<std::string, std::string> folder(const fs::path& dir) {
    // Keys are paths relative to the folder, and folders map to "(folder)", so a scratch folder
    // left behind shows up as an extra entry and breaks equality.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[fs::relative(e.path(), dir).string()] = e.is_directory() ? "(folder)" : testsupport::read_file(e.path());
    return files;
}

// A set given up (a write failed, or fewer features than promised) leaves
// the earlier set byte for byte and no scratch folder; a complete one takes
// its place whole, and an index of the earlier shapes goes with it.
TEST(Shapefile, OnlyACompleteSetReplacesTheEarlierOne) {
    testsupport::TempDir dir;
    const fs::path shp = dir / "p.shp";
    {
        Shapefile w;
        ASSERT_TRUE(w.create(shp, Shapefile::POINT, 2451));
        ASSERT_TRUE(w.writePoint("old", Point{1, 1}));
        // finish() takes whether every write went well and how many features were promised; here
        // one point was promised and one written.
        ASSERT_TRUE(w.finish(true, 1));
    }
    // A .qix file beside the set stands for a spatial index of the earlier shapes, so the test can
    // see what a replacement does with it.
    testsupport::write_file(dir / "p.qix", "index of the old shapes");
    const auto earlier = folder(dir.path());
    // Six entries: the .cpg, .dbf, .prj, .shp and .shx of the first set, plus the .qix.
    ASSERT_EQ(earlier.size(), 6u);
    // Two ways to give up: ok false with the right count (a write failed), and ok true with two
    // features promised but only one polygon written. In both cases finish() fails and the folder
    // stays byte for byte as before.
    for (const auto& [ok, features] : {std::pair{false, 1u}, std::pair{true, 2u}}) {
        Shapefile w;
        ASSERT_TRUE(w.create(shp, Shapefile::POLYGON, 2451));
        EXPECT_TRUE(w.writePolygon("new", "Slip", 1.0, kSquareX, kSquareY));
        EXPECT_FALSE(w.finish(ok, features));
        EXPECT_EQ(folder(dir.path()), earlier);
    }
    {
        // A failed write is a failure even when the caller says nothing of it.
        Shapefile w;
        ASSERT_TRUE(w.create(shp, Shapefile::POLYGON, 2451));
        // writePoint on a polygon layer fails; capture() keeps its error text out of the test
        // output.
        capture([&] { EXPECT_FALSE(w.writePoint("wrong layer", Point{})); });
        // close() returns false because a write failed, even though the caller never reported the
        // failure.
        EXPECT_FALSE(w.close());
        EXPECT_EQ(folder(dir.path()), earlier);
    }
    Shapefile w;
    ASSERT_TRUE(w.create(shp, Shapefile::POLYGON, 2451));
    EXPECT_TRUE(w.writePolygon("new", "Slip", 1.0, kSquareX, kSquareY));
    // Succeeds because one polygon was written and one was promised.
    EXPECT_TRUE(w.finish(true, 1));
    EXPECT_EQ(attribute(ogrinfo(shp), "Name"), (std::vector<std::string>{"new"}));
    std::vector<std::string> names;
    for (const auto& [name, bytes] : folder(dir.path())) names.push_back(name);
    // The names come back sorted from the map, and there is no p.qix: the index of the earlier
    // shapes went away with the set it described.
    EXPECT_EQ(names, (std::vector<std::string>{"p.cpg", "p.dbf", "p.prj", "p.shp", "p.shx"}));
}

TEST(Shapefile, RingIsClosedOnce) {
    testsupport::TempDir dir;
    const fs::path shp = dir / "poly.shp";
    Shapefile w;
    ASSERT_TRUE(w.create(shp, Shapefile::POLYGON, 2451));
    // Fifth vertex equal to the first: five vertices; otherwise a sixth closes.
    EXPECT_TRUE(w.writePolygon("closed", "Slip", 2.5, kSquareX, kSquareY));
    // The last vertex (5, -5) differs from the first (0, 0), so the writer appends a sixth vertex
    // that repeats (0, 0).
    EXPECT_TRUE(w.writePolygon("open", "Slip", -1.25, {0, 0, 10, 10, 5}, {0, 10, 10, 0, -5}));
    w.close();
    const std::string al = ogrinfo(shp);
    const auto rings = polygons(al);
    ASSERT_EQ(rings.size(), 2u) << al;
    EXPECT_EQ(rings[0].size(), 5u);
    ASSERT_EQ(rings[1].size(), 6u);
    EXPECT_EQ(rings[1].back(), rings[1].front());
    // Slip is written as Real (32.15), so ogrinfo prints each value with 15 decimals.
    EXPECT_EQ(attribute(al, "Slip"), (std::vector<std::string>{"2.500000000000000", "-1.250000000000000"}));
    EXPECT_TRUE(contains(al, "Slip: Real (32.15)")) << al;
}

// Before any create() there is no layer, so both writers refuse. After create() they refuse the
// other layer type, and every message goes to stdout with nothing on stderr.
TEST(Shapefile, WritersRefuseTheWrongLayer) {
    testsupport::TempDir dir;
    Shapefile w;
    auto p = capture([&] {
        EXPECT_FALSE(w.writePoint("P", Point{}));
        EXPECT_FALSE(w.writePolygon("F", "Slip", 1.0, kSquareX, kSquareY));
    });
    EXPECT_EQ(p.out,
              "Error : Shapefile::writePoint() -> Layer null or Type not POINT\n"
              "Error : Shapefile::writePolygon() -> Layer null or Type not POLYGON\n");
    ASSERT_TRUE(w.create(dir / "poly.shp", Shapefile::POLYGON, 2451));
    p = capture([&] { EXPECT_FALSE(w.writePoint("P", Point{})); });
    EXPECT_EQ(p.out, "Error : Shapefile::writePoint() -> Layer null or Type not POINT\n");
    // create() is called again without close() in between, at a new path, and the writer then
    // holds a point layer.
    ASSERT_TRUE(w.create(dir / "pt.shp", Shapefile::POINT, 2451));
    p = capture([&] { EXPECT_FALSE(w.writePolygon("F", "Slip", 1.0, kSquareX, kSquareY)); });
    EXPECT_EQ(p.out, "Error : Shapefile::writePolygon() -> Layer null or Type not POLYGON\n");
    EXPECT_EQ(p.err, "");
}

// EPSG 99999 is not known, so create() fails at importFromEPSG. It keeps no layer, so a later
// writePoint reports a null layer rather than writing.
TEST(Shapefile, UnknownEpsgLeavesNothingOpen) {
    testsupport::TempDir dir;
    Shapefile w;
    bool created = true;
    auto p = capture([&] { created = w.create(dir / "x.shp", Shapefile::POINT, 99999); });
    EXPECT_FALSE(created);
    EXPECT_EQ(p.out, "Error : Shapefile::create() -> OGRSpatialReference::importFromEPSG()\n");
    EXPECT_EQ(p.err, "");
    p = capture([&] { EXPECT_FALSE(w.writePoint("P", Point{})); });
    EXPECT_EQ(p.out, "Error : Shapefile::writePoint() -> Layer null or Type not POINT\n");
}

// The path has missing parent folders; create() does not make them.
TEST(Shapefile, DirectoryThatDoesNotExist) {
    testsupport::TempDir dir;
    Shapefile w;
    const auto p = capture([&] { EXPECT_FALSE(w.create(dir / "no/such/x.shp", Shapefile::POINT, 2451)); });
    // The driver creates the files with the layer, so that call fails.
    EXPECT_EQ(p.out, "Error : Shapefile::create() -> OGRDataSource::CreateLayer()\n");
}

// --- Fault parameter files -------------------------------------------------

const std::string kTen = "35.5 139.25 1000 2000 30 45 90 5000 3000 1.5";

// One parameterised case: what labels it, text is the data line placed after a header comment, and
// the other fields are the values the reader must produce.
struct FaultLine {
    const char* what;
    std::string text;
    std::string name;
    double lagtime;
    double duration;
};

// Lets gtest print a failing case by its label instead of dumping the struct's bytes.
void PrintTo(const FaultLine& c, std::ostream* os) { *os << c.what; }

class FaultColumns : public testing::TestWithParam<FaultLine> {};

// The header line begins with "#" and is skipped, so each case adds exactly one fault. The ten
// numbers are read in the order y, x, depth2, depth, strike, dip, rake, length, width, slip.
TEST_P(FaultColumns, ReadsTheLine) {
    const FaultLine& c = GetParam();
    testsupport::TempDir dir;
    testsupport::write_file(dir / "f.txt", "# y x depth2 depth strike dip rake L W slip\n" + c.text);
    Fault f(casegen::XML_FAULT{0, 2451, (dir / "f.txt").string()});
    Printed p = capture([&] { ASSERT_TRUE(f.ReadFile()); });
    EXPECT_EQ(p.out, "\n>>>>>>>>>>>>>>>>>> Fault Input:\n<<<<<<<<<<<<<<<<<< Completed.\n");
    ASSERT_EQ(f.params.size(), 1u);
    const FAULT_PARAM& s = f.params[0];
    EXPECT_EQ(s.org_y, 35.5);
    EXPECT_EQ(s.org_x, 139.25);
    EXPECT_EQ(s.depth2, 1000.0);
    EXPECT_EQ(s.depth, 2000.0);
    EXPECT_EQ(s.strike, 30.0);
    EXPECT_EQ(s.dip, 45.0);
    EXPECT_EQ(s.rake, 90.0);
    EXPECT_EQ(s.length, 5000.0);
    EXPECT_EQ(s.width, 3000.0);
    EXPECT_EQ(s.slip, 1.5);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.lagtime, c.lagtime);
    EXPECT_EQ(s.duration, c.duration);
    // Reading the file leaves maxTime at 0.
    EXPECT_EQ(f.maxTime, 0.0);
}

// The name is the eleventh column, lagtime the twelfth and duration the thirteenth. Quotes are
// stripped from names, CR before LF is dropped, tabs separate columns, a fourteenth column is
// ignored and a last line without an end is still read. A line padded to over 2000 characters is
// still read as one line. Each case is named by its index.
INSTANTIATE_TEST_SUITE_P(Table, FaultColumns,
                         testing::Values(FaultLine{"ten columns", kTen + "\n", "", 0, 0},
                                         FaultLine{"name last", kTen + " F1\n", "F1", 0, 0},
                                         FaultLine{"name last with CRLF", kTen + " F1\r\n", "F1", 0, 0},
                                         FaultLine{"twelve columns", kTen + " F1 10\n", "F1", 0, 0},
                                         FaultLine{"thirteen columns", kTen + "\tF1\t10\t20\n", "F1", 10, 20},
                                         FaultLine{"fourteen columns", kTen + " F1 10 20 99\n", "F1", 10, 20},
                                         FaultLine{"quoted name", kTen + " \"F-1\" 10 20\n", "F-1", 10, 20},
                                         FaultLine{"quote inside", kTen + " F\"x 10 20\n", "Fx", 10, 20},
                                         FaultLine{"blank after ten", kTen + " \n", "", 0, 0},
                                         FaultLine{"blank after twelve", kTen + " F1 10 \n", "F1", 10, 0},
                                         FaultLine{"no line end", kTen + " F1 10 20", "F1", 10, 20},
                                         FaultLine{"line longer than 1023",
                                                   "35.5" + std::string(2000, ' ') + kTen.substr(4) + " F1\n", "F1", 0,
                                                   0}),
                         [](const testing::TestParamInfo<FaultLine>& i) { return "case" + std::to_string(i.index); });

// The stderr block printed when a line of the fault file is malformed.
const std::string kFaultFormat =
    block({"ERROR:FAULT OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Reading File Method.",
           "  ERROR-DETAIL:You should check the Format of Fault File."});

// Each bad line (empty, blanks only, an indented "#" comment, or only nine numbers) makes
// ReadFile() fail with the format error. The fault before it is kept and the one after it is never
// read.
TEST(FaultFile, BadLinesStopTheReading) {
    for (const std::string& bad : {std::string("\n"), std::string("   \n"), std::string("  # indented comment\n"),
                                   std::string("1 2 3 4 5 6 7 8 9\n")}) {
        testsupport::TempDir dir;
        testsupport::write_file(dir / "f.txt", kTen + " A\n" + bad + kTen + " B\n");
        Fault f(casegen::XML_FAULT{0, 2451, (dir / "f.txt").string()});
        bool ok = true;
        const Printed p = capture([&] { ok = f.ReadFile(); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(p.err, kFaultFormat);
        ASSERT_EQ(f.params.size(), 1u);  // the line before the bad one stays
        EXPECT_EQ(f.params[0].name, "A");
    }
}

// A file that does not open is an error whose last line gives the path and the system's reason. A
// file of comments only reads to no faults, and its shapefile is still written, with zero
// features.
TEST(FaultFile, MissingFileAndCommentsOnly) {
    testsupport::TempDir dir;
    Fault missing(casegen::XML_FAULT{0, 2451, (dir / "none.txt").string()});
    bool ok = true;
    Printed p = capture([&] { ok = missing.ReadFile(); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.err, block({"ERROR:FAULT OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Reading File Method.",
                            "  ERROR-DETAIL:Can not open file.",
                            "  ERROR-DETAIL:Particular attention should be given to \"Fault File\".",
                            "  ERROR-DETAIL:Cause > " + (dir / "none.txt").string() + ": No such file or directory"}));

    testsupport::write_file(dir / "c.txt", "# only\n# comments\n");
    Fault comments(casegen::XML_FAULT{0, 2451, (dir / "c.txt").string()});
    p = capture([&] {
        // The projection writes its messages to std::cout, which capture() collects.
        tools::MapProjection projection(std::cout);
        ok = comments.ReadFile() && comments.MakeShapefile(dir / "empty.shp", projection);
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(comments.params.empty());
    EXPECT_TRUE(contains(ogrinfo(dir / "empty.shp", "-so"), "Feature Count: 0\n"));
}

// strReplace resumes searching after each inserted text: replacing "X" with "XX" doubles each X
// once instead of looping, and replacing a quote with "" removes every quote.
TEST(FaultFile, StrReplaceDoesNotSearchInsertedText) {
    std::string s = "aXbXc";
    Fault::strReplace(s, "X", "XX");
    EXPECT_EQ(s, "aXXbXXc");
    s = "\"F\"1\"";
    Fault::strReplace(s, "\"", "");
    EXPECT_EQ(s, "F1");
}

// --- Fault outlines ---------------------------------------------------------

void expectRing(const Ring& got, const Ring& want, double tolerance) {
    // Sizes must agree before vertices are compared pair by pair, each coordinate within an
    // absolute tolerance.
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(got[k].first, want[k].first, tolerance) << "vertex " << k;
        EXPECT_NEAR(got[k].second, want[k].second, tolerance) << "vertex " << k;
    }
}

// Writes a fault file of the given lines, reads it and makes its shapefile;
// returns ogrinfo's report of every feature.
std::string faultShapefile(const testsupport::TempDir& dir, int epsg, const std::string& lines,
                           Printed* printed = nullptr) {
    testsupport::write_file(dir / "f.txt", lines);
    // The first field is 1 for the two geographic codes used in these tests (4326 and 4612) and 0
    // for the projected ones.
    Fault f(casegen::XML_FAULT{epsg == 4326 || epsg == 4612 ? 1 : 0, epsg, (dir / "f.txt").string()});
    const Printed p = capture([&] {
        EXPECT_TRUE(f.ReadFile());
        tools::MapProjection projection(std::cout);
        EXPECT_TRUE(f.MakeShapefile(dir / "FaultModel001.shp", projection));
    });
    // The captured output goes back to tests that check what the projection printed.
    if (printed) *printed = p;
    return ogrinfo(dir / "FaultModel001.shp");
}

TEST(FaultOutline, StrikeNorthAndEastInMetres) {
    testsupport::TempDir dir;
    // y x depth2 depth strike dip rake length width slip name
    const std::string report = faultShapefile(dir, 2451,
                                              "0 0 0 1000 0 0 90 1000 500 1.25 North\n"
                                              "0 0 0 1000 90 0 90 1000 500 2 East\n"
                                              "100 200 0 1000 0 60 90 1000 500 3 Steep\n");
    const auto rings = polygons(report);
    ASSERT_EQ(rings.size(), 3u) << report;
    // The plane dips to the right of the strike direction.
    expectRing(rings[0], {{0, 0}, {0, 1000}, {500, 1000}, {500, 0}, {0, 0}}, 1e-6);
    // Strike 90: the length runs east and the width runs to its right, which is south, so y goes
    // to -500.
    expectRing(rings[1], {{0, 0}, {1000, 0}, {1000, -500}, {0, -500}, {0, 0}}, 1e-6);
    // Dip 60: the horizontal width is half the width in the plane.
    expectRing(rings[2], {{200, 100}, {200, 1100}, {450, 1100}, {450, 100}, {200, 100}}, 1e-6);
    EXPECT_EQ(attribute(report, "Name"), (std::vector<std::string>{"North", "East", "Steep"}));
    EXPECT_EQ(attribute(report, "Slip"),
              (std::vector<std::string>{"1.250000000000000", "2.000000000000000", "3.000000000000000"}));
    EXPECT_TRUE(contains(report, "Name: String (32.0)")) << report;
    EXPECT_TRUE(contains(report, "Slip: Real (32.15)")) << report;
    // The layer's CRS comes from the EPSG code given to the fault, here 2451.
    EXPECT_TRUE(contains(report, "PROJCRS[\"JGD2000 / Japan Plane Rectangular CS IX\"")) << report;
}

// The name is written as UTF-8 bytes, and the .cpg file tells readers so, which lets ogrinfo
// return the same characters.
TEST(FaultOutline, NamesKeepTheirCharactersInUtf8) {
    testsupport::TempDir dir;
    const std::string report = faultShapefile(dir, 2451, "0 0 0 1000 0 0 90 1000 500 1 断層-1\n");
    EXPECT_EQ(attribute(report, "Name"), (std::vector<std::string>{"断層-1"}));
    EXPECT_EQ(testsupport::read_file(dir / "FaultModel001.cpg"), "UTF-8");
}

// Converts points with cs2cs between GRS80 longitude-latitude and a UTM zone.
Ring cs2cs(const Ring& points, int zone, bool inverse) {
    testsupport::TempDir dir;
    std::ostringstream in;
    // 17 significant digits, so every double passes to cs2cs without rounding.
    in.precision(17);
    for (const auto& [a, b] : points) in << a << " " << b << "\n";
    testsupport::write_file(dir / "in.txt", in.str());
    const std::string ll = "+proj=longlat +ellps=GRS80 +no_defs";
    const std::string utm = "+proj=utm +zone=" + std::to_string(zone) + " +ellps=GRS80 +units=m +no_defs";
    // CS2CS_PROGRAM is the cs2cs path set for the test build; "-f %.12f" makes it print 12
    // decimals.
    std::vector<std::string> args{CS2CS_PROGRAM, "-f", "%.12f"};
    // Each definition is split into words so that each "+" parameter is its own argument. The
    // order is source, "+to", target, and inverse swaps source and target.
    for (const std::string& def : {inverse ? utm : ll, std::string("+to"), inverse ? ll : utm}) {
        std::istringstream words(def);
        for (std::string w; words >> w;) args.push_back(w);
    }
    args.push_back((dir / "in.txt").string());
    const auto r = testsupport::run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    Ring out;
    for (const std::string& line : testsupport::split_lines(r.out)) {
        std::istringstream fields(line);
        double a = 0, b = 0;
        // Only lines starting with two numbers count, and further fields on a line are ignored.
        if (fields >> a >> b) out.emplace_back(a, b);
    }
    // A point cs2cs could not convert would shorten the result, so the count is checked.
    EXPECT_EQ(out.size(), points.size()) << r.out << r.err;
    return out;
}

// The expected corners start from the reference point projected into UTM zone 54. They are offset
// by the 50 km length to the north and by 20000 * cos 60 = 10000 m to the east, then converted
// back to longitude and latitude.
TEST(FaultOutline, LatitudeLongitudeCornersAgreeWithCs2cs) {
    testsupport::TempDir dir;
    Printed printed;
    // Strike north, dip 60: in UTM zone 54 the corners lie 50 km north and
    // 10 km east of the reference point.
    const std::string report = faultShapefile(dir, 4612, "38.2 142.7 0 1000 0 60 90 50000 20000 4 S1\n", &printed);
    // The writer reports the UTM zone it chose and the reference longitude and latitude it used.
    EXPECT_TRUE(contains(printed.out, "Deformation Calc. UTM Zone:54\nlon0:142.7 lat0:38.2\n")) << printed.out;
    const Ring origin = cs2cs({{142.7, 38.2}}, 54, false);
    ASSERT_EQ(origin.size(), 1u);
    const auto [x0, y0] = origin[0];
    const Ring corners =
        cs2cs({{x0, y0}, {x0, y0 + 50000}, {x0 + 10000, y0 + 50000}, {x0 + 10000, y0}, {x0, y0}}, 54, true);
    const auto rings = polygons(report);
    ASSERT_EQ(rings.size(), 1u) << report;
    // Agreement to 1e-9 degrees means the writer's outline matches cs2cs's own conversion, not
    // just a flat-earth estimate.
    expectRing(rings[0], corners, 1e-9);
    EXPECT_TRUE(contains(report, "GEOGCRS[\"JGD2000\"")) << report;
}

// A longitude of -155.5 is written as 360 - 155.5 = 204.5, and every vertex of the outline stays
// between 180 and 360.
TEST(FaultOutline, WesternLongitudesAreWrittenPast180) {
    testsupport::TempDir dir;
    const std::string report = faultShapefile(dir, 4326, "20 -155.5 0 1000 45 30 90 40000 20000 1 H\n");
    const auto rings = polygons(report);
    ASSERT_EQ(rings.size(), 1u) << report;
    EXPECT_NEAR(rings[0][0].first, 360.0 - 155.5, 1e-9);
    EXPECT_NEAR(rings[0][0].second, 20.0, 1e-9);
    for (const auto& [lon, lat] : rings[0]) {
        EXPECT_GT(lon, 180.0);
        EXPECT_LT(lon, 360.0);
    }
}

}  // namespace
