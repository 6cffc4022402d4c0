// casegen on the two-region case with station and extract-point lists and a
// fault: the point files and shapefiles it writes, read back by ogrinfo and
// by the solver, and the codes of lists it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>

#include "code_report.h"
#include "ogr_output.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The two-region case (90 m outer from (1000, 2000), 8 x 6; 30 m inner from
// (1150, 2150), 9 x 6; both EPSG 2451) with a station list, an extract-point
// list, their outputs switched on, and the lists' files.
struct PointCase {
    // Every file the case reads or writes lives under dir. The refusal rows below change files in
    // it through a const PointCase, which works because they only write into the directory it
    // names.
    testsupport::TempDir dir;
    PointCase() {
        // Each top-level entry of TWO_REGION_CASE is copied under its own file name, so each test
        // starts from an unchanged copy of the case.
        for (const auto& e : fs::directory_iterator(TWO_REGION_CASE))
            fs::copy(e.path(), dir / e.path().filename().string());
        std::string xml = testsupport::read_file(dir / "case.xml");
        // The station settings go under Dump1d with Interval 5 and the extract points under
        // CoastalPoint with Interval 30. Both name their list files relative to dir and give them
        // EPSG 2451.
        const std::string settings =
            "<Dump1d><Interval>5</Interval><WaterHeight><Output>1</Output></WaterHeight>"
            "<StationPos><EPSG>2451</EPSG><FileName>stations.txt</FileName></StationPos></Dump1d>"
            "<CoastalPoint><Interval>30</Interval><WaterHeight><Output>1</Output></WaterHeight>"
            "<ExtractPoint><EPSG>2451</EPSG><FileName>points.txt</FileName></ExtractPoint></CoastalPoint>";
        // A replace of zero characters is an insertion, here just before the first "<Dump2d>". If
        // case.xml has no "<Dump2d>", find gives npos and replace throws std::out_of_range.
        xml.replace(xml.find("<Dump2d>"), 0, settings);
        testsupport::write_file(dir / "case.xml", xml);
        // P1 lies in both regions, P2 in the outer only, P3 in none, P4 on
        // the corner of the outer region's first four cells.
        testsupport::write_file(dir / "stations.txt", "# x y name\n1200 2200 P1\n1600 2400 P2\n0 0 P3\n1045 2045 P4\n");
        // The extract list uses CRLF line endings, so the tests also cover casegen reading them.
        // E3 at (0, 0) lies outside both regions.
        testsupport::write_file(dir / "points.txt", "1200 2200 E1\r\n1600 2400 E2\r\n0 0 E3\r\n");
    }
    // casegen runs with dir as its working directory, so every relative name in case.xml and in
    // the expected outputs resolves inside dir.
    testsupport::RunResult run() const { return testsupport::run({CASEGEN, "case.xml"}, dir.path()); }
    // The solver on the case casegen wrote, with the still sea sourcegen
    // would give it.
    testsupport::RunResult runSolver() const {
        // For each region and each of the tags IWH and VRT, this writes an all-zero grid of nx x 6
        // values at time 0000s. That is 48 values for the outer region and 54 for the inner one.
        // nx is widened to size_t before the multiplication.
        for (const auto& [name, x0, y0, nx, cell] :
             {std::tuple{"outer", 1000.0, 2000.0, 8, 90.0f}, std::tuple{"inner", 1150.0, 2150.0, 9, 30.0f}})
            for (const char* tag : {"IWH", "VRT"})
                testsupport::write_grid(dir / ("proj/case/" + std::string(tag) + "_" + name + "_0000s.bin"), x0, y0, nx,
                                        6, cell, std::vector<float>(static_cast<size_t>(nx) * 6, 0.0f));
        // The solver reads CalcParameter_proj.txt, which only a successful run() writes, so this
        // must follow such a run.
        return testsupport::run({SURGESIM, "CalcParameter_proj.txt"}, dir.path());
    }
    std::string file(const std::string& name) const { return testsupport::read_file(dir / name); }
};

TEST(CasegenPoints, FilesOfATwoRegionCaseReadBySolverAndOgr) {
    PointCase c;
    const auto r = c.run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // The indices agree with rounding the offset in cells and adding one. For P2 the offsets are
    // 600/90 = 6.67 and 400/90 = 4.44, which round to 7 and 4 and give 8, 5. P4 sits half a cell
    // out and gets 1, 1. The last column is 2 for P1, which the inner region also covers, and 1
    // for outer only. P3 gets -1, with indices 0, 0.
    EXPECT_EQ(c.file("proj/case/Dump1d_BEST.txt"), "3, 3, P1, 2\n8, 5, P2, 1\n0, 0, P3, -1\n1, 1, P4, 1\n");
    // E1 lies in both regions but appears only in the inner file. E3 lies in neither region and
    // appears in no coast file.
    EXPECT_EQ(c.file("proj/case/CoastExtractPoint_inner.txt"), "3, 3, E1\n");
    EXPECT_EQ(c.file("proj/case/CoastExtractPoint_outer.txt"), "8, 5, E2\n");
    EXPECT_TRUE(contains(r.out, "Input 4Stations.\n")) << r.out;
    const std::string param = c.file("CalcParameter_proj.txt");
    // The parameter file names only the inner coast file.
    EXPECT_TRUE(contains(param, "# 1D Station File Name\nproj/case/Dump1d_BEST.txt\n")) << param;
    EXPECT_TRUE(contains(param, "# Coastal Extract Points File Name\nproj/case/CoastExtractPoint_inner.txt\n"));

    // Both point shapefiles must have point geometry and a Name field of 32 characters. Their CRS
    // must be EPSG 2451, which ogrinfo reports under that projection name.
    for (const char* shp : {"proj/case/Station_2451.shp", "proj/case/ExtractPoint_2451.shp"}) {
        const std::string so = ogrinfo(c.dir / shp, "-so");
        EXPECT_TRUE(contains(so, "Geometry: Point\n")) << so;
        EXPECT_TRUE(contains(so, "Name: String (32.0)\n")) << so;
        EXPECT_TRUE(contains(so, "PROJCRS[\"JGD2000 / Japan Plane Rectangular CS IX\"")) << so;
    }
    // The shapefile keeps every extract point in file order, including E3, which no region holds.
    EXPECT_EQ(attribute(ogrinfo(c.dir / "proj/case/ExtractPoint_2451.shp"), "Name"),
              (std::vector<std::string>{"E1", "E2", "E3"}));
    // The fault of the case: strike 0, dip 45 from (1300, 2200), 500 m long,
    // 300 m wide.
    const std::string fault = ogrinfo(c.dir / "proj/case/FaultModel001.shp");
    const auto rings = polygons(fault);
    ASSERT_EQ(rings.size(), 1u) << fault;
    // w is the horizontal extent of the 300 m width dipping at 45 degrees: 300 * cos 45 = 212.13.
    // With strike 0, the 500 m length runs along y from 2200 to 2700, and the width extends toward
    // larger x.
    const double w = 300.0 * std::sqrt(0.5);
    const Ring want{{1300, 2200}, {1300, 2700}, {1300 + w, 2700}, {1300 + w, 2200}, {1300, 2200}};
    // Vertices are compared in order, so the ring's starting corner and direction are checked as
    // well as its shape.
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(rings[0][k].first, want[k].first, 1e-6);
        EXPECT_NEAR(rings[0][k].second, want[k].second, 1e-6);
    }
    EXPECT_EQ(attribute(fault, "Name"), (std::vector<std::string>{"F1"}));

    // The solver reads the case with its stations and points.
    const auto sim = c.runSolver();
    ASSERT_EQ(sim.status, 0) << sim.out;
    EXPECT_FALSE(contains(sim.out, "Error Code")) << sim.out;
    EXPECT_TRUE(contains(sim.out, " Dump 1D Total Station Number= 4\n")) << sim.out;
    // Each region's coast file holds one point, so the solver must report "Extract Point Number=
    // 1" twice. The second search starts past the first match.
    const auto outer = sim.out.find("Extract Point Number= 1\n");
    ASSERT_NE(outer, std::string::npos) << sim.out;
    EXPECT_NE(sim.out.find("Extract Point Number= 1\n", outer + 1), std::string::npos) << sim.out;
}

// One refused input. what labels the row, make changes the fresh case before casegen runs, and
// codeLine and detail are the expected report lines passed to expect_code_report.
struct Refused {
    const char* what;
    std::function<void(const PointCase&)> make;
    std::string codeLine;
    std::string detail;
};

// Found by argument-dependent lookup, this lets googletest print a failing row by its label
// instead of its raw bytes.
void PrintTo(const Refused& b, std::ostream* os) { *os << b.what; }

class CasegenPointError : public testing::TestWithParam<Refused> {};

// Besides the code report, a refusal must leave neither IWHConf_proj.txt nor
// CalcParameter_proj.txt in dir.
TEST_P(CasegenPointError, EndsWithTheCodeLine) {
    const Refused& b = GetParam();
    PointCase c;
    b.make(c);
    expect_code_report(c.run(), b.codeLine, b.detail);
    EXPECT_FALSE(fs::exists(c.dir / "IWHConf_proj.txt"));
    EXPECT_FALSE(fs::exists(c.dir / "CalcParameter_proj.txt"));
}

// A station name may contain a quote as long as it does not start with one.
// StationNamesAsTheSolverKeepsThem relies on this with Ga"uge.
const std::string kNameRule = " (no blank, comma, slash or control character; no quote at its start)";
// Extract point names forbid a quote anywhere and are capped at 256 characters.
const std::string kExtractNameRule = " (at most 256 characters; no blank, comma, slash, quote or control character)";

// Rows are named case0, case1 and so on by their index, because the labels contain blanks, which
// test names cannot.
INSTANTIATE_TEST_SUITE_P(
    Table, CasegenPointError,
    testing::Values(
        Refused{"station name with a comma",
                [](const PointCase& c) { testsupport::write_file(c.dir / "stations.txt", "1200 2200 P,1\n"); },
                "ERROR:Read Station List File", "  ERROR-DETAIL:Point name > P,1" + kNameRule},
        Refused{"station line of two columns",
                [](const PointCase& c) { testsupport::write_file(c.dir / "stations.txt", "1200 2200\n"); },
                "ERROR:Read Station List File", "  ERROR-DETAIL:You should check the Format of Station File."},
        Refused{"station name opening a quoted item",
                [](const PointCase& c) { testsupport::write_file(c.dir / "stations.txt", "1200 2200 'P1'\n"); },
                "ERROR:Read Station List File", "  ERROR-DETAIL:Point name > 'P1'" + kNameRule},
        Refused{"extract point name with a quote",
                [](const PointCase& c) { testsupport::write_file(c.dir / "points.txt", "1200 2200 E\"1\n"); },
                "ERROR:Read Extract Point File", "  ERROR-DETAIL:Point name > E\"1" + kExtractNameRule},
        Refused{"extract point name too long",
                [](const PointCase& c) {
                    // 257 is one character over the cap; ExtractPointNamesOfUpTo256Characters
                    // shows that 256 passes.
                    testsupport::write_file(c.dir / "points.txt", "1200 2200 " + std::string(257, 'E') + "\n");
                },
                "ERROR:Read Extract Point File",
                "  ERROR-DETAIL:Point name > " + std::string(257, 'E') + kExtractNameRule},
        Refused{
            "station x that is not a number",
            [](const PointCase& c) { testsupport::write_file(c.dir / "stations.txt", "# x y name\nnan 2200 P1\n"); },
            "ERROR:Read Station List File", "  ERROR-DETAIL:stations.txt, line 2, column 1: not a finite number > nan"},
        Refused{
            "extract point y beyond the range of reals",
            [](const PointCase& c) { testsupport::write_file(c.dir / "points.txt", "1200 2200 E1\n1200 1e999 E2\n"); },
            "ERROR:Read Extract Point File",
            "  ERROR-DETAIL:points.txt, line 2, column 2: not a finite number > 1e999"},
        Refused{"fault slip that is not a number",
                [](const PointCase& c) {
                    testsupport::write_file(c.dir / "fault.txt",
                                            "2200.0 1300.0 1000.0 1000.0 0.0 45.0 90.0 500.0 300.0 NaN F1\n");
                },
                "ERROR:Read Fault Parameter", "  ERROR-DETAIL:fault.txt, line 1, column 10: not a finite number > NaN"},
        Refused{"fault duration that is infinite",
                [](const PointCase& c) {
                    // The thirteenth column, here the duration, is rejected as -inf, just as NaN
                    // and nan are rejected elsewhere.
                    testsupport::write_file(c.dir / "fault.txt",
                                            "# lines\n2200 1300 1000 1000 0 45 90 500 300 1 F1 0 -inf\n");
                },
                "ERROR:Read Fault Parameter",
                "  ERROR-DETAIL:fault.txt, line 2, column 13: not a finite number > -inf"},
        Refused{"coastal file that cannot be opened",
                [](const PointCase& c) { fs::create_directories(c.dir / "proj/case/CoastExtractPoint_outer.txt"); },
                "ERROR:Write Station File\n  ERROR-DETAIL:Can not write file > proj/case/CoastExtractPoint_outer.txt",
                "  ERROR-DETAIL:Abnormal action at Write Coast Extract File Method."},
        Refused{"station file that cannot be replaced",
                [](const PointCase& c) { fs::create_directories(c.dir / "proj/case/Dump1d_BEST.txt/x"); },
                "ERROR:Write Station File\n  ERROR-DETAIL:Can not write file > proj/case/Dump1d_BEST.txt",
                "  ERROR-DETAIL:Particular attention should be given to \" \"."},
        Refused{"second fault file missing",
                [](const PointCase& c) {
                    // The added FaultModel names none.txt, which the case does not contain, so
                    // reading the second fault fails.
                    std::string xml = testsupport::read_file(c.dir / "case.xml");
                    xml.replace(xml.find("</InitialWaveHeightSetting>"), 0,
                                "<FaultModel><EPSG>2451</EPSG><FileName>none.txt</FileName></FaultModel>");
                    testsupport::write_file(c.dir / "case.xml", xml);
                },
                "ERROR:Read Fault Parameter",
                "  ERROR-DETAIL:Particular attention should be given to \"Fault File\"."}),
    [](const testing::TestParamInfo<Refused>& i) { return "case" + std::to_string(i.index); });

// The names of a series file of the solver: station count, time count, then
// 32 blank-padded characters per station.
std::vector<std::string> seriesNames(const fs::path& file) {
    // In the layout read here, the first four bytes hold the station count in host byte order. The
    // next four are skipped, and the names start at offset 8.
    const std::string bytes = testsupport::read_file(file);
    std::vector<std::string> names;
    // A file shorter than the two counts gives no names, and so does a count of zero or less.
    if (bytes.size() < 8) return names;
    int32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    // The loop stops at count or at the first name that would run past the end. Three names, for
    // example, need 8 + 96 = 104 bytes.
    for (int32_t k = 0; k < count && 8 + 32 * (static_cast<size_t>(k) + 1) <= bytes.size(); ++k) {
        std::string name = bytes.substr(8 + 32 * static_cast<size_t>(k), 32);
        // Only trailing blanks are trimmed. For an all-blank name, find_last_not_of gives npos,
        // and npos + 1 wraps to 0, so the name becomes empty.
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
    }
    return names;
}

// Only the first 32 characters of a station's name count: longer names are
// cut, and two that are then the same are a warning naming both lines; a
// quote inside a name reaches the solver's series unchanged.
TEST(CasegenPoints, StationNamesAsTheSolverKeepsThem) {
    PointCase c;
    // The first and third names differ only after 32 characters, so both are cut to head.
    const std::string head(32, 'G');
    testsupport::write_file(c.dir / "stations.txt",
                            "1200 2200 " + head + "_north\n1600 2400 Ga\"uge\n1045 2045 " + head + "_south\n");
    const auto r = c.run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The warning goes to stderr and counts lines of stations.txt, which has no header line here.
    EXPECT_EQ(r.err,
              " WARNING:Station names of lines 1 and 3 of stations.txt are the same in their first 32 "
              "characters > " +
                  head + "\n");
    EXPECT_TRUE(contains(r.out, "Successful Completion")) << r.out;
    // P4's corner point again gets outer cell 1, 1. The quote in Ga"uge passes through unchanged.
    EXPECT_EQ(c.file("proj/case/Dump1d_BEST.txt"), "3, 3, " + head + ", 2\n8, 5, Ga\"uge, 1\n1, 1, " + head + ", 1\n");
    EXPECT_EQ(attribute(ogrinfo(c.dir / "proj/case/Station_2451.shp"), "Name"),
              (std::vector<std::string>{head, "Ga\"uge", head}));

    const auto sim = c.runSolver();
    ASSERT_EQ(sim.status, 0) << sim.out;
    EXPECT_FALSE(contains(sim.out, "Error Code")) << sim.out;
    EXPECT_TRUE(contains(sim.out, " Dump 1D Total Station Number= 3\n")) << sim.out;
    // The solver writes the station series under proj/OUTPUT, and the cut names reach it intact.
    EXPECT_EQ(seriesNames(c.dir / "proj/OUTPUT/Dump1dUni_Z.bin"), (std::vector<std::string>{head, "Ga\"uge", head}));
}

// A coastal extract point keeps a name of up to 256 characters, which the
// solver reads whole; a station keeps 32.
TEST(CasegenPoints, ExtractPointNamesOfUpTo256Characters) {
    PointCase c;
    // The largest name the extract list accepts.
    const std::string name(256, 'E');
    testsupport::write_file(c.dir / "points.txt", "1200 2200 " + name + "\n");
    const auto r = c.run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(c.file("proj/case/CoastExtractPoint_inner.txt"), "3, 3, " + name + "\n");
}

// Shapefiles are written only once every fault file has been read.
TEST(CasegenPoints, NoFaultShapefileBeforeEveryFaultIsRead) {
    PointCase c;
    std::string xml = c.file("case.xml");
    xml.replace(xml.find("</InitialWaveHeightSetting>"), 0,
                "<FaultModel><EPSG>2451</EPSG><FileName>fault2.txt</FileName></FaultModel>");
    testsupport::write_file(c.dir / "case.xml", xml);
    // The second fault, with strike 90 and dip 0, gives casegen a second shapefile, FaultModel002.
    testsupport::write_file(c.dir / "fault2.txt", "2200 1300 1000 1000 90 0 90 500 300 2 F2\n");
    ASSERT_EQ(c.run().status, 0);
    EXPECT_EQ(polygons(ogrinfo(c.dir / "proj/case/FaultModel002.shp")).size(), 1u);
    // With fault2.txt gone and every FaultModel file deleted, the rerun must fail. It must also
    // leave FaultModel001.shp unwritten, even though the first fault file is still readable.
    fs::remove(c.dir / "fault2.txt");
    for (const auto& e : fs::directory_iterator(c.dir / "proj/case"))
        if (e.path().filename().string().starts_with("FaultModel")) fs::remove(e.path());
    EXPECT_EQ(c.run().status, 1);
    EXPECT_FALSE(fs::exists(c.dir / "proj/case/FaultModel001.shp"));
}

}  // namespace
