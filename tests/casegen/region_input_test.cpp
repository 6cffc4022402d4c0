// Reading region grids: binary and text forms, their header and count
// checks, and the Construction Line Data File.
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Region.h"
#include "capture.h"

namespace {

using casegen::Region;

// Builds a region of the given kind from an element whose four file names all point at one path,
// so whichever kind is chosen reads that file. gridSize is the element's cell size: text grids
// keep it (see the text-grid test), while binary grids replace it with the header's.
Region grid_of(casegen::RType kind, const std::string& path, double gridSize = 10.0) {
    casegen::XML_REGION e;
    e.RegionNo = 1;
    e.RegionName = "r";
    e.GridSize = gridSize;
    e.Topography.FileName = path;
    e.RoughnessCoefficient.FileName = path;
    e.ConstructionLineData.FileName = path;
    e.LandMap.FileName = path;
    return Region(kind, e);
}

// Pairs ReadFile's result with the lines it printed, so a test can check both.
struct Read {
    bool ok;
    Printed printed;
};

Read read(Region& r) {
    bool ok = false;
    Printed p = capture([&] { ok = r.ReadFile(); });
    return {ok, p};
}

TEST(RegionRead, TextGridFillsColumnsFromTheSouth) {
    testsupport::TempDir dir;
    // Lines starting with '#' are skipped, even between rows. The first line gives nx and ny, and
    // the first two numbers of the second line become the origin. Values then follow row by row
    // from the south, with x varying fastest.
    testsupport::write_file(dir / "t.txt", "# comment\n3 2\n100.0 200.0 120.0 210.0\n1 2 3\n# inside\n4 5 6\n");
    Region r = grid_of(casegen::TPG, (dir / "t.txt").string());
    const Read got = read(r);
    ASSERT_TRUE(got.ok) << got.printed.err;
    EXPECT_TRUE(r.files.convertFlag);
    EXPECT_EQ(r.grid.GridSize, 10.0);  // the element's, not the file's
    EXPECT_EQ(r.grid.org_x, 100.0);
    EXPECT_EQ(r.grid.org_y, 200.0);
    // values is indexed [column][row]: "1 2 3" fills row 0 as values[0][0], values[1][0] and
    // values[2][0], and "4 5 6" fills row 1.
    EXPECT_EQ(r.grid.values[0][0], 1.0);
    EXPECT_EQ(r.grid.values[2][0], 3.0);
    EXPECT_EQ(r.grid.values[0][1], 4.0);
    EXPECT_EQ(r.grid.values[2][1], 6.0);
    EXPECT_EQ(r.grid.valMax, 6.0);
    EXPECT_EQ(r.grid.valMin, 1.0);
    // dataNum is nx x ny = 3 x 2 = 6, and valMax and valMin are taken over all six values.
    EXPECT_NE(got.printed.out.find("nx     :3\nny     :2\norg_x  :100.000000\norg_y  :200.000000\ndataNum:6\n"
                                   "valMax :6.000000\nvalMin :1.000000\n<<<<<<<<<<<<<<<<<< Completed.\n"),
              std::string::npos);
}

TEST(RegionRead, MinusStartsANumber) {
    testsupport::TempDir dir;
    // A minus sign ends the number before it, so "1.0-2.0" yields 1.0 and -2.0. "1.0e-2" likewise
    // gives 1.0 and -2.0, not 0.01.
    testsupport::write_file(dir / "t.asc", "2 2\n0 0\n1.0-2.0 1.0e-2\n");
    Region r = grid_of(casegen::TPG, (dir / "t.asc").string());
    ASSERT_TRUE(read(r).ok);
    EXPECT_EQ(r.grid.values[0][0], 1.0);
    EXPECT_EQ(r.grid.values[1][0], -2.0);
    EXPECT_EQ(r.grid.values[0][1], 1.0);  // "1.0e" reads 1.0
    EXPECT_EQ(r.grid.values[1][1], -2.0);
}

TEST(RegionRead, BinaryGridTakesTheHeaderCellSize) {
    testsupport::TempDir dir;
    // Origin (5, 6), 2 columns, 3 rows, cells of 12.5. Value k lands at values[k % 2][k / 2], so
    // the sixth value, -7.5, is values[1][2].
    testsupport::write_grid(dir / "topo.bin", 5.0, 6.0, 2, 3, 12.5f, {1, 2, 3, 4, 5, -7.5f});
    Region r = grid_of(casegen::TPG, (dir / "topo.bin").string());
    ASSERT_TRUE(read(r).ok);
    EXPECT_FALSE(r.files.convertFlag);
    EXPECT_EQ(r.grid.GridSize, 12.5);
    EXPECT_EQ(r.grid.nx, 2);
    EXPECT_EQ(r.grid.ny, 3);
    EXPECT_EQ(r.grid.values[1][0], 2.0);
    EXPECT_EQ(r.grid.values[1][2], -7.5);
    EXPECT_EQ(r.grid.valMin, -7.5);
}

// Which form a name selects: ".bin" anywhere after the first character.
TEST(RegionRead, FormFollowsTheName) {
    testsupport::TempDir dir;
    const auto here = std::filesystem::current_path();
    // Moves into the scratch directory so the bare names below resolve there. The old directory is
    // restored at the end.
    std::filesystem::current_path(dir.path());
    // ".bin" must appear after the first character and is case-sensitive. "x.bin2" still counts
    // because only the substring is tested.
    const std::vector<std::pair<std::string, bool>> names{{"topo.bin", true}, {"a.bin.txt", true}, {"x.bin2", true},
                                                          {".bin", false},    {"topo.BIN", false}, {"topo.txt", false}};
    for (const auto& [name, binary] : names) {
        testsupport::write_grid(name, 0.0, 0.0, 1, 1, 1.0f, {3.0f});
        Region r = grid_of(casegen::TPG, name);
        const Read got = read(r);
        EXPECT_EQ(got.printed.out.find(">>>> Read Binary File") != std::string::npos, binary) << name;
        EXPECT_EQ(got.ok, binary) << name;  // a binary file read as text has no two-token first line
    }
    std::filesystem::current_path(here);
}

// One refused file: a label for failure messages, the file to write, its bytes and the expected
// detail lines.
struct BadCase {
    const char* what;
    std::string file;                 // name in the scratch directory
    std::string content;              // raw bytes
    std::vector<std::string> detail;  // lines after the method line
};

// The 28-byte binary header: origin x and y as 8-byte doubles, nx and ny as 4-byte ints, then the
// cell size as a 4-byte float. All are copied in the host's byte order.
std::string header(double x0, double y0, int32_t nx, int32_t ny, float cell) {
    std::string h(28, '\0');
    std::memcpy(&h[0], &x0, 8);
    std::memcpy(&h[8], &y0, 8);
    std::memcpy(&h[16], &nx, 4);
    std::memcpy(&h[20], &ny, 4);
    std::memcpy(&h[24], &cell, 4);
    return h;
}

TEST(RegionRead, RefusedFiles) {
    testsupport::TempDir dir;
    const std::string fmt = "  ERROR-DETAIL:You should check the Format of Region File.";
    auto path = [&](const std::string& f) { return (dir / f).string(); };
    // Count mismatches print "Region File  >" with two spaces, while other format errors use one.
    // The expected lines keep each exactly.
    const std::vector<BadCase> cases{
        {"blank before the line end of line 1",
         "a.asc",
         "3 2 \n0 0\n1 2 3 4 5 6\n",
         {fmt, "  ERROR-DETAIL:Region File > " + path("a.asc")}},
        {"one token on line 2", "b.asc", "1 1\n0\n1\n", {fmt, "  ERROR-DETAIL:Region File > " + path("b.asc")}},
        {"negative sizes",
         "c.asc",
         "-2 -3\n0 0\n1 2 3 4 5 6\n",
         {fmt, "  ERROR-DETAIL:Region File > " + path("c.asc"), "  ERROR-DETAIL:          NX > -2",
          "  ERROR-DETAIL:          NY > -3"}},
        {"an empty line adds a value",
         "d.asc",
         "3 2\n0 0\n1 2 3\n\n4 5 6\n",
         {fmt, "  ERROR-DETAIL:Region File  > " + path("d.asc"), "  ERROR-DETAIL:ALL DATA NUM > 7",
          "  ERROR-DETAIL:          NX > 3", "  ERROR-DETAIL:          NY > 2"}},
        {"binary shorter than its header says",
         "e.bin",
         header(0, 0, 2, 2, 1.0f) + std::string(12, '\0'),
         {fmt, "  ERROR-DETAIL:Region File  > " + path("e.bin"), "  ERROR-DETAIL:ALL DATA NUM > 3",
          "  ERROR-DETAIL:          NX > 2", "  ERROR-DETAIL:          NY > 2"}},
        {"binary longer than its header says",
         "f.bin",
         header(0, 0, 1, 1, 1.0f) + std::string(8, '\0'),
         {fmt, "  ERROR-DETAIL:Region File  > " + path("f.bin"), "  ERROR-DETAIL:ALL DATA NUM > 2",
          "  ERROR-DETAIL:          NX > 1", "  ERROR-DETAIL:          NY > 1"}},
        {"binary of zero columns",
         "g.bin",
         header(0, 0, 0, 5, 1.0f),
         {fmt, "  ERROR-DETAIL:Region File > " + path("g.bin"), "  ERROR-DETAIL:          NX > 0",
          "  ERROR-DETAIL:          NY > 5"}},
        {"binary whose cell count overflows 32 bits",
         "h.bin",
         header(0, 0, 65536, 65536, 1.0f) + std::string(4, '\0'),
         {fmt, "  ERROR-DETAIL:Region File  > " + path("h.bin"), "  ERROR-DETAIL:ALL DATA NUM > 1",
          "  ERROR-DETAIL:          NX > 65536", "  ERROR-DETAIL:          NY > 65536"}},
        // Grids hold single-precision values: 3.5e38 would be written as
        // infinity, and so would the width of two cells of 2e38.
        {"text value beyond single precision",
         "i.asc",
         "3 2\n0 0\n1 3.5e38 3 -1e39 5 6\n",
         {"  ERROR-DETAIL:A value is not a finite number in single precision > 3.5e38",
          "  ERROR-DETAIL:Region File > " + path("i.asc")}},
        {"text value beyond single precision before one that is no number",
         "j.asc",
         "3 2\n0 0\n1e308 nan 3 4 5 6\n",
         {"  ERROR-DETAIL:A value is not a finite number in single precision > 1e308",
          "  ERROR-DETAIL:Region File > " + path("j.asc")}},
        {"binary wider than single precision",
         "k.bin",
         header(0, 0, 2, 1, 2e38f) + std::string(8, '\0'),
         {fmt, "  ERROR-DETAIL:Region File > " + path("k.bin"),
          "  ERROR-DETAIL:Cause > the header's extent along x, from -1e+38 to 3e+38, does not fit single precision"}},
    };
    for (const BadCase& c : cases) {
        // The temporary stream is closed at the end of this statement, before the file is read.
        std::ofstream(dir / c.file, std::ios::binary) << c.content;
        Region r = grid_of(casegen::TPG, path(c.file));
        const Read got = read(r);
        EXPECT_FALSE(got.ok) << c.what;
        std::string want =
            kFrame + "\nERROR:REGION OBJECT METHOD\n  ERROR-DETAIL:Abnormal action at Reading File Method.\n";
        for (const auto& l : c.detail) want += l + "\n";
        EXPECT_EQ(got.printed.err, want + kFrame + "\n") << c.what;
    }
    // For a file that cannot be opened, the Cause line carries the system's error text.
    Region missing = grid_of(casegen::TPG, path("none.asc"));
    EXPECT_EQ(read(missing).printed.err,
              block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Reading File Method.",
                     "  ERROR-DETAIL:Can not open file.",
                     "  ERROR-DETAIL:Particular attention should be given to \"Region File\".",
                     "  ERROR-DETAIL:Region File > " + path("none.asc"),
                     "  ERROR-DETAIL:Cause > No such file or directory"}));
}

// The largest value that rounds to a finite float is taken; half a unit of
// the last place more is not, in every text grid and in a text grid's frame.
TEST(RegionRead, ValuesUpToTheLargestSingle) {
    testsupport::TempDir dir;
    const std::string detail = "  ERROR-DETAIL:A value is not a finite number in single precision > ";
    // 3.4028235e38 rounds to FLT_MAX. The hex value lies just under halfway between FLT_MAX and
    // 2^128, so it still rounds to -FLT_MAX.
    testsupport::write_file(dir / "t.asc", "2 1\n0 0\n3.4028235e38 -0x1.fffffefffffffp+127\n");
    Region r = grid_of(casegen::TPG, (dir / "t.asc").string());
    const Read got = read(r);
    ASSERT_TRUE(got.ok) << got.printed.err;
    EXPECT_EQ(static_cast<float>(r.grid.values[0][0]), FLT_MAX);
    EXPECT_EQ(static_cast<float>(r.grid.values[1][0]), -FLT_MAX);

    // 0x1.ffffffp+127 lies exactly halfway, and round-to-even takes it to 2^128, which is
    // infinity. It is therefore refused, here for a roughness grid.
    testsupport::write_file(dir / "u.asc", "2 1\n0 0\n0 -0x1.ffffffp+127\n");
    Region u = grid_of(casegen::RCF, (dir / "u.asc").string());
    EXPECT_EQ(read(u).printed.err,
              block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Reading File Method.",
                     detail + "-0x1.ffffffp+127", "  ERROR-DETAIL:Region File > " + (dir / "u.asc").string()}));

    // A construction-line text file: a size line, four frame numbers, a count of 3 and three id
    // lines, then one height and id for each face. The 1e39 height is refused like any grid value.
    testsupport::write_file(dir / "c.txt", "1 1\n0 0 0 0\n3\n0 NonConstruction\n1 2\n2 3\n2.5 1 1e39 2\n");
    Region c = grid_of(casegen::CLD, (dir / "c.txt").string());
    EXPECT_EQ(read(c).printed.err,
              block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Reading File Method.",
                     detail + "1e39", "  ERROR-DETAIL:Region File > " + (dir / "c.txt").string()}));

    // From half a cell west of the first centre, ten cells of 3.4e37 reach
    // 3.23e38: in range; eleven reach 3.57e38.
    for (const auto& [columns, ok] : {std::pair{10, true}, std::pair{11, false}}) {
        std::string text = std::to_string(columns) + " 1\n0 0\n";
        for (int k = 0; k < columns; ++k) text += k ? " 1" : "1";
        testsupport::write_file(dir / "w.asc", text + "\n");
        // The cell size comes from the element, since a text grid keeps it. The extent check then
        // depends on the column count alone.
        Region w = grid_of(casegen::TPG, (dir / "w.asc").string(), 3.4e37);
        const Read wide = read(w);
        EXPECT_EQ(wide.ok, ok) << columns << wide.printed.err;
        if (ok) continue;
        EXPECT_EQ(wide.printed.err,
                  block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Reading File Method.",
                         "  ERROR-DETAIL:You should check the Format of Region File.",
                         "  ERROR-DETAIL:Region File > " + (dir / "w.asc").string(),
                         "  ERROR-DETAIL:Cause > the header's extent along x, from -1.7e+37 to 3.57e+38, does not "
                         "fit single precision"}));
    }
}

TEST(RegionRead, ConstructionLineText) {
    testsupport::TempDir dir;
    struct Case {
        std::string values;
        bool ok;
    };
    // A 1 x 1 grid: north height and id, east height and id.
    for (const Case& c : {Case{"2.5 1 0.0 0\n", true}, Case{"2.5 1\n0.0 0\n", true}, Case{"2.5\n1 0.0 0\n", false}}) {
        testsupport::write_file(dir / "c.txt", "1 1\n0 0 0 0\n3\n0 NonConstruction\n1 2\n2 3\n" + c.values);
        Region r = grid_of(casegen::CLD, (dir / "c.txt").string());
        const Read got = read(r);
        ASSERT_EQ(got.ok, c.ok) << c.values << got.printed.err;
        if (!c.ok) continue;
        // faceValues and faceInts are indexed [column][row][face], with face 0 north and face 1
        // east. valMax is the largest height.
        EXPECT_EQ(r.grid.faceValues[0][0][0], 2.5);
        EXPECT_EQ(r.grid.faceInts[0][0][0], 1);
        EXPECT_EQ(r.grid.faceValues[0][0][1], 0.0);
        EXPECT_EQ(r.grid.faceInts[0][0][1], 0);
        EXPECT_EQ(r.grid.valMax, 2.5);
    }
}

TEST(RegionRead, ConstructionLineBinary) {
    testsupport::TempDir dir;
    // 2 x 1 cells, one construction name, then (height, id) per face.
    std::string bytes = header(10.0, 20.0, 2, 1, 5.0f);
    auto put_i = [&](int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto put_f = [&](float v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    // One construction, id 7, whose name fills a zero-padded 64-byte field.
    put_i(1);
    put_i(7);
    std::string name(64, '\0');
    name.replace(0, 4, "Wall");
    bytes += name;
    // Cell 0 has north (1.5, 7) and east (0, 0); cell 1 has north (0, 0) and east (3.25, 2).
    put_f(1.5f), put_i(7), put_f(0.0f), put_i(0), put_f(0.0f), put_i(0), put_f(3.25f), put_i(2);
    std::ofstream(dir / "c.bin", std::ios::binary) << bytes;
    Region r = grid_of(casegen::CLD, (dir / "c.bin").string());
    const Read got = read(r);
    ASSERT_TRUE(got.ok) << got.printed.err;
    EXPECT_NE(got.printed.out.find(" ID  :7\n Name:Wall\n"), std::string::npos);
    EXPECT_EQ(r.grid.GridSize, 5.0);
    EXPECT_EQ(r.grid.faceValues[0][0][0], 1.5);
    EXPECT_EQ(r.grid.faceInts[0][0][0], 7);
    EXPECT_EQ(r.grid.faceValues[1][0][1], 3.25);
    EXPECT_EQ(r.grid.faceInts[1][0][1], 2);
    EXPECT_EQ(r.grid.valMax, 3.25);

    // Dropping the last 4 bytes, the final id, leaves the body short of its header and the read
    // fails.
    std::ofstream(dir / "short.bin", std::ios::binary) << bytes.substr(0, bytes.size() - 4);
    Region s = grid_of(casegen::CLD, (dir / "short.bin").string());
    EXPECT_FALSE(read(s).ok);

    // Two cells of 2e38 reach beyond single precision.
    std::ofstream(dir / "wide.bin", std::ios::binary) << header(10.0, 20.0, 2, 1, 2e38f) + bytes.substr(28);
    Region w = grid_of(casegen::CLD, (dir / "wide.bin").string());
    EXPECT_EQ(read(w).printed.err,
              block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Reading File Method.",
                     "  ERROR-DETAIL:You should check the Format of Region File.",
                     "  ERROR-DETAIL:Region File > " + (dir / "wide.bin").string(),
                     "  ERROR-DETAIL:Cause > the header's extent along x, from -1e+38 to 3e+38, does not fit single "
                     "precision"}));
}

}  // namespace
