// Station lists, point placement in a region's cells, the point files, and
// the placement of stations and coastal points over nested regions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "OndraXmlParameter.h"
#include "Region.h"
#include "RegionMaps.h"
#include "Station.h"
#include "StationSteps.h"
#include "capture.h"
#include "ogr_output.h"
#include "test_support.h"

namespace fs = std::filesystem;
using casegen::PosIJ;
using casegen::Region;
using casegen::Station;

namespace {

// The first two lines of every station error block, shared by the reading and best-point tests.
const std::string kReadingLines[] = {"ERROR:STATION OBJECT METHOD",
                                     "  ERROR-DETAIL:Abnormal action at Reading File Method."};

// A station list of the given file with its EPSG code, 2451 by default.
Station listOf(const fs::path& file, int epsg = 2451) { return Station(casegen::XML_STATION{epsg, file.string()}); }

// Columns past the third are ignored, CRLF and tabs are accepted, "4e2" reads as 400, a non-number
// reads as 0, and the last line is read without a line end. Every point starts unplaced, with
// regionNo, i and j at -1.
TEST(StationList, ReadsPointsAndIgnoresFurtherColumns) {
    testsupport::TempDir dir;
    testsupport::write_file(dir / "s.txt", "# x y name\n100.5 200.25 P1 extra\r\n-3\t4e2\tP2\nabc 7 P3");
    Station s = listOf(dir / "s.txt");
    const Printed p = capture([&] { ASSERT_TRUE(s.ReadFile()); });
    EXPECT_EQ(p.out, "\n>>>>>>>>>>>>>>>>>> Station Input:\nInput 3Stations.\n<<<<<<<<<<<<<<<<<< Completed.\n");
    ASSERT_EQ(s.points.size(), 3u);
    EXPECT_EQ(s.points[0].x, 100.5);
    EXPECT_EQ(s.points[0].y, 200.25);
    EXPECT_EQ(s.points[0].name, "P1");
    EXPECT_EQ(s.points[1].x, -3.0);
    EXPECT_EQ(s.points[1].y, 400.0);
    EXPECT_EQ(s.points[2].x, 0.0);  // no number reads as 0
    for (const auto& q : s.points) {
        EXPECT_EQ(q.regionNo, -1);
        EXPECT_EQ(q.i, -1);
        EXPECT_EQ(q.j, -1);
    }
}

// 1500 blanks between x and y still leave one line, with y = 2 and name B.
TEST(StationList, CarriageReturnsAndLongLines) {
    testsupport::TempDir dir;
    // CRLF ends; a line longer than 1023 characters is still one line.
    testsupport::write_file(dir / "s.txt", "1 2 A\r\n1" + std::string(1500, ' ') + "2 B\r\n");
    Station s = listOf(dir / "s.txt");
    capture([&] { ASSERT_TRUE(s.ReadFile()); });
    ASSERT_EQ(s.points.size(), 2u);
    EXPECT_EQ(s.points[0].name, "A");
    EXPECT_EQ(s.points[1].name, "B");
    EXPECT_EQ(s.points[1].y, 2.0);
}

// A missing station file is only a warning: ReadFile() returns true with no points, and the
// warning lines go to stderr.
TEST(StationList, MissingFileIsAWarning) {
    testsupport::TempDir dir;
    Station s = listOf(dir / "none.txt");
    bool ok = false;
    const Printed p = capture([&] { ok = s.ReadFile(); });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(s.points.empty());
    EXPECT_EQ(p.out, "\n>>>>>>>>>>>>>>>>>> Station Input:\n<<<<<<<<<<<<<<<<<< Completed.\n");
    EXPECT_EQ(p.err,
              " WARNING:Can not open file.\n WARNING:Particular attention should be given to \"Station File\".\n");
}

// One refused line: text goes between a good line and a later one, and detail is the last line of
// the expected error block.
struct BadList {
    const char* what;
    std::string text;
    std::string detail;
};

void PrintTo(const BadList& c, std::ostream* os) { *os << c.what; }

class StationListError : public testing::TestWithParam<BadList> {};

// Reading stops at the bad line and returns false. The point before it is kept and the later point
// is never read.
TEST_P(StationListError, StopsAtTheLine) {
    const BadList& c = GetParam();
    testsupport::TempDir dir;
    testsupport::write_file(dir / "s.txt", "1 2 OK\n" + c.text + "3 4 LATER\n");
    Station s = listOf(dir / "s.txt");
    bool ok = true;
    const Printed p = capture([&] { ok = s.ReadFile(); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.err, block({kReadingLines[0], kReadingLines[1], c.detail}));
    ASSERT_EQ(s.points.size(), 1u);
    EXPECT_EQ(s.points[0].name, "OK");
}

const std::string kFormat = "  ERROR-DETAIL:You should check the Format of Station File.";
// The detail line for a refused name; it repeats the name as the reader printed it.
std::string badName(const std::string& name) {
    return "  ERROR-DETAIL:Point name > " + name +
           " (no blank, comma, slash or control character; no quote at its start)";
}

// Control characters inside a name are printed as escape codes, as the expected details show, and
// the name is refused whatever its length.
INSTANTIATE_TEST_SUITE_P(
    Table, StationListError,
    testing::Values(BadList{"two columns", "100 200\n", kFormat}, BadList{"empty line", "\n", kFormat},
                    BadList{"blank line", "  \t \n", kFormat}, BadList{"blank line with CR", " \r\n", kFormat},
                    BadList{"comma", "1 2 A,B\n", badName("A,B")}, BadList{"slash", "1 2 A/B\n", badName("A/B")},
                    // A quote at the start opens a quoted item: the solver would read AB.
                    BadList{"apostrophe first", "1 2 'AB'\n", badName("'AB'")},
                    BadList{"double quote", "1 2 \"AB\"\n", badName("\"AB\"")},
                    BadList{"double quote first only", "1 2 \"AB\n", badName("\"AB")},
                    // "2*A" is A twice to the solver; "0*A" no value at all.
                    BadList{"repeat count", "1 2 2*A\n",
                            "  ERROR-DETAIL:Point name > 2*A (digits and \"*\" at its start are a repeat count to the "
                            "solver)"},
                    BadList{"repeat count of none", "1 2 0*\n",
                            "  ERROR-DETAIL:Point name > 0* (digits and \"*\" at its start are a repeat count to the "
                            "solver)"},
                    // Refused wherever it stands, even past the characters that count.
                    BadList{"comma past 32 characters", "1 2 " + std::string(40, 'N') + ",B\n",
                            badName(std::string(40, 'N') + ",B")},
                    BadList{"carriage return inside", "1 2 A\rB\n", badName("A\\x0dB")},
                    // An escape sequence is refused and printed as a code, never as itself.
                    BadList{"escape", "1 2 A\x1b[2JB\n", badName("A\\x1b[2JB")},
                    BadList{"C1 control",
                            "1 2 A\xc2\x9b"
                            "2JB\n",
                            badName("A\\u009b2JB")}),
    [](const testing::TestParamInfo<BadList>& i) { return "case" + std::to_string(i.index); });

// 32 characters with letters, digits, "-", "_" and "." pass; a blank inside does not.
TEST(StationList, ThirtyTwoCharactersAreAccepted) {
    EXPECT_TRUE(casegen::IsSolverName(std::string(32, 'N')));
    EXPECT_TRUE(casegen::IsSolverName("St-1_a.b"));
    EXPECT_FALSE(casegen::IsSolverName("a b"));
}

// Names the solver reads back unchanged, kept to what it keeps: the first
// 32 characters of a station's name (a UTF-8 character cut in two left out),
// quotes inside, and "*" anywhere but after leading digits.
struct KeptCase {
    const char* what;
    std::string name;
    std::string kept;
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.what; }

class StationNameKept : public testing::TestWithParam<KeptCase> {};

// A name that is only cut or holds quotes inside is accepted silently, so stderr stays empty.
TEST_P(StationNameKept, AsTheSolverKeepsIt) {
    const KeptCase& c = GetParam();
    testsupport::TempDir dir;
    testsupport::write_file(dir / "s.txt", "1 2 " + c.name + "\n");
    Station s = listOf(dir / "s.txt");
    const Printed p = capture([&] { ASSERT_TRUE(s.ReadFile()); });
    EXPECT_EQ(p.err, "");
    ASSERT_EQ(s.points.size(), 1u);
    EXPECT_EQ(s.points[0].name, c.kept);
}

const std::string kAring = "\xc3\x85";  // U+00C5, two bytes

// The 32 limit counts bytes. "Gauge_" plus 74 x keeps 6 + 26 = 32 bytes; 17 two-byte characters
// (34 bytes) keep 16 (32 bytes). "A" plus 20 two-byte characters keeps A and 15 (31 bytes), since
// the 32nd byte is half a character. 30 N before a four-byte character keeps only the 30 N.
INSTANTIATE_TEST_SUITE_P(
    Table, StationNameKept,
    testing::Values(KeptCase{"32 characters", std::string(32, 'N'), std::string(32, 'N')},
                    KeptCase{"33 characters", std::string(33, 'N'), std::string(32, 'N')},
                    KeptCase{"80 characters", "Gauge_" + std::string(74, 'x'), "Gauge_" + std::string(26, 'x')},
                    KeptCase{"double quote inside", "Ga\"uge", "Ga\"uge"}, KeptCase{"apostrophe inside", "A'B", "A'B"},
                    KeptCase{"quotes last", "AB''\"", "AB''\""}, KeptCase{"star first", "*A", "*A"},
                    KeptCase{"digits after a star", "A2*3", "A2*3"},
                    KeptCase{"16 two-byte characters",
                             [] {
                                 // 17 copies, 34 bytes, two past the limit.
                                 std::string n;
                                 for (int k = 0; k < 17; ++k) n += kAring;
                                 return n;
                             }(),
                             [] {
                                 std::string n;
                                 for (int k = 0; k < 16; ++k) n += kAring;
                                 return n;
                             }()},
                    KeptCase{"cut inside a two-byte character",
                             "A" +
                                 [] {
                                     // 20 copies after the "A": 41 bytes, so the cut at 32 falls
                                     // inside the 16th copy.
                                     std::string n;
                                     for (int k = 0; k < 20; ++k) n += kAring;
                                     return n;
                                 }(),
                             "A" +
                                 [] {
                                     std::string n;
                                     for (int k = 0; k < 15; ++k) n += kAring;
                                     return n;
                                 }()},
                    KeptCase{"cut inside a four-byte character", std::string(30, 'N') + "\xf0\x9f\x8c\x8aZ",
                             std::string(30, 'N')}),
    [](const testing::TestParamInfo<KeptCase>& i) { return "case" + std::to_string(i.index); });

// Names of one list that are the same once cut: a warning naming both lines,
// the list read whole. Names already the same in the list are no news.
TEST(StationList, NamesTheSameOnceCutAreAWarning) {
    testsupport::TempDir dir;
    const std::string head(32, 'G');
    testsupport::write_file(dir / "s.txt", "# x y name\n1 2 " + head + "_north\n3 4 " + head + "_south\n5 6 " + head +
                                               "\n7 8 S\n9 10 S\n11 12 " + head + "_east\n");
    Station s = listOf(dir / "s.txt");
    const Printed p = capture([&] { ASSERT_TRUE(s.ReadFile()); });
    const std::string where = " of " + (dir / "s.txt").string() + " are the same in their first 32 characters > ";
    EXPECT_EQ(p.err, " WARNING:Station names of lines 2 and 3" + where + head + "\n" +
                         " WARNING:Station names of lines 2 and 4" + where + head + "\n" +
                         " WARNING:Station names of lines 2 and 7" + where + head + "\n");
    EXPECT_TRUE(contains(p.out, "Input 6Stations.\n")) << p.out;
    ASSERT_EQ(s.points.size(), 6u);
    // Points 0, 1, 2 and 5 are stored already cut to the 32 G.
    for (size_t k : {0u, 1u, 2u, 5u}) EXPECT_EQ(s.points[k].name, head);
    EXPECT_EQ(s.points[4].name, "S");
}

// Each line is i + 1, j + 1, name and region number. Lists are written in the order given, and
// each list's points in their order.
TEST(StationList, BestPointLinesOnePerPointOfEveryList) {
    testsupport::TempDir dir;
    Station s = listOf(dir / "unused.txt");
    // Going by the expected lines, each point reads x, y, name, regionNo, i, j. For S1, i = 4 and
    // j = 7 give "5, 8", and an unplaced point gives "0, 0" with region -1.
    s.points = {{0, 0, "S1", 2, 4, 7}, {0, 0, "S2", 2, 0, 0}, {0, 0, "S3", 3, 10, 1}, {0, 0, "S9", -1, -1, -1}};
    Station t = listOf(dir / "unused.txt");
    t.points = {{0, 0, "T1", 1, 2, 3}};
    const fs::path best = dir / "Dump1d_BEST.txt";
    ASSERT_TRUE(Station::WriteBestPoints(best, {s, t}));
    EXPECT_EQ(testsupport::read_file(best), "5, 8, S1, 2\n1, 1, S2, 2\n11, 2, S3, 3\n0, 0, S9, -1\n3, 4, T1, 1\n");
    // A second file replaces the first.
    ASSERT_TRUE(Station::WriteBestPoints(best, {t}));
    EXPECT_EQ(testsupport::read_file(best), "3, 4, T1, 1\n");

    bool ok = true;
    // A missing folder fails at creation, and the cause names the folder.
    const Printed p = capture([&] { ok = Station::WriteBestPoints(dir / "no/such/dir/best.txt", {s}); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.err, block({kReadingLines[0], kReadingLines[1],
                            "  ERROR-DETAIL:Particular attention should be given to \" \".",
                            "  ERROR-DETAIL:Cause > cannot create a file in " + (dir / "no/such/dir").string() +
                                ": No such file or directory"}));
    // A file that opens but cannot take the lines is a failure too.
    const Printed full = capture([&] { ok = Station::WriteBestPoints("/dev/full", {s}); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(full.err, block({kReadingLines[0], kReadingLines[1],
                               "  ERROR-DETAIL:Particular attention should be given to \" \".",
                               "  ERROR-DETAIL:Can not write file > /dev/full",
                               "  ERROR-DETAIL:Cause > write failed: No space left on device"}));
}

// --- Point placement in one region --------------------------------------------

// A small region: origin (1000, 2000), 50 m cells, 10 x 4.
Region exampleRegion(int no = 1, const std::string& name = "R") {
    casegen::XML_REGION e;
    e.RegionNo = no;
    e.RegionName = name;
    e.GridSize = 50.0;
    Region r(casegen::TPG, e);
    // The arguments are cell counts in x and y, the centre of cell (0, 0) and the cell size. The
    // cells therefore span x from 975 to 1475 and y from 1975 to 2175.
    r.Set2dStruct(10, 4, 1000.0, 2000.0, 50.0);
    return r;
}

// A point to place and the cell it must land in.
struct Placement {
    double x, y;
    int i, j;  // -1: outside
};

TEST(FitPointToRegion, EdgesGoWestAndSouth) {
    // A point on an edge shared by two cells takes the western or southern one, so 1025 stays in
    // cell 0 while 1025.1 goes to 1. The outer edges 975, 1475, 1975 and 2175 count as inside. For
    // (1230, 2110), (1230 - 975) / 50 = 5.1 gives i = 5 and (2110 - 1975) / 50 = 2.7 gives j = 2.
    // NaN and -1e300 are refused.
    const Placement table[] = {
        {975.0, 2000.0, 0, 0},    {1025.0, 2000.0, 0, 0},  {1025.1, 2000.0, 1, 0},   {1475.0, 2000.0, 9, 0},
        {1449.9, 2000.0, 9, 0},   {1000.0, 1975.0, 0, 0},  {1000.0, 2025.0, 0, 0},   {1000.0, 2175.0, 0, 3},
        {1230.0, 2110.0, 5, 2},   {974.9, 2000.0, -1, -1}, {1475.1, 2000.0, -1, -1}, {1000.0, 1974.9, -1, -1},
        {1000.0, 2175.1, -1, -1}, {NAN, 2000.0, -1, -1},   {-1e300, 2000.0, -1, -1},
    };
    for (const Placement& c : table) {
        Region r = exampleRegion();
        // A STATION point fills only points.stations and leaves the coast extracts alone.
        const bool placed = r.FitPointToRegion(c.x, c.y, "P", casegen::STATION);
        EXPECT_EQ(placed, c.i >= 0) << c.x << " " << c.y;
        if (!placed) {
            EXPECT_TRUE(r.points.stations.empty());
            continue;
        }
        ASSERT_EQ(r.points.stations.size(), 1u);
        EXPECT_EQ(r.points.stations[0].i, c.i) << c.x << " " << c.y;
        EXPECT_EQ(r.points.stations[0].j, c.j) << c.x << " " << c.y;
        EXPECT_TRUE(r.points.extracts.empty());
    }
}

TEST(FitPointToRegion, ListsAndPointFiles) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "case/run");
    Region r = exampleRegion(7, "bay");
    EXPECT_TRUE(r.FitPointToRegion(975.0, 1975.0, "S1", casegen::STATION));
    // The same name and place given twice gives two entries, not one.
    EXPECT_TRUE(r.FitPointToRegion(975.0, 1975.0, "S1", casegen::STATION));  // both kept
    EXPECT_TRUE(r.FitPointToRegion(1230.0, 2110.0, "E1", casegen::COAST_EXTRACT));
    const std::string run = (dir / "case/run").string();
    const Printed p = capture([&] {
        EXPECT_TRUE(r.WriteStaFile(run));
        EXPECT_TRUE(r.WriteExtFile(run));
    });
    // Station files are named after the region number padded to three digits, and coast files
    // after the region name. Each path is printed as it is written.
    EXPECT_EQ(p.out, run + "/Dump1d_R007.txt\n" + run + "/CoastExtractPoint_bay.txt\n");
    EXPECT_EQ(r.points.staFile, run + "/Dump1d_R007.txt");
    EXPECT_EQ(r.points.coastExtractFile, run + "/CoastExtractPoint_bay.txt");
    // Lines hold i + 1, j + 1 and the name: cell (0, 0) is written as "1, 1", and (5, 2) as "6,
    // 3".
    EXPECT_EQ(testsupport::read_file(r.points.staFile), "1, 1, S1\n1, 1, S1\n");
    EXPECT_EQ(testsupport::read_file(r.points.coastExtractFile), "6, 3, E1\n");

    // Number 1234 takes four digits. A region without points still gets both files, empty.
    Region empty = exampleRegion(1234, "open");
    capture([&] {
        EXPECT_TRUE(empty.WriteStaFile(run));
        EXPECT_TRUE(empty.WriteExtFile(run));
    });
    EXPECT_EQ(testsupport::read_file(dir / "case/run/Dump1d_R1234.txt"), "");
    EXPECT_EQ(testsupport::read_file(dir / "case/run/CoastExtractPoint_open.txt"), "");
}

TEST(FitPointToRegion, WritersReportFilesThatCannotBeWritten) {
    testsupport::TempDir dir;
    Region r = exampleRegion(2, "full");
    r.FitPointToRegion(1000.0, 2000.0, "E1", casegen::COAST_EXTRACT);
    bool ok = true;
    // The path is printed and recorded in staFile even though the folder is missing and the file
    // is never created.
    Printed p = capture([&] { ok = r.WriteStaFile((dir / "missing").string()); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.out, (dir / "missing/Dump1d_R002.txt").string() + "\n");
    EXPECT_EQ(p.err,
              block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Write Station File Method.",
                     "  ERROR-DETAIL:Can not open file.",
                     "  ERROR-DETAIL:Cause > cannot create a file in " + (dir / "missing").string() +
                         ": No such file or directory"}));
    EXPECT_EQ(r.points.staFile, (dir / "missing/Dump1d_R002.txt").string());

    // A symlink to /dev/full lets the file open while its write fails.
    fs::create_symlink("/dev/full", dir / "CoastExtractPoint_full.txt");
    p = capture([&] { ok = r.WriteExtFile(dir.str()); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.err,
              block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Write Coast Extract File Method.",
                     "  ERROR-DETAIL:Can not write file > " + dir.str() + "/CoastExtractPoint_full.txt",
                     "  ERROR-DETAIL:Cause > write failed: No space left on device"}));
}

// The name's "-M" suffix must equal the region's cell size. A point outside, or a cell size of
// 50.5 against M50, is refused silently. A name with no suffix is an error naming the coast
// extract list.
TEST(FitPointToLayerRegion, NameCarriesTheCellSize) {
    Region r = exampleRegion();
    EXPECT_TRUE(r.FitPointToLayerRegion(1000.0, 2000.0, "P1-M50", casegen::COAST_EXTRACT));
    EXPECT_EQ(r.points.extracts.size(), 1u);
    EXPECT_FALSE(r.FitPointToLayerRegion(5000.0, 2000.0, "P1-M50", casegen::COAST_EXTRACT));  // outside
    r.grid.GridSize = 50.5;
    EXPECT_FALSE(r.FitPointToLayerRegion(1000.0, 2000.0, "P1-M50", casegen::COAST_EXTRACT));
    EXPECT_EQ(r.points.extracts.size(), 1u);
    bool ok = true;
    const Printed p = capture([&] { ok = r.FitPointToLayerRegion(1000.0, 2000.0, "P1", casegen::COAST_EXTRACT); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.err,
              block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at FitPointToLayerRegion Method.",
                     "  ERROR-DETAIL:Particular attention should be given to \"Coast Extract Point List File\"."}));
}

TEST(Region, OriginAndUpperLeftLines) {
    Region r = exampleRegion(3);
    testsupport::TempDir dir;
    std::FILE* f = std::fopen((dir / "xy.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Each writer returns the count of characters written, here 26 for the origin line.
    EXPECT_EQ(r.WriteOriginXY(f), 26);
    EXPECT_EQ(r.WriteLeftupXY(f), 25);
    std::fclose(f);
    // The upper-left corner is the west edge at 1000 - 25 = 975 and the north edge at 2000 + 3.5 *
    // 50 = 2175, followed by the region number.
    EXPECT_EQ(testsupport::read_file(dir / "xy.txt"), "1000.000000 2000.000000 3\n975.000000 2175.000000 3\n");
}

// --- Stations and coastal points over nested regions ------------------------

// Three nested regions of EPSG 2451: 90 m from (0, 0), 30 m from (450, 450)
// and 10 m from (600, 600), 20 x 20 cells each.
struct Nested {
    testsupport::TempDir dir;
    casegen::OndraXmlParameter xml{"unused.xml"};
    std::unique_ptr<casegen::RegionMaps> maps;
    casegen::StationSteps steps;

    // monolithic is passed to Dump1d.Monolithic; the tests use 1 for one best-point file and 0 for
    // one station file per region.
    explicit Nested(int monolithic = 1) {
        xml.DestDir = dir.str();
        xml.outputSetting.Dump1d.Monolithic = monolithic;
        const double size[] = {90.0, 30.0, 10.0}, org[] = {0.0, 450.0, 600.0};
        for (int no = 1; no <= 3; ++no) {
            casegen::XML_REGION e;
            e.RegionNo = no;
            e.RegionName = "r" + std::to_string(no);
            // Each region names the one before it as its base, and region 1 names 0.
            e.BaseRegionNo = no - 1;
            e.GridSize = size[no - 1];
            e.EPSG = 2451;
            xml.regionMap[no] = e;
        }
        maps = std::make_unique<casegen::RegionMaps>(xml);
        // Cell layout is set on the TPG regions after RegionMaps is built, with 20 x 20 cells
        // centred from org. Region 2 thus spans 435 to 1035, and region 3 spans 595 to 795.
        for (auto& [no, r] : maps->tpg()) r.Set2dStruct(20, 20, org[no - 1], org[no - 1], size[no - 1]);
    }
    void stationList(const std::string& text, int epsg = 2451) {
        // Each list gets its own file, s0.txt, s1.txt and so on, in the order added.
        const std::string name = "s" + std::to_string(xml.stationPosList.size()) + ".txt";
        testsupport::write_file(dir / name, text);
        xml.stationPosList.push_back({epsg, (dir / name).string()});
    }
    void extractList(const std::string& text) {
        testsupport::write_file(dir / "e.txt", text);
        xml.extractPointList.push_back({2451, (dir / "e.txt").string()});
    }
    // Station lists are read before extract lists, and both before any point is placed.
    Printed run() {
        return capture([&] {
            steps.readStationLists(xml);
            steps.readExtractPointLists(xml);
            steps.placePoints(*maps, xml);
        });
    }
    std::string file(const std::string& name) const { return testsupport::read_file(dir / name); }
};

// A at (700, 700) is in all three regions. It takes region 3, where (700 - 595) / 10 = 10.5 gives
// cell 10, written as 11. B lies only in region 1, at (100 + 45) / 90 = 1.6, so cell 1. C lies in
// none, and E's EPSG 2452 has no region, so both get 0, 0, -1.
TEST(PlacePoints, EachStationTakesItsFinestRegion) {
    Nested c;
    c.stationList("700 700 A\n100 100 B\n5000 5000 C\n700 700 D\n100 100 D\n");
    c.stationList("700 700 E\n", 2452);  // no region of its EPSG
    const Printed p = c.run();
    EXPECT_EQ(p.err, "");
    // A in regions 1, 2 and 3: region 3, cell (10, 10). The second D keeps
    // its own cell in region 1 although the first D lies in region 3.
    EXPECT_EQ(c.file("Dump1d_BEST.txt"),
              "11, 11, A, 3\n2, 2, B, 1\n0, 0, C, -1\n11, 11, D, 3\n2, 2, D, 1\n"
              "0, 0, E, -1\n");
    EXPECT_TRUE(contains(p.out, "\n>>>>>>>>>>>>>>>>>> Station Output:\n<<<<<<<<<<<<<<<<<< Completed.\n")) << p.out;
    // Every region holding a station records it.
    const auto& r1 = c.maps->tpg().at(1).points.stations;
    // Region 1 holds A, B and both D, 4 in all. A's cell there is (700 + 45) / 90 = 8.3, so 8.
    ASSERT_EQ(r1.size(), 4u);
    EXPECT_EQ(r1[0].name, "A");
    EXPECT_EQ(r1[0].i, 8);
    EXPECT_EQ(c.maps->tpg().at(2).points.stations.size(), 2u);
    EXPECT_EQ(c.maps->tpg().at(3).points.stations.size(), 2u);
    const auto& list = c.steps.stationLists()[0].points;
    EXPECT_EQ(list[4].regionNo, 1);
    EXPECT_EQ(list[3].regionNo, 3);
}

// Each coastal point is written only to the highest-numbered region holding it. E2 at 500 is
// outside region 3 (595 to 795) and lands in region 2 at (500 - 435) / 30 = 2.2, written as 3. OUT
// lies in no region and is written nowhere. The files are reported from the highest region down.
TEST(PlacePoints, CoastalPointsGoToTheHighestRegionThatHoldsThem) {
    Nested c;
    c.extractList("700 700 E3\n500 500 E2\n100 100 E1\n5000 5000 OUT\n");
    const Printed p = c.run();
    EXPECT_EQ(c.file("CoastExtractPoint_r3.txt"), "11, 11, E3\n");
    EXPECT_EQ(c.file("CoastExtractPoint_r2.txt"), "3, 3, E2\n");
    EXPECT_EQ(c.file("CoastExtractPoint_r1.txt"), "2, 2, E1\n");
    const std::string d = c.dir.str();
    EXPECT_TRUE(contains(p.out, "\n>>>>>>>>>>>> Coast Extract Output:\n" + d + "/CoastExtractPoint_r3.txt\n" + d +
                                    "/CoastExtractPoint_r2.txt\n" + d +
                                    "/CoastExtractPoint_r1.txt\n<<<<<<<<<<<<<<<<<< Completed.\n"))
        << p.out;
    EXPECT_EQ(c.maps->tpg().at(1).points.coastExtractFile, d + "/CoastExtractPoint_r1.txt");
}

TEST(PlacePoints, EveryRegionGetsItsFilesWithoutPoints) {
    Nested c(0);
    testsupport::write_file(c.dir / "Dump1d_BEST.txt", "kept\n");
    c.stationList("100 100 B\n");
    c.run();
    // Per-region station files; the 1D station file is left alone.
    EXPECT_EQ(c.file("Dump1d_R001.txt"), "2, 2, B\n");
    EXPECT_EQ(c.file("Dump1d_R002.txt"), "");
    EXPECT_EQ(c.file("Dump1d_R003.txt"), "");
    EXPECT_EQ(c.file("Dump1d_BEST.txt"), "kept\n");
    for (const char* r : {"r1", "r2", "r3"}) EXPECT_EQ(c.file(std::string("CoastExtractPoint_") + r + ".txt"), "");
}

// Monolithic with no lists: the old Dump1d_BEST.txt is removed, and no per-region station file is
// written.
TEST(PlacePoints, MonolithicWithoutListsDeletesTheOldStationFile) {
    Nested c;
    testsupport::write_file(c.dir / "Dump1d_BEST.txt", "old\n");
    c.run();
    EXPECT_FALSE(fs::exists(c.dir / "Dump1d_BEST.txt"));
    EXPECT_FALSE(fs::exists(c.dir / "Dump1d_R001.txt"));
}

// Both station lists use EPSG 2451, so both go to Station_2451.shp, which in the end holds only
// the second list's points. The extract list of EPSG 32654 names a file that does not exist, yet
// its shapefile is still made.
TEST(PlacePoints, ListsOfOneEpsgShareTheirShapefile) {
    Nested c;
    c.stationList("1 1 FIRST\n");
    c.stationList("2 2 SECOND\n3 3 THIRD\n");
    c.xml.extractPointList.push_back({32654, (c.dir / "none.txt").string()});
    c.run();
    EXPECT_EQ(attribute(ogrinfo(c.dir / "Station_2451.shp"), "Name"), (std::vector<std::string>{"SECOND", "THIRD"}));
    // A five-digit code keeps its digits; a list that does not open is empty.
    EXPECT_TRUE(fs::exists(c.dir / "ExtractPoint_32654.shp"));
}

}  // namespace
