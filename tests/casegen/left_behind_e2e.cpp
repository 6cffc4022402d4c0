// Broken cases as casegen ends them: exit status, the last lines of the
// report, the member's detail, and exactly the files the run leaves behind
// (no partial shapefile, no parameter file a later program would take for a
// finished case, no directory named from a refused value).
#include <algorithm>
#include <map>
#include <set>

#include "code_report.h"
#include "e2e_case.h"

namespace {

using namespace e2e;

// Every path below the case directory, directories ending in "/".
std::set<std::string> listing(const Case& c) {
    std::set<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(c.dir.path())) {
        const std::string rel = fs::relative(e.path(), c.dir.path()).string();
        paths.insert(e.is_directory() && !e.is_symlink() ? rel + "/" : rel);
    }
    return paths;
}

struct LeftBehind {
    const char* what;
    std::function<void(const Case&)> make;
    std::string lastLines;  // the code's line and the report's own detail lines
    std::string detail;     // a line printed before the report
    std::vector<std::string> created;
};

void PrintTo(const LeftBehind& b, std::ostream* os) { *os << b.what; }

class CasegenLeavesBehind : public testing::TestWithParam<LeftBehind> {};

TEST_P(CasegenLeavesBehind, TheReportAndOnlyTheseFiles) {
    const LeftBehind& b = GetParam();
    Case c;
    b.make(c);
    const std::set<std::string> before = listing(c);
    const auto r = c.run();
    expect_code_report(r, b.lastLines, b.detail);
    std::vector<std::string> created;
    for (const std::string& p : listing(c))
        if (!before.count(p)) created.push_back(p);
    EXPECT_EQ(created, b.created);
    // Nothing printed acts on the terminal.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

// The case as an XML 1.1 file, which admits control characters as references.
void xml11(const Case& c) { c.edit("case.xml", "version=\"1.0\"", "version=\"1.1\""); }

// A station list of one station.
void stations(const Case& c) {
    c.edit("case.xml", "<Dump2d>",
           "<Dump1d><StationPos><EPSG>2451</EPSG><FileName>stations.txt</FileName></StationPos></Dump1d><Dump2d>");
    testsupport::write_file(c / "stations.txt", "1200 2200 S1\n");
}

// Replaces a file of the case by one that opens and fails at its first read
// (EIO): the system's failure, not an empty or short file.
void unreadable(const Case& c, const std::string& file) {
    fs::remove(c / file);
    fs::create_symlink("/proc/self/mem", c / file);
}

// Names the file in the case's element `element` (after the calculation
// settings) and makes it unreadable.
void unreadable_in(const Case& c, const std::string& element, const std::string& file) {
    c.edit("case.xml", "</TsunamiCalcSetting>",
           "</TsunamiCalcSetting><" + element + "><FileName>" + file + "</FileName></" + element + ">");
    unreadable(c, file);
}

const std::vector<std::string> kDirectories{"proj/", "proj/OUTPUT/", "proj/case/"};

// `files` and `more`, in order.
std::vector<std::string> plus(std::vector<std::string> files, std::initializer_list<const char*> more) {
    files.insert(files.end(), more.begin(), more.end());
    std::sort(files.begin(), files.end());
    return files;
}

// The directories and the fault's shapefile, written before the rupture
// time windows, the construction lines and the regions are read.
const std::vector<std::string> kFaultWritten =
    plus(kDirectories, {"proj/case/FaultModel001.cpg", "proj/case/FaultModel001.dbf", "proj/case/FaultModel001.prj",
                        "proj/case/FaultModel001.shp", "proj/case/FaultModel001.shx"});

// The region grids and lists of region 1 of the two-region case, written
// before region 2 is read.
const std::vector<std::string> kOuterWritten =
    plus(kFaultWritten, {"proj/case/IWH_outer.txt", "proj/case/LSM_outer.bin", "proj/case/RCF_outer.bin",
                         "proj/case/TPG_outer.bin", "proj/case/VRT_outer.txt"});

// Both regions written, the parameter files not.
const std::vector<std::string> kBothWritten =
    plus(kOuterWritten, {"proj/case/IWH_inner.txt", "proj/case/LSM_inner.bin", "proj/case/RCF_inner.bin",
                         "proj/case/TPG_inner.bin", "proj/case/VRT_inner.txt"});

const std::string kParse = "ERROR:XML Parse";

INSTANTIATE_TEST_SUITE_P(
    Table, CasegenLeavesBehind,
    testing::Values(
        // Region numbers: the solver reads the regions as 1, 2, 3 in order.
        LeftBehind{"two regions numbered 1",
                   [](const Case& c) { c.edit("case.xml", "<RegionNo>2</RegionNo>", "<RegionNo>1</RegionNo>"); },
                   kParse,
                   "  ERROR-DETAIL:<Region>/<RegionNo> 1 is given to more than one region.",
                   {}},
        LeftBehind{"regions numbered 1 and 3",
                   [](const Case& c) { c.edit("case.xml", "<RegionNo>2</RegionNo>", "<RegionNo>3</RegionNo>"); },
                   kParse,
                   "  ERROR-DETAIL:<Region>/<RegionNo> must run from 1 to 2 without gaps > 1 3",
                   {}},
        // Numbers read whole.
        LeftBehind{"grid size 1e",
                   [](const Case& c) { c.edit("case.xml", "<GridSize>30", "<GridSize>1e"); },
                   kParse,
                   "  ERROR-DETAIL:Not a number: <CalcParameter>/<Region>/<GridSize> > 1e",
                   {}},
        LeftBehind{"time step zzz",
                   [](const Case& c) { c.edit("case.xml", "<TimeIncrement>0.5", "<TimeIncrement>zzz"); },
                   kParse,
                   "  ERROR-DETAIL:Not a number: <CalcParameter>/<TsunamiCalcSetting>/<TimeIncrement> > zzz",
                   {}},
        LeftBehind{"total time -inf",
                   [](const Case& c) { c.edit("case.xml", "<TotalTime>60", "<TotalTime>-inf"); },
                   kParse,
                   "  ERROR-DETAIL:Not a finite number: <CalcParameter>/<TsunamiCalcSetting>/<TotalTime> > -inf",
                   {}},
        // Values stored in single precision must be finite numbers there,
        // not grids full of infinity.
        LeftBehind{"uniform roughness beyond single precision",
                   [](const Case& c) { c.edit("case.xml", "<UniformValue>0.03", "<UniformValue>1e39"); },
                   kParse,
                   "  ERROR-DETAIL:Not a finite number in single precision: "
                   "<CalcParameter>/<Region>/<RoughnessCoefficient>/<UniformValue> > 1e39",
                   {}},
        LeftBehind{"topography of 1e39", [](const Case& c) { c.edit("topo_outer.asc", "-50 -48 ", "-50 1e39 "); },
                   "ERROR:Read Topography", "  ERROR-DETAIL:A value is not a finite number in single precision > 1e39",
                   kFaultWritten},
        LeftBehind{"topography of 3.5e38", [](const Case& c) { c.edit("topo_outer.asc", "-50 -48 ", "-50 3.5e38 "); },
                   "ERROR:Read Topography",
                   "  ERROR-DETAIL:A value is not a finite number in single precision > 3.5e38", kFaultWritten},
        LeftBehind{"topography of 1e308",
                   [](const Case& c) { c.edit("topo_inner.asc", "-30.25 -27.75 ", "-30.25 1e308 "); },
                   "ERROR:Read Topography", "  ERROR-DETAIL:A value is not a finite number in single precision > 1e308",
                   kOuterWritten},
        LeftBehind{"grid 8 cells of 3e38 wide",
                   [](const Case& c) { c.edit("case.xml", "<GridSize>90", "<GridSize>3e38"); }, "ERROR:Read Topography",
                   "  ERROR-DETAIL:Cause > the header's extent along x, from -1.5e+38 to 2.25e+39, does not fit "
                   "single precision",
                   kFaultWritten},
        // Switches the solver would misread.
        LeftBehind{"arrival-time output 12",
                   [](const Case& c) {
                       c.edit("case.xml", "</Dump2d>",
                              "</Dump2d><CoastalPoint><ExtractPoint><FileName>points.txt</FileName></ExtractPoint>"
                              "<WaterHeightArrivalTime><Output>12</Output><ThresholdFileName>thresholds.txt"
                              "</ThresholdFileName></WaterHeightArrivalTime></CoastalPoint>");
                   },
                   kParse,
                   "  ERROR-DETAIL:<CoastalPoint>/<WaterHeightArrivalTime>/<Output> must be 0 or 1 > 12",
                   {}},
        LeftBehind{"non-linear term 2",
                   [](const Case& c) { c.edit("case.xml", "<NonLinearTerm>1", "<NonLinearTerm>2"); },
                   kParse,
                   "  ERROR-DETAIL:<Region>/<NonLinearTerm> of Region No.:2 must be 0 or 1 > 2",
                   {}},
        LeftBehind{"sponge switch 2",
                   [](const Case& c) { c.edit("case.xml", "<SpongeBoundary>0", "<SpongeBoundary>2"); },
                   kParse,
                   "  ERROR-DETAIL:<TsunamiCalcSetting>/<SpongeBoundary> must be 0 or 1 > 2",
                   {}},
        // Control characters never reach a directory name or the terminal.
        LeftBehind{"escape sequence in the project name",
                   [](const Case& c) {
                       xml11(c);
                       c.edit("case.xml", "<ProjectName>proj", "<ProjectName>proj&#x1b;[2J");
                   },
                   kParse,
                   "  ERROR-DETAIL:A control character (U+001B) stands in the text of <ProjectName>.",
                   {}},
        LeftBehind{"control character in the case directory",
                   [](const Case& c) {
                       xml11(c);
                       c.edit("case.xml", "<DestDir>case", "<DestDir>ca&#x1;se");
                   },
                   kParse,
                   "  ERROR-DETAIL:A control character (U+0001) stands in the text of <DestDir>.",
                   {}},
        // Parse failures name their cause after "Miss Parse".
        LeftBehind{"no XML file",
                   [](const Case& c) { fs::remove(c / "case.xml"); },
                   kParse,
                   "Miss Parse\n  ERROR-DETAIL:case.xml: No such file or directory",
                   {}},
        LeftBehind{"a directory for the XML file",
                   [](const Case& c) {
                       fs::remove(c / "case.xml");
                       fs::create_directory(c / "case.xml");
                   },
                   kParse,
                   "Miss Parse\n  ERROR-DETAIL:case.xml: not a regular file (a directory)",
                   {}},
        LeftBehind{"an element left open",
                   [](const Case& c) { c.edit("case.xml", "</ProjectName>", "</Project>"); },
                   kParse,
                   "Miss Parse\n  ERROR-DETAIL:case.xml, line 4, column 22: expected end of tag 'ProjectName'",
                   {}},
        LeftBehind{"case directory below a file",
                   [](const Case& c) { testsupport::write_file(c / "proj", ""); },
                   kParse + "\n  ERROR-DETAIL:Can not make directory > proj/case",
                   "",
                   {}},
        // Shapefiles: a set that cannot be completed is removed whole.
        LeftBehind{"fault shapefile without its attribute table",
                   [](const Case& c) { fs::create_directories(c / "proj/case/FaultModel001.dbf"); },
                   "ERROR:Make Shapefile",
                   "  ERROR-DETAIL:Can not write file > proj/case/FaultModel001.shp",
                   {"proj/OUTPUT/"}},
        LeftBehind{"station shapefile without its attribute table",
                   [](const Case& c) {
                       stations(c);
                       fs::create_directories(c / "proj/case/Station_2451.dbf");
                   },
                   "ERROR:Read Station List File\n  ERROR-DETAIL:Can not write file > proj/case/Station_2451.shp",
                   "  ERROR-DETAIL:Abnormal action at Make Shapefile Method.",
                   {"proj/OUTPUT/"}},
        // A list or grid that cannot be read is the read failure of that
        // file, never the end of it.
        LeftBehind{"station list that cannot be read",
                   [](const Case& c) {
                       stations(c);
                       unreadable(c, "stations.txt");
                   },
                   "ERROR:Read Station List File",
                   "  ERROR-DETAIL:Cause > stations.txt: read error at line 1: Input/output error", kDirectories},
        LeftBehind{"station list that is a directory",
                   [](const Case& c) {
                       stations(c);
                       fs::remove(c / "stations.txt");
                       fs::create_directory(c / "stations.txt");
                   },
                   "ERROR:Read Station List File",
                   "  ERROR-DETAIL:Cause > stations.txt: not a regular file (a directory)", kDirectories},
        LeftBehind{"extract-point list that cannot be read",
                   [](const Case& c) {
                       c.edit("case.xml", "</Dump2d>",
                              "</Dump2d><CoastalPoint><ExtractPoint><EPSG>2451</EPSG><FileName>points.txt</FileName>"
                              "</ExtractPoint></CoastalPoint>");
                       unreadable(c, "points.txt");
                   },
                   "ERROR:Read Extract Point File",
                   "  ERROR-DETAIL:Cause > points.txt: read error at line 1: Input/output error", kDirectories},
        LeftBehind{"fault file that cannot be read", [](const Case& c) { unreadable(c, "fault.txt"); },
                   "ERROR:Read Fault Parameter",
                   "  ERROR-DETAIL:Cause > fault.txt: read error at line 1: Input/output error", kDirectories},
        LeftBehind{"window file that cannot be read",
                   [](const Case& c) { unreadable_in(c, "DynamicDeformationParameter", "dyn.txt"); },
                   "ERROR:Read Dyanmic Deformation Parameter File",
                   "  ERROR-DETAIL:Cause > dyn.txt: read error at line 1: Input/output error", kFaultWritten},
        LeftBehind{"construction-line parameters that cannot be read",
                   [](const Case& c) { unreadable_in(c, "ConstructionLineParameter", "cl.txt"); },
                   "ERROR:Read Construction Line Parameter File",
                   "  ERROR-DETAIL:Cause > cl.txt: read error at line 1: Input/output error", kFaultWritten},
        LeftBehind{"text topography that cannot be read", [](const Case& c) { unreadable(c, "topo_outer.asc"); },
                   "ERROR:Read Topography", "  ERROR-DETAIL:Cause > read error at line 1: Input/output error",
                   kFaultWritten},
        LeftBehind{"binary topography that cannot be read",
                   [](const Case& c) {
                       c.edit("case.xml", "topo_outer.asc", "topo_outer.bin");
                       fs::create_symlink("/proc/self/mem", c / "topo_outer.bin");
                   },
                   "ERROR:Read Topography", "  ERROR-DETAIL:Cause > read error: Input/output error", kFaultWritten},
        // Nesting at another ratio than 3: 90 m over 45 m cells.
        LeftBehind{"nesting ratio 2", [](const Case& c) { c.edit("case.xml", "<GridSize>30", "<GridSize>45"); },
                   "ERROR:Comprisable:NG", "  ERROR-DETAIL:Nesting ratio:NG > 90 / 45", kOuterWritten},
        // Stability, worked by hand. Inner region: 30 m cells, 30.25 m deep,
        // c = sqrt(9.8 x 30.25) = 17.2177 m/s; at 1.25 s its Courant number
        // is 1.25 x 17.2177 x sqrt(2) / 30 = 1.01456, the largest stable step
        // 1.25 / 1.01456 = 1.23206 s.
        LeftBehind{"time step above the stability limit",
                   [](const Case& c) { c.edit("case.xml", "<TimeIncrement>0.5", "<TimeIncrement>1.25"); },
                   "ERROR:Calculate CFL",
                   "  ERROR-DETAIL:Region inner: Courant number 1.01456 > 1 at DT 1.25 s; the largest stable step is "
                   "1.23206 s.",
                   kBothWritten},
        // Outer region: 90 m cells stepping 1.5 s, 50 m deep; a tide of 140 m
        // makes 190 m: c = sqrt(9.8 x 190) = 43.151 m/s, Courant number
        // 1.5 x 43.151 x sqrt(2) / 90 = 1.01708, largest stable step 1.47482 s.
        LeftBehind{"tide that deepens the sea beyond the stability limit",
                   [](const Case& c) { c.edit("case.xml", "<TideWaterLevel>0", "<TideWaterLevel>14000"); },
                   "ERROR:Calculate CFL",
                   "  ERROR-DETAIL:Region outer: Courant number 1.01708 > 1 at DT 1.5 s; the largest stable step is "
                   "1.47482 s.",
                   kBothWritten}),
    [](const testing::TestParamInfo<LeftBehind>& i) { return "case" + std::to_string(i.index); });

// A run that fails while writing leaves every file of an earlier good run
// as it was: nothing written part way takes the place of a good file, and no
// temporary file or folder stays. The write is made to fail by a limit on
// the size of the files the program writes (its signal ignored, so that the
// write itself fails); the parameter files are the case's largest, written
// last. A shapefile set is all or nothing: one file of it too large keeps
// every file of the earlier set.
struct Rerun {
    const char* what;
    long long bytes;        // largest file the failing run may write
    std::string file;       // the first file larger than that
    std::string lastLines;  // the code's line and the report's own detail lines
    std::string detail;     // a line printed before the report
    std::function<void(const Case&)> make = [](const Case&) {};
};

void PrintTo(const Rerun& b, std::ostream* os) { *os << b.what; }

class CasegenRerun : public testing::TestWithParam<Rerun> {};

// Every file below the case directory with its bytes.
std::map<std::string, std::string> contents(const Case& c) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(c.dir.path()))
        if (e.is_regular_file())
            files[fs::relative(e.path(), c.dir.path()).string()] = testsupport::read_file(e.path());
    return files;
}

TEST_P(CasegenRerun, FailedWriteKeepsTheGoodFiles) {
    const Rerun& b = GetParam();
    Case c;
    b.make(c);
    ASSERT_EQ(c.run().status, 0);
    const auto good = contents(c);
    const std::set<std::string> goodPaths = listing(c);
    ASSERT_TRUE(good.count(b.file));
    ASSERT_GT(static_cast<long long>(good.at(b.file).size()), b.bytes) << b.file << " would fit";
    // The console goes through pipes, which the limit does not cover: a
    // report longer than the limit reaches the test whole.
    const std::string limited = "trap '' XFSZ; set -o pipefail; { prlimit --fsize=" + std::to_string(b.bytes) +
                                " \"$0\" case.xml 2>&1 1>&3 3>&- | cat >&2; } 3>&1 | cat";
    const auto r = testsupport::run({"/bin/bash", "-c", limited, CASEGEN}, c.dir.path());
    expect_code_report(r, b.lastLines, b.detail);
    const auto after = contents(c);
    std::vector<std::string> names, goodNames;
    for (const auto& [name, bytes] : after) names.push_back(name);
    for (const auto& [name, bytes] : good) goodNames.push_back(name);
    EXPECT_EQ(names, goodNames);
    for (const auto& [name, bytes] : good)
        EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name << " changed";
    EXPECT_EQ(listing(c), goodPaths);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CasegenRerun,
    testing::Values(Rerun{"first parameter file too large", 512, "IWHConf_proj.txt",
                          "ERROR:Write Calculate Prameter TEXT File",
                          "  ERROR-DETAIL:Can not write file > IWHConf_proj.txt\n"
                          "  ERROR-DETAIL:Cause > write failed: File too large"},
                    Rerun{"second parameter file too large", 1024, "CalcParameter_proj.txt",
                          "ERROR:Write Calculate Prameter TEXT File",
                          "  ERROR-DETAIL:Can not write file > CalcParameter_proj.txt\n"
                          "  ERROR-DETAIL:Cause > write failed: File too large"},
                    // The fault's set: .shp 236 bytes, .prj 409.
                    Rerun{"fault shapefile too large", 200, "proj/case/FaultModel001.shp", "ERROR:Make Shapefile",
                          "  ERROR-DETAIL:Can not write file > proj/case/FaultModel001.shp"},
                    Rerun{"fault shapefile's header alone fits", 100, "proj/case/FaultModel001.shx",
                          "ERROR:Make Shapefile", "  ERROR-DETAIL:Can not write file > proj/case/FaultModel001.shp"},
                    // GDAL writes the .prj without a word of its failure.
                    Rerun{"fault shapefile's reference system too large", 300, "proj/case/FaultModel001.prj",
                          "ERROR:Make Shapefile", "  ERROR-DETAIL:Can not write file > proj/case/FaultModel001.shp"},
                    Rerun{"station shapefile too large", 120, "proj/case/Station_2451.shp",
                          "ERROR:Read Station List File\n"
                          "  ERROR-DETAIL:Can not write file > proj/case/Station_2451.shp",
                          "  ERROR-DETAIL:Abnormal action at Make Shapefile Method.", stations}),
    [](const testing::TestParamInfo<Rerun>& i) { return "case" + std::to_string(i.index); });

}  // namespace
