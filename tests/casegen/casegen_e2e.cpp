// casegen runs on small cases: the two-region case against its golden
// parameter files, the solver reading what casegen wrote, GDAL reading the
// grids back, and the error codes of broken cases.
#include <cstring>

#include "code_report.h"
#include "e2e_case.h"

namespace {

using namespace e2e;

TEST(CasegenRun, TwoRegionCase) {
    Case c;
    const auto r = c.run();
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

    EXPECT_EQ(testsupport::read_file(c / "IWHConf_proj.txt"), testsupport::read_file(kData / "IWHConf.golden"));
    EXPECT_EQ(testsupport::read_file(c / "CalcParameter_proj.txt"),
              testsupport::read_file(kData / "CalcParameter.golden"));
    EXPECT_TRUE(fs::is_directory(c / "proj/OUTPUT"));
    EXPECT_EQ(testsupport::read_file(c / "proj/case/IWH_inner.txt"),
              "0.000000        0.000000        proj/case/IWH_inner_0000s.bin\n");

    // The grids read back through GDAL hold the input values, rows from the south.
    EXPECT_EQ(gdal_values(c / "proj/case/TPG_outer.bin", 8, 6), ascii_values(c / "topo_outer.asc"));
    EXPECT_EQ(gdal_values(c / "proj/case/TPG_inner.bin", 9, 6), ascii_values(c / "topo_inner.asc"));
    EXPECT_EQ(gdal_values(c / "proj/case/RCF_inner.bin", 9, 6), std::vector<float>(54, 0.03f));
    EXPECT_EQ(gdal_values(c / "proj/case/RCF_outer.bin", 8, 6), std::vector<float>(48, 0.025f));

    // The solver reads the case: 60 s at 0.5 s, the parent stepping 1.5 s.
    zero_windows(c, "outer", 1000.0, 2000.0, 8, 6, 90.0f);
    zero_windows(c, "inner", 1150.0, 2150.0, 9, 6, 30.0f);
    const auto sim = testsupport::run({SURGESIM, "CalcParameter_proj.txt"}, c.dir.path());
    ASSERT_EQ(sim.status, 0) << sim.out;
    EXPECT_EQ(sim.out.find("Error Code"), std::string::npos) << sim.out;
    const std::string steps = " Total Step= 120\n Time Increment= 1.5\n Time Increment= 0.5\n";
    EXPECT_NE(sim.out.find(steps), std::string::npos) << sim.out;
}

// A binary topography is named as it is, and its header's cell size (90 m,
// not the element's 100 m) frames the grids built on it.
TEST(CasegenRun, BinaryTopographyFramesTheBuiltGrids) {
    Case c;
    testsupport::write_grid(c / "topo_outer.bin", 1000.0, 2000.0, 8, 6, 90.0f, ascii_values(c / "topo_outer.asc"));
    c.edit("case.xml", "topo_outer.asc", "topo_outer.bin");
    c.edit("case.xml", "<GridSize>90</GridSize>", "<GridSize>100</GridSize>");
    const auto r = c.run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(c / "proj/case/TPG_outer.bin"));
    const std::string param = testsupport::read_file(c / "CalcParameter_proj.txt");
    EXPECT_NE(param.find("# Topography File Name\ntopo_outer.bin\n"), std::string::npos);
    const std::string rcf = testsupport::read_file(c / "proj/case/RCF_outer.bin");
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
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_P(CasegenError, EndsWithTheCodeLine) {
    const Broken& b = GetParam();
    Case c;
    b.make(c);
    expect_code_report(c.run(), b.codeLine, b.detail);
}

void add_windows(const Case& c, const std::string& lines) {
    c.edit("case.xml", "</TsunamiCalcSetting>",
           "</TsunamiCalcSetting><DynamicDeformationParameter><FileName>dyn.txt</FileName>"
           "</DynamicDeformationParameter>");
    testsupport::write_file(c / "dyn.txt", lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CasegenError,
    testing::Values(
        Broken{"no ProjectName", [](const Case& c) { c.edit("case.xml", "<ProjectName>proj</ProjectName>", ""); },
               "ERROR:XML Parse", "  ERROR-DETAIL:Please set <ProjectName>."},
        Broken{"no DestDir", [](const Case& c) { c.edit("case.xml", "<DestDir>case</DestDir>", ""); },
               "ERROR:XML Parse", ""},
        Broken{"a name over two lines",
               [](const Case& c) { c.edit("case.xml", "<RegionName>inner", "<RegionName>\ninner"); }, "ERROR:XML Parse",
               "  ERROR-DETAIL:A line break or tab stands in the text of <CalcParameter>/<Region>/<RegionName>."},
        Broken{"missing topography", [](const Case& c) { fs::remove(c / "topo_inner.asc"); }, "ERROR:Read Topography",
               "  ERROR-DETAIL:Region File > topo_inner.asc"},
        Broken{"topography grid that cannot be written",
               [](const Case& c) {
                   fs::create_directories(c / "proj/case");
                   fs::create_symlink("/dev/full", c / "proj/case/TPG_outer.bin");
               },
               "ERROR:Read Topography", "  ERROR-DETAIL:Can not write file."},
        Broken{"overhanging child",
               [](const Case& c) { c.edit("topo_inner.asc", "1150.00 2150.00", "1450.00 2150.00"); },
               "ERROR:Comprisable:NG", "  ERROR-DETAIL:     Max.X:1705"},
        Broken{"child whose base comes after it",
               [](const Case& c) {
                   c.edit("case.xml", "<BaseRegionNo>1</BaseRegionNo>", "<BaseRegionNo>2</BaseRegionNo>");
               },
               "ERROR:Comprisable:NG", "  ERROR-DETAIL:Base Region No.:2 of Region No.:2"},
        Broken{"roughness on another frame",
               [](const Case& c) {
                   c.edit("case.xml", "<UniformValue>0.03</UniformValue>", "<FileName>rough.asc</FileName>");
                   testsupport::write_file(c / "rough.asc", "9 6\n1150.00 2180.00\n" + repeat("0.03 ", 53) + "0.03\n");
               },
               "ERROR:Read Roughness Coefficient", ""},
        Broken{"bad window line", [](const Case& c) { add_windows(c, "1 0 0\n2 30\n"); },
               "ERROR:Read Dyanmic Deformation Parameter File",
               "  ERROR-DETAIL:You should check the Format of Dynamic Parameter File."},
        Broken{"window time wider than the list's column", [](const Case& c) { add_windows(c, "1 0 0\n2 1e9 0\n"); },
               "ERROR:Write Wave-Breaker Map File", "  ERROR-DETAIL:Abnormal action at Set Dynamic Method."},
        Broken{"CFL limit above 1",
               [](const Case& c) { c.edit("case.xml", "<TimeNestingCFLLimit>0.8", "<TimeNestingCFLLimit>1.5"); },
               "ERROR:Calculate CFL", "  ERROR-DETAIL:Can not calculate CFL."},
        Broken{"threshold name longer than the solver reads",
               [](const Case& c) {
                   c.edit("case.xml", "</Dump2d>",
                          "</Dump2d><Land><InundationArrivalTime><Output>1</Output><ThresholdFileName>" +
                              std::string(300, 't') + "</ThresholdFileName></InundationArrivalTime></Land>");
               },
               "ERROR:Write Calculate Prameter TEXT File",
               "  ERROR-DETAIL:Land Inundation Threshold File > " + std::string(300, 't')},
        Broken{"CalcParameter file that cannot be opened",
               [](const Case& c) { fs::create_directory(c / "CalcParameter_proj.txt"); },
               "ERROR:Write Calculate Prameter TEXT File", ""},
        Broken{"CalcParameter file that cannot be written",
               [](const Case& c) { fs::create_symlink("/dev/full", c / "CalcParameter_proj.txt"); },
               "ERROR:Write Calculate Prameter TEXT File",
               "  ERROR-DETAIL:Can not write file > CalcParameter_proj.txt"}),
    [](const testing::TestParamInfo<Broken>& i) { return "case" + std::to_string(i.index); });

}  // namespace
