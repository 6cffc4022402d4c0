// casegen runs on small cases: the two-region case against its golden
// parameter files, the solver reading what casegen wrote, GDAL reading the
// grids back, and the error codes of broken cases.
#include <chrono>
#include <cstring>
#include <limits>

#include "code_report.h"
#include "e2e_case.h"

namespace {

using namespace e2e;

// Runs casegen on the default two-region case, then checks its console, its parameter files
// against golden copies, its grids, and a solver run on what it wrote.
TEST(CasegenRun, TwoRegionCase) {
    Case c;
    const auto r = c.run();
    // Both outputs are streamed on failure, so the reason shows in the test log.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = testsupport::split_lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Successful Completion. ( casegen Done. )");
    EXPECT_EQ(lines[0], std::string(45, '='));
    EXPECT_EQ(lines[1], "       casegen version 1.1.938");
    // The step report: the parent steps three child steps.
    EXPECT_NE(r.out.find("Calc Time Step Ratio:outer\n    min. DX :   90.00 [m]\n         DT :    1.50 [sec]\n"
                         " CFL number :    0.52\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("Calc Time Step Ratio:inner\n    min. DX :   30.00 [m]\n         DT :    0.50 [sec]\n"
                         " CFL number :    0.41\n"),
              std::string::npos);

    // Both parameter files must match their golden copies byte for byte, so any change in number
    // format or layout fails here.
    EXPECT_EQ(testsupport::read_file(c / "IWHConf_proj.txt"), testsupport::read_file(kData / "IWHConf.golden"));
    EXPECT_EQ(testsupport::read_file(c / "CalcParameter_proj.txt"),
              testsupport::read_file(kData / "CalcParameter.golden"));
    EXPECT_TRUE(fs::is_directory(c / "proj/OUTPUT"));
    EXPECT_EQ(testsupport::read_file(c / "proj/case/IWH_inner.txt"),
              "0.000000        0.000000        proj/case/IWH_inner_0000s.bin\n");

    // The grids read back through GDAL hold the input values, rows from the south.
    EXPECT_EQ(gdal_values(c / "proj/case/TPG_outer.bin", 8, 6), ascii_values(c / "topo_outer.asc"));
    EXPECT_EQ(gdal_values(c / "proj/case/TPG_inner.bin", 9, 6), ascii_values(c / "topo_inner.asc"));
    // A uniform roughness comes out as a grid of that one value: 9 × 6 = 54 cells at 0.03 for the
    // inner region, 8 × 6 = 48 at 0.025 for the outer.
    EXPECT_EQ(gdal_values(c / "proj/case/RCF_inner.bin", 9, 6), std::vector<float>(54, 0.03f));
    EXPECT_EQ(gdal_values(c / "proj/case/RCF_outer.bin", 8, 6), std::vector<float>(48, 0.025f));

    // The solver reads the case: 60 s at 0.5 s, the parent stepping 1.5 s.
    zero_windows(c, "outer", 1000.0, 2000.0, 8, 6, 90.0f);
    zero_windows(c, "inner", 1150.0, 2150.0, 9, 6, 30.0f);
    // The solver runs in the case directory on the parameter file that casegen wrote.
    const auto sim = testsupport::run({SURGESIM, "CalcParameter_proj.txt"}, c.dir.path());
    ASSERT_EQ(sim.status, 0) << sim.out;
    // Checked apart from the status, so an error report in the output fails the test even when the
    // exit status is 0.
    EXPECT_EQ(sim.out.find("Error Code"), std::string::npos) << sim.out;
    // 60 s at 0.5 s makes 120 steps; the increments are listed outer first, then inner.
    const std::string steps = " Total Step= 120\n Time Increment= 1.5\n Time Increment= 0.5\n";
    EXPECT_NE(sim.out.find(steps), std::string::npos) << sim.out;
}

// A binary topography is named as it is, and its header's cell size (90 m,
// not the element's 100 m) frames the grids built on it.
TEST(CasegenRun, BinaryTopographyFramesTheBuiltGrids) {
    Case c;
    // The binary grid carries the text grid's values with a 90 m cell, while case.xml is edited to
    // claim 100 m.
    testsupport::write_grid(c / "topo_outer.bin", 1000.0, 2000.0, 8, 6, 90.0f, ascii_values(c / "topo_outer.asc"));
    c.edit("case.xml", "topo_outer.asc", "topo_outer.bin");
    c.edit("case.xml", "<GridSize>90</GridSize>", "<GridSize>100</GridSize>");
    const auto r = c.run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // A binary topography is used where it lies, so no TPG grid is written for it.
    EXPECT_FALSE(fs::exists(c / "proj/case/TPG_outer.bin"));
    const std::string param = testsupport::read_file(c / "CalcParameter_proj.txt");
    // The parameter file names the input file itself rather than a written grid.
    EXPECT_NE(param.find("# Topography File Name\ntopo_outer.bin\n"), std::string::npos);
    const std::string rcf = testsupport::read_file(c / "proj/case/RCF_outer.bin");
    // The roughness grid is a 28-byte header followed by 8 × 6 floats of 4 bytes; the cell size is
    // read from header offset 24.
    ASSERT_EQ(rcf.size(), 28u + 48 * 4);
    float cell = 0.0f;
    std::memcpy(&cell, rcf.data() + 24, 4);
    EXPECT_EQ(cell, 90.0f);
    // Otherwise the CalcParameter file is the one of the text topography.
    std::string want = testsupport::read_file(kData / "CalcParameter.golden");
    const std::string written = "proj/case/TPG_outer.bin";
    want.replace(want.find(written), written.size(), "topo_outer.bin");
    EXPECT_EQ(param, want);
}

// casegen with no argument, or with two, prints the usage banner, exits with 0 and writes nothing.
TEST(CasegenRun, UsageWithoutOneArgument) {
    testsupport::TempDir dir;
    const std::string usage =
        std::string(45, '=') + "\n       casegen version 1.1.938\n" + std::string(45, '=') +
        "\n\nSYNOPSIS\n    Usage: casegen <XML filename> \n\nDESCRIPTION\n"
        "    casegen makes a ONDRA project. \n    casegen makes GeoTIFF Files and shapefiles. \n\n"
        "EXAMPLES\n    $./casegen ./Example.xml \n\n";
    for (const auto& args : {std::vector<std::string>{CASEGEN}, std::vector<std::string>{CASEGEN, "a.xml", "b.xml"}}) {
        const auto r = testsupport::run(args, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, usage);
        EXPECT_EQ(r.err, "");
    }
    // The temporary directory stays empty, so a usage run creates no files.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Each Broken entry edits the default case through make; the run must then end with its code line
// and detail, as expect_code_report checks them.
TEST_P(CasegenError, EndsWithTheCodeLine) {
    const Broken& b = GetParam();
    Case c;
    b.make(c);
    expect_code_report(c.run(), b.codeLine, b.detail);
}

// Adds a DynamicDeformationParameter element naming dyn.txt after TsunamiCalcSetting, and writes
// the given lines into that file.
void add_windows(const Case& c, const std::string& lines) {
    c.edit("case.xml", "</TsunamiCalcSetting>",
           "</TsunamiCalcSetting><DynamicDeformationParameter><FileName>dyn.txt</FileName>"
           "</DynamicDeformationParameter>");
    testsupport::write_file(c / "dyn.txt", lines);
}

// The detail shared by the non-finite number cases; each entry appends its own file line after it.
const std::string kNotFinite = "  ERROR-DETAIL:A value is not a finite number (NaN or infinity).";

// Tests are named case0, case1 and so on by position, so inserting an entry renames every entry
// after it.
INSTANTIATE_TEST_SUITE_P(
    Table, CasegenError,
    testing::Values(
        Broken{"no ProjectName", [](const Case& c) { c.edit("case.xml", "<ProjectName>proj</ProjectName>", ""); },
               "ERROR:XML Parse", "  ERROR-DETAIL:Please set <ProjectName>."},
        Broken{"no DestDir", [](const Case& c) { c.edit("case.xml", "<DestDir>case</DestDir>", ""); },
               "ERROR:XML Parse\n  ERROR-DETAIL:Please set <DestDir>.", ""},
        Broken{"a name over two lines",
               [](const Case& c) { c.edit("case.xml", "<RegionName>inner", "<RegionName>\ninner"); }, "ERROR:XML Parse",
               "  ERROR-DETAIL:A line break or tab stands in the text of <CalcParameter>/<Region>/<RegionName>."},
        Broken{"missing topography", [](const Case& c) { fs::remove(c / "topo_inner.asc"); }, "ERROR:Read Topography",
               "  ERROR-DETAIL:Region File > topo_inner.asc"},
        Broken{"topography grid that cannot be written",
               [](const Case& c) {
                   // /dev/full accepts the open but fails every write, so the grid fails at
                   // writing and not at opening.
                   fs::create_directories(c / "proj/case");
                   fs::create_symlink("/dev/full", c / "proj/case/TPG_outer.bin");
               },
               "ERROR:Read Topography\n  ERROR-DETAIL:Can not write file > proj/case/TPG_outer.bin",
               "  ERROR-DETAIL:Can not write file."},
        Broken{"origin that is not a number",
               [](const Case& c) { c.edit("topo_inner.asc", "1150.00 2150.00", "nan 2150.00"); },
               "ERROR:Read Topography", kNotFinite + "\n  ERROR-DETAIL:Region File > topo_inner.asc"},
        Broken{"infinite corner of the north-east cell",
               [](const Case& c) { c.edit("topo_outer.asc", "1630.00 2450.00", "1630.00 -inf"); },
               "ERROR:Read Topography", kNotFinite + "\n  ERROR-DETAIL:Region File > topo_outer.asc"},
        Broken{"origin beyond the range of reals",
               [](const Case& c) { c.edit("topo_inner.asc", "1150.00 2150.00", "1150.00 1e999"); },
               "ERROR:Read Topography", kNotFinite + "\n  ERROR-DETAIL:Region File > topo_inner.asc"},
        Broken{"binary topography whose origin is not a number",
               [](const Case& c) {
                   // The same binary grid as in the valid binary case, except for a NaN origin x.
                   testsupport::write_grid(c / "topo_outer.bin", std::numeric_limits<double>::quiet_NaN(), 2000.0, 8, 6,
                                           90.0f, ascii_values(c / "topo_outer.asc"));
                   c.edit("case.xml", "topo_outer.asc", "topo_outer.bin");
               },
               "ERROR:Read Topography", kNotFinite + "\n  ERROR-DETAIL:Region File > topo_outer.bin"},
        Broken{"overhanging child",
               [](const Case& c) { c.edit("topo_inner.asc", "1150.00 2150.00", "1450.00 2150.00"); },
               "ERROR:Comprisable:NG", "  ERROR-DETAIL:     Max.X:1705"},
        Broken{"child whose base comes after it",
               [](const Case& c) {
                   // The expected detail shows region 2 then naming itself as its base.
                   c.edit("case.xml", "<BaseRegionNo>1</BaseRegionNo>", "<BaseRegionNo>2</BaseRegionNo>");
               },
               "ERROR:Comprisable:NG", "  ERROR-DETAIL:Base Region No.:2 of Region No.:2"},
        Broken{"roughness on another frame",
               [](const Case& c) {
                   c.edit("case.xml", "<UniformValue>0.03</UniformValue>", "<FileName>rough.asc</FileName>");
                   // 53 repeated values plus the last make 9 × 6 = 54, the inner grid's counts,
                   // but the origin y is 2180 rather than the topography's 2150.
                   testsupport::write_file(c / "rough.asc", "9 6\n1150.00 2180.00\n" + repeat("0.03 ", 53) + "0.03\n");
               },
               "ERROR:Read Roughness Coefficient", ""},
        Broken{"bad window line", [](const Case& c) { add_windows(c, "1 0 0\n2 30\n"); },
               "ERROR:Read Dyanmic Deformation Parameter File",
               "  ERROR-DETAIL:You should check the Format of Dynamic Parameter File."},
        Broken{"window time wider than the list's column", [](const Case& c) { add_windows(c, "1 0 0\n2 1e9 0\n"); },
               "ERROR:Write Wave-Breaker Map File\n  ERROR-DETAIL:Can not write file > proj/case/IWH_outer.txt",
               "  ERROR-DETAIL:Abnormal action at Set Dynamic Method."},
        Broken{"CFL limit above 1",
               [](const Case& c) { c.edit("case.xml", "<TimeNestingCFLLimit>0.8", "<TimeNestingCFLLimit>1.5"); },
               "ERROR:Calculate CFL", "  ERROR-DETAIL:Can not calculate CFL."},
        Broken{"threshold name longer than the solver reads",
               [](const Case& c) {
                   // A 300-character threshold file name is longer than the solver reads, and
                   // casegen refuses to write the parameter file with it.
                   c.edit("case.xml", "</Dump2d>",
                          "</Dump2d><Land><InundationArrivalTime><Output>1</Output><ThresholdFileName>" +
                              std::string(300, 't') + "</ThresholdFileName></InundationArrivalTime></Land>");
               },
               "ERROR:Write Calculate Prameter TEXT File",
               "  ERROR-DETAIL:Land Inundation Threshold File > " + std::string(300, 't')},
        Broken{"CalcParameter file that cannot be opened",
               [](const Case& c) { fs::create_directory(c / "CalcParameter_proj.txt"); },
               "ERROR:Write Calculate Prameter TEXT File\n  ERROR-DETAIL:Can not write file > CalcParameter_proj.txt",
               ""},
        Broken{"CalcParameter file that cannot be written",
               [](const Case& c) { fs::create_symlink("/dev/full", c / "CalcParameter_proj.txt"); },
               "ERROR:Write Calculate Prameter TEXT File",
               "  ERROR-DETAIL:Can not write file > CalcParameter_proj.txt"}),
    [](const testing::TestParamInfo<Broken>& i) { return "case" + std::to_string(i.index); });

// Cases refused before anything is built: the report's last lines, and no
// parameter file that the next program would take for a finished case.
class CasegenRefusal : public testing::TestWithParam<Broken> {};

// Besides the code lines, each refusal must finish within 60 s and leave no IWHConf_ or
// CalcParameter_ file at the top of the case directory.
TEST_P(CasegenRefusal, WritesNoParameterFile) {
    const Broken& b = GetParam();
    Case c;
    b.make(c);
    const auto started = std::chrono::steady_clock::now();
    const auto r = c.run();
    // A hostile document is refused at once, not after minutes of expansion.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    expect_code_report(r, b.codeLine, b.detail);
    // Only the top level of the case directory is searched, and names are matched by prefix.
    for (const auto& e : fs::directory_iterator(c.dir.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_FALSE(name.starts_with("IWHConf_") || name.starts_with("CalcParameter_")) << name;
    }
}

// The XML file with a document type declaration `dtd` before its root.
void with_doctype(const Case& c, const std::string& dtd) { c.edit("case.xml", "<OndraCase>", dtd + "\n<OndraCase>"); }

// n levels of unknown elements inside the first region.
std::string nested(int n) { return repeat("<x>", n) + repeat("</x>", n); }

// The code line shared by the XML refusals below.
const std::string kParse = "ERROR:XML Parse";
const std::string kBlankRule = "  ERROR-DETAIL:Write names and paths without blanks, not beginning with \"#\".";

INSTANTIATE_TEST_SUITE_P(
    Table, CasegenRefusal,
    testing::Values(
        Broken{"two regions of one name",
               [](const Case& c) { c.edit("case.xml", "<RegionName>inner", "<RegionName>outer"); }, kParse,
               "  ERROR-DETAIL:Region No.:2 has the <RegionName> of Region No.:1 > outer"},
        Broken{"blank in the project name",
               [](const Case& c) { c.edit("case.xml", "<ProjectName>proj", "<ProjectName>my proj"); }, kParse,
               "  ERROR-DETAIL:<ProjectName> holds a blank or tab > my proj"},
        Broken{"project name beginning with #",
               [](const Case& c) { c.edit("case.xml", "<ProjectName>proj", "<ProjectName>#proj"); }, kParse,
               "  ERROR-DETAIL:<ProjectName> begins with \"#\" > #proj"},
        Broken{"blank in the case directory",
               [](const Case& c) { c.edit("case.xml", "<DestDir>case", "<DestDir>the case"); }, kParse,
               "  ERROR-DETAIL:<DestDir> holds a blank or tab > proj/the case"},
        Broken{"blank in a region name",
               [](const Case& c) { c.edit("case.xml", "<RegionName>inner", "<RegionName>in ner"); }, kParse,
               "  ERROR-DETAIL:<Region>/<RegionName> holds a blank or tab > in ner"},
        Broken{"blank in the fault file's path",
               [](const Case& c) {
                   // The file is copied to the name with the blank, so the refusal comes from the
                   // blank and not from a missing file.
                   c.edit("case.xml", "<FileName>fault.txt", "<FileName>my fault.txt");
                   fs::copy(c / "fault.txt", c / "my fault.txt");
               },
               kParse, "  ERROR-DETAIL:<FaultModel>/<FileName> holds a blank or tab > my fault.txt"},
        Broken{"tide level that is not a number",
               [](const Case& c) { c.edit("case.xml", "<TideWaterLevel>0", "<TideWaterLevel>nan"); }, kParse,
               "  ERROR-DETAIL:Not a finite number: <CalcParameter>/<TsunamiCalcSetting>/<TideWaterLevel> > nan"},
        Broken{"time step beyond the range of reals",
               [](const Case& c) { c.edit("case.xml", "<TimeIncrement>0.5", "<TimeIncrement>1e400"); }, kParse,
               "  ERROR-DETAIL:Not a finite number: <CalcParameter>/<TsunamiCalcSetting>/<TimeIncrement> > 1e400"},
        Broken{"infinite grid size", [](const Case& c) { c.edit("case.xml", "<GridSize>30", "<GridSize>inf"); }, kParse,
               "  ERROR-DETAIL:Not a finite number: <CalcParameter>/<Region>/<GridSize> > inf"},
        Broken{"window time that is not a number", [](const Case& c) { add_windows(c, "1 0 0\n2 nan 10\n"); },
               "ERROR:Read Dyanmic Deformation Parameter File",
               "  ERROR-DETAIL:dyn.txt, line 2, column 2: not a finite number > nan"},
        Broken{"external entity",
               [](const Case& c) {
                   // The entity names a file that holds the valid project name, so the case would
                   // pass if the entity were expanded.
                   testsupport::write_file(c / "secret.txt", "proj");
                   with_doctype(c, "<!DOCTYPE OndraCase [<!ENTITY s SYSTEM \"secret.txt\">]>");
                   c.edit("case.xml", "<ProjectName>proj", "<ProjectName>&s;");
               },
               kParse, "Miss Parse\n  ERROR-DETAIL:case.xml: external entity refused > secret.txt"},
        Broken{"entity expanded a billion times",
               [](const Case& c) {
                   // Nine levels of ten references each over a three-letter text: &a9; would
                   // expand to 10^9 copies, or 3 × 10^9 characters.
                   std::string dtd = "<!DOCTYPE OndraCase [<!ENTITY a0 \"lol\">";
                   for (int k = 1; k <= 9; ++k)
                       dtd += "<!ENTITY a" + std::to_string(k) + " \"" +
                              repeat("&a" + std::to_string(k - 1) + ";", 10) + "\">";
                   with_doctype(c, dtd + "]>");
                   c.edit("case.xml", "<ProjectName>proj", "<ProjectName>&a9;");
               },
               // The detail is the XML parser's own message when a case
               // expands more than the reader's 1000 entity references.
               kParse,
               "Miss Parse\n  ERROR-DETAIL:case.xml, line 5, column 20: parser has encountered more than '1000' entity "
               "expansions in the document; this is the limit imposed by the application"},
        Broken{"elements nested without end",
               [](const Case& c) { c.edit("case.xml", "<NonLinearTerm>0", nested(10000) + "<NonLinearTerm>0"); },
               kParse, "Miss Parse\n  ERROR-DETAIL:case.xml: elements nested deeper than 64 levels"}),
    [](const testing::TestParamInfo<Broken>& i) { return "case" + std::to_string(i.index); });

// A document type that names an external DTD is read without fetching it: a
// DTD at an address that cannot be reached leaves the case as it was.
TEST(CasegenRun, ExternalDtdIsNotFetched) {
    Case c;
    with_doctype(c, "<!DOCTYPE OndraCase SYSTEM \"http://192.0.2.1/case.dtd\">");
    const auto started = std::chrono::steady_clock::now();
    const auto r = c.run();
    // The 60 s bound fails the test if casegen tries to fetch the DTD and waits on the network.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    ASSERT_EQ(r.status, 0) << r.err;
    // With the DTD left unfetched, the output equals the golden parameter file of the unchanged
    // case.
    EXPECT_EQ(testsupport::read_file(c / "CalcParameter_proj.txt"),
              testsupport::read_file(kData / "CalcParameter.golden"));
}

}  // namespace
