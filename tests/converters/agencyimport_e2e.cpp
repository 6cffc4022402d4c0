/*
 * Runs the agencyimport program end to end in a temporary directory and checks its exit status,
 * console output, error report and written file. The fixture writes a mesh file and one depth
 * grid. Each mesh line gives a region's cell size, corner and column and row counts. Each test
 * picks a region type and an input whose file name selects a mesh line. The tests cover usage
 * errors, the sign and row order of converted values, wall codes, which mesh line is used, and
 * mesh, read and write failures, each of which must leave no output file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::run;

// Expected whole for each wrong argument count and each wrongly spelled type in
// UsageForWrongArgumentsOrType.
const std::string kUsage =
    "\nSYNOPSIS\n"
    "    Usage: agencyimport <Region Type> <Mesh Setting file> <INPUT ASCII file> <OUTPUT ASCII file> \n"
    "           <Region Type>: 'depth', 'ir', 'fm', 'deform' \n"
    "\nDESCRIPTION\n"
    "    agencyimport makes ONDRA 2D ASCII file from Ardo DATA file. \n"
    "    You can get Ardo DATA file from https://data.ardo.example/catalogue . \n"
    "\nEXAMPLES\n"
    "    $./agencyimport depth ./mesh.dat ./depth_0810-01.dat ./TPG_M0810-R0001.dat \n\n";

// First detail line of every read failure below, whether the mesh or the grid failed.
const std::string kReading = "  ERROR-DETAIL:Abnormal action at Reading File Method.\n";

class Agencyimport : public testing::Test {
protected:
    // Each line holds a name, the cell size, the corner x and y, four placeholder fields, then nx
    // and ny. The cell size "1,350" is read as 1350. WALLS shows that a tab separator and a
    // trailing extra field are accepted. SHORT lacks ny and NEG has negative counts, so Failures
    // expects both to be refused.
    void SetUp() override {
        testsupport::write_file(dir / "mesh.dat",
                                "# name cell x y - - - - nx ny\n"
                                "0810-01 1,350 0.0 0.0 0 0 0 0 3 2\n"
                                "WALLS\t10 0 0 0 0 0 0 5 2 extra\n"
                                "SHORT 10 0 0 0 0 0 0 5\n"
                                "NEG 10 0 0 0 0 0 0 -3 -2\n");
        testsupport::write_file(dir / "depth_0810-01.dat", "# agency grid\n1 2 3\n4 5 6\n");
    }
    // Runs in the temporary directory, so relative mesh, input and output names resolve there;
    // tests check for out.dat afterwards.
    testsupport::RunResult convert(const std::string& type, const std::string& input,
                                   const std::string& output = "out.dat") {
        return run({AGENCYIMPORT, type, "mesh.dat", input, output}, dir.path());
    }
    testsupport::TempDir dir;
};

TEST_F(Agencyimport, UsageForWrongArgumentsOrType) {
    // Argument counts of one, four and six, then types written in capitals, so matching the type
    // is case sensitive.
    const std::vector<std::vector<std::string>> cases{
        {AGENCYIMPORT},
        {AGENCYIMPORT, "depth", "mesh.dat", "./depth_0810-01.dat"},
        {AGENCYIMPORT, "depth", "mesh.dat", "./depth_0810-01.dat", "out.dat", "x"},
        {AGENCYIMPORT, "Depth", "mesh.dat", "./depth_0810-01.dat", "out.dat"},
        {AGENCYIMPORT, "IR", "mesh.dat", "./depth_0810-01.dat", "out.dat"}};
    expect_usage(cases, dir, kUsage);
}

TEST_F(Agencyimport, DepthFixture) {
    const auto r = convert("depth", "./depth_0810-01.dat");
    ASSERT_EQ(r.status, 0) << r.err;
    // dx is the mesh's 1350, and ox and oy are half a cell, 1350 / 2 = 675. The written header
    // then gives the last column and row as 675 + 2 * 1350 = 3375 and 675 + 1 * 1350 = 2025.
    EXPECT_EQ(r.out,
              "\n>>>>>>>>>>>>>>>>>> Mesh Setting Input:mesh.dat\n"
              "nx     :3\nny     :2\ndx     :1350.000000\nox     :675.000000\noy     :675.000000\n"
              "<<<<<<<<<<<<<<<<<< Completed.\n"
              "\n>>>>>>>>>>>>>>>>>> Region Input:./depth_0810-01.dat\n<<<<<<<<<<<<<<<<<< Completed.\n"
              "\n>>>>>>>>>>>>>>>>>> Output:out.dat\n<<<<<<<<<<<<<<<<<< Completed.\n");
    // A successful run prints nothing on standard error.
    EXPECT_EQ(r.err, "");
    // Rows flipped (the agency's first row is the northern one), depths negated,
    // rows not ended by line feeds.
    EXPECT_EQ(testsupport::read_file(dir / "out.dat"),
              "  3 2\n  675.00 675.00 3375.00 2025.00\n -4.00 -5.00 -6.00 -1.00 -2.00 -3.00");
}

TEST_F(Agencyimport, PlainTypesAndMinusSigns) {
    // In "1.5-2.5" the minus sign ends the previous number. A tab also separates values, and a
    // last line without a line feed still counts: six values for the 3 by 2 mesh.
    testsupport::write_file(dir / "fm_0810-01.dat", "1.5-2.5 3\n4\t5 6");
    // Both types keep the values' signs, unlike depth, but still flip rows: the second input row 4
    // 5 6 comes out first.
    for (const char* type : {"fm", "deform"}) {
        ASSERT_EQ(convert(type, "fm_0810-01.dat").status, 0) << type;
        EXPECT_EQ(testsupport::read_file(dir / "out.dat"),
                  "  3 2\n  675.00 675.00 3375.00 2025.00\n 4.00 5.00 6.00 1.50 -2.50 3.00");
    }
}

TEST_F(Agencyimport, WallCodes) {
    // Region WALLS is 5 by 2 cells of size 10, so the header gives 10 / 2 = 5 and the far centres
    // 5 + 4 * 10 = 45 and 5 + 1 * 10 = 15. The output adds a table of three named kinds before the
    // cell values.
    testsupport::write_file(dir / "ir_WALLS.dat",
                            "0 100150 200150 300150 150\n"
                            "-150 -100150 -200150 -300150 -99999\n");
    ASSERT_EQ(convert("ir", "ir_WALLS.dat").status, 0);
    EXPECT_EQ(testsupport::read_file(dir / "out.dat"),
              "  5 2\n  5.00 5.00 45.00 15.00\n3\n0 NonConstruction\n1 Soil\n2 Concrete\n"
              " 0.000 0 0.000 0 0.000 0 -1.500 2 -1.500 2 0.000 0 -1.500 2 -1.500 2 0.000 0 0.000 0"
              " 0.000 0 0.000 0 0.000 0 1.500 2 1.500 2 0.000 0 1.500 2 1.500 2 0.000 0 0.000 0");

    // Codes of 400000 and beyond, in either sign, are refused. The run prints ERROR IR TYPE and
    // fails at the write step, not at reading.
    for (const char* bad : {"400000", "-400150"}) {
        // Removed first, so the existence check below proves that this run, not the earlier
        // successful one, wrote nothing.
        fs::remove(dir / "out.dat");
        testsupport::write_file(dir / "ir_WALLS.dat", std::string("0 0 0 0 0\n0 0 ") + bad + " 0 0\n");
        const auto r = convert("ir", "ir_WALLS.dat");
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_NE(r.out.find("ERROR IR TYPE\n"), std::string::npos);
        EXPECT_TRUE(ends_with(r.err, code_block(" ERROR : Write 2d ASCII method ERROR "))) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.dat")) << bad;
    }
}

TEST_F(Agencyimport, EarlierMeshLineWins) {
    testsupport::write_file(dir / "mesh.dat", "0810 100 0 0 0 0 0 0 1 1\n0810-01 1,350 0.0 0.0 0 0 0 0 3 2\n");
    testsupport::write_file(dir / "depth_0810-01.dat", "7\n");
    // The first mesh line's name 0810 also appears in depth_0810-01.dat and comes first, so its 1
    // by 1 mesh of cell 100 is used. The header repeats half a cell, 50, four times, and the
    // single value is negated to -7.
    ASSERT_EQ(convert("depth", "depth_0810-01.dat").status, 0);
    EXPECT_EQ(testsupport::read_file(dir / "out.dat"), "  1 1\n  50.00 50.00 50.00 50.00\n -7.00");
}

TEST_F(Agencyimport, Failures) {
    // WALLS needs 5 * 2 = 10 values but this file holds 9, so the report gives all three counts.
    testsupport::write_file(dir / "depth_WALLS.dat", "1 2 3 4 5\n6 7 8 9\n");
    // SHORT and NEG fail on their mesh lines, so both of these end with the mesh format error.
    testsupport::write_file(dir / "depth_SHORT.dat", "1\n");
    testsupport::write_file(dir / "depth_NEG.dat", "1 2 3 4 5 6\n");
    const std::string mesh_error = code_block(" ERROR : Read Mesh Setting method ERROR ");
    const std::string read_error = code_block(" ERROR : Read 2d ASCII method ERROR ");
    const std::string mesh_format =
        kFrame + kReading + "  ERROR-DETAIL:You should check the Format of Mesh Setting File.\n" + kFrame + mesh_error;
    // depth_NONE.dat is never written: no mesh name matches it, and the report names the missing
    // match rather than the missing file. missing_WALLS.dat matches WALLS but does not exist, so
    // opening it fails.
    struct Case {
        std::string input;
        std::string err;
    } cases[] = {
        {"depth_SHORT.dat", mesh_format},
        {"depth_NEG.dat", mesh_format},
        {"depth_NONE.dat",
         kFrame + kReading + "  ERROR-DETAIL:Region Name matched Input File does not exist.\n" + kFrame + mesh_error},
        {"missing_WALLS.dat", kFrame + kReading + "  ERROR-DETAIL:Can not open file.\n" +
                                  "  ERROR-DETAIL:Particular attention should be given to missing_WALLS.dat\n" +
                                  "  ERROR-DETAIL:Cause > No such file or directory\n" + kFrame + read_error},
        {"depth_WALLS.dat", kFrame + kReading + "  ERROR-DETAIL:You should check the Format of File.\n" +
                                "  ERROR-DETAIL:2d ASCII File > depth_WALLS.dat\n" +
                                "  ERROR-DETAIL:ALL DATA NUM  > 9\n" + "  ERROR-DETAIL:          NX  > 5\n" +
                                "  ERROR-DETAIL:          NY  > 2\n" + kFrame + read_error},
    };
    // Every failure exits with status 1 and leaves no out.dat.
    for (const Case& c : cases) {
        const auto r = convert("depth", c.input);
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_EQ(r.err, c.err) << c.input;
        EXPECT_FALSE(fs::exists(dir / "out.dat")) << c.input;
    }

    // A missing mesh file is named by its role, not its path, unlike a missing input.
    auto r = run({AGENCYIMPORT, "depth", "nomesh.dat", "depth_0810-01.dat", "out.dat"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kFrame + kReading + "  ERROR-DETAIL:Can not open file.\n" +
                         "  ERROR-DETAIL:Particular attention should be given to \"Mesh Setting File\".\n" +
                         "  ERROR-DETAIL:Cause > No such file or directory\n" + kFrame + mesh_error);

    // Both reads succeed, but the output's directory does not exist, so opening the output fails.
    r = convert("depth", "depth_0810-01.dat", "nodir/out.dat");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kFrame + "  ERROR-DETAIL:Abnormal action at Writing File Method.\n" +
                         "  ERROR-DETAIL:Can not open file.\n" +
                         "  ERROR-DETAIL:Particular attention should be given to nodir/out.dat\n" +
                         "  ERROR-DETAIL:Cause > cannot create a file in nodir: No such file or directory\n" + kFrame +
                         code_block(" ERROR : Write 2d ASCII method ERROR "));
}

}  // namespace

namespace {

// A mesh whose cell size is not a positive finite number, whose counts or
// extent do not fit the types they are kept in, and values that are not
// finite numbers, are read failures of their file: status 1, the value named
// by its line (and column), no output.
TEST(AgencyimportValues, NonFiniteOrZeroSizesAndValuesAreRefused) {
    // Mesh problems end with the mesh method's code, data problems with the 2d ASCII method's.
    const std::string mesh_code = code_block(" ERROR : Read Mesh Setting method ERROR ");
    const std::string read_code = code_block(" ERROR : Read 2d ASCII method ERROR ");
    const std::string mesh_head =
        kFrame + kReading + "  ERROR-DETAIL:You should check the Format of Mesh Setting File.\n";
    // G.dat is chosen by the mesh line named G.
    const std::string data_head = kFrame + kReading +
                                  "  ERROR-DETAIL:You should check the Format of File.\n"
                                  "  ERROR-DETAIL:2d ASCII File > G.dat\n";
    // Columns count fields from 1: column 2 is the cell size, 3 the corner x, and 9 and 10 the
    // counts. 3.4029e38 is just above the largest float, about 3.40282e38. 1e39 fits a double but
    // not a float, so it is reported as not finite.
    struct Case {
        const char* what;
        std::string mesh;  // the mesh line of G
        std::string data;
        std::string err;
    } cases[] = {
        {"NaN cell size", "G nan 0 0 a b c d 2 1", "1 2\n",
         mesh_head + "  ERROR-DETAIL:mesh.txt, line 2, column 2: not a finite number > nan\n" + kFrame + mesh_code},
        {"zero cell size", "G 0 0 0 a b c d 2 1", "1 2\n",
         mesh_head + "  ERROR-DETAIL:mesh.txt, line 2, column 2: the cell size must be positive > 0\n" + kFrame +
             mesh_code},
        {"negative cell size", "G -10 0 0 a b c d 2 1", "1 2\n",
         mesh_head + "  ERROR-DETAIL:mesh.txt, line 2, column 2: the cell size must be positive > -10\n" + kFrame +
             mesh_code},
        {"infinite corner", "G 10 inf 0 a b c d 2 1", "1 2\n",
         mesh_head + "  ERROR-DETAIL:mesh.txt, line 2, column 3: not a finite number > inf\n" + kFrame + mesh_code},
        // Values that fit their own type but not the mesh's: counts beyond
        // 32 bits (once cut to 10 and 2), an extent beyond single precision.
        {"column count beyond 32 bits", "G 10 0 0 a b c d 4294967306 1", "1 2\n",
         mesh_head + "  ERROR-DETAIL:mesh.txt, line 2, column 9: does not fit a 32-bit integer > 4294967306\n" +
             kFrame + mesh_code},
        {"row count beyond 32 bits", "G 10 0 0 a b c d 2 4294967298", "1 2\n3 4\n",
         mesh_head + "  ERROR-DETAIL:mesh.txt, line 2, column 10: does not fit a 32-bit integer > 4294967298\n" +
             kFrame + mesh_code},
        {"cell size of 1e38 over 10 columns", "G 1e38 0 0 a b c d 10 1", "1 2 3 4 5 6 7 8 9 10\n",
         mesh_head +
             "  ERROR-DETAIL:mesh.txt, line 2: the mesh's extent along x, from 0 to 1e+39, does not fit single "
             "precision\n" +
             kFrame + mesh_code},
        {"corner past the largest single-precision number", "G 10 0 3.4029e38 a b c d 1 1", "1\n",
         mesh_head +
             "  ERROR-DETAIL:mesh.txt, line 2: the mesh's extent along y, from 3.4029e+38 to 3.4029e+38, does not "
             "fit single precision\n" +
             kFrame + mesh_code},
        {"NaN value", "G 10 0 0 a b c d 2 1", "1 nan\n",
         data_head + "  ERROR-DETAIL:G.dat, line 1, column 2: not a finite number > nan\n" + kFrame + read_code},
        {"infinite value", "G 10 0 0 a b c d 2 1", "# x\ninf 2\n",
         data_head + "  ERROR-DETAIL:G.dat, line 2, column 1: not a finite number > inf\n" + kFrame + read_code},
        {"value beyond single precision", "G 10 0 0 a b c d 2 1", "1 1e39\n",
         data_head + "  ERROR-DETAIL:G.dat, line 1, column 2: not a finite number > 1e39\n" + kFrame + read_code},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory per case, so no case sees another's files or output.
        testsupport::TempDir dir;
        testsupport::write_file(dir / "mesh.txt", "# name cell x y - - - - nx ny\n" + c.mesh + "\n");
        testsupport::write_file(dir / "G.dat", c.data);
        const auto r = run({AGENCYIMPORT, "depth", "mesh.txt", "G.dat", "out.dat"}, dir.path());
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(dir / "out.dat"));
    }
}

}  // namespace
