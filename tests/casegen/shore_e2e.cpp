// casegen with construction lines, a land map file and GeoTIFF previews:
// the wave-breaker grids, the derived and the read land maps, the previews
// as gdalinfo and GDAL see them, the solver running the case with its walls,
// and the error codes of these steps.
#include "e2e_case.h"

namespace {

using namespace e2e;

// The inner region: sea of -10 m on its southern row and -4 m elsewhere in
// columns 0-5, low land of 0.5 m in column 6, land of 2 m in columns 7-8.
std::string inner_topography() {
    std::string t = "9 6\n1150.00 2150.00 1390.00 2300.00\n";
    for (int j = 0; j < 6; ++j)
        t += std::string(j == 0 ? "-10 -10 -10 -10 -10 -10" : "-4 -4 -4 -4 -4 -4") + " 0.5 2 2\n";
    return t;
}

// Construction lines of the inner region: a wall (id 1, crest 3 m) on the
// east faces of column 5, sunk as a pier (id 3) on row 3; a wall of crest 4 m
// on the north face of cell (7, 2).
std::string inner_walls() {
    std::string t = "9 6\n1150.00 2150.00 1390.00 2300.00\n3\n0 NonConstruction\n1 Wall\n3 Pier\n";
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 9; ++i) {
            if (i == 5)
                t += j == 3 ? "0 0 3.0 3\n" : "0 0 3.0 1\n";
            else if (i == 7 && j == 2)
                t += "4.0 1 0 0\n";
            else
                t += "0 0 0 0\n";
        }
    return t;
}

// The outer region's land map, rows from the south; one cell of 2 tells it
// from a derived one.
const std::string kOuterLand =
    "8 6\n1000.00 2000.00 1630.00 2450.00\n"
    "2 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n"
    "0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 1\n0 0 0 0 0 0 1 1\n";

void add_shore(const Case& c) {
    c.edit("case.xml", "<TideWaterLevel>0</TideWaterLevel>", "<TideWaterLevel>150.9</TideWaterLevel>");
    c.edit("case.xml", "</TsunamiCalcSetting>",
           "</TsunamiCalcSetting><ConstructionLineParameter><FileName>cl.txt</FileName></ConstructionLineParameter>");
    c.edit("case.xml", "<NonLinearTerm>0</NonLinearTerm>",
           "<NonLinearTerm>0</NonLinearTerm><LandMap><FileName>land_P150.asc</FileName></LandMap>");
    c.edit("case.xml", "<NonLinearTerm>1</NonLinearTerm>",
           "<NonLinearTerm>1</NonLinearTerm><ConstructionLineData><FileName>walls_inner.txt</FileName>"
           "</ConstructionLineData>");
    c.edit("case.xml", "</OndraCase>",
           "<GeotiffSetting><Topography><FileName>topo.ct</FileName></Topography>"
           "<RoughnessCoefficient><FileName>rough.ct</FileName></RoughnessCoefficient>"
           "<WaveHeight><FileName>wave.ct</FileName></WaveHeight></GeotiffSetting></OndraCase>");
    testsupport::write_file(c / "topo_inner.asc", inner_topography());
    testsupport::write_file(c / "walls_inner.txt", inner_walls());
    testsupport::write_file(c / "cl.txt", "# id rate type name\n1 0.0 0 wall\n3 1.0 2 pier\n");
    testsupport::write_file(c / "land_P150.asc", kOuterLand);
    testsupport::write_file(c / "topo.ct", "-1000 0 0 128\n-5 0 0 255\n0 0 160 0\n1 200 200 0\n");
    testsupport::write_file(c / "rough.ct", "0 10 10 10\n0.028 20 20 20\n");
    testsupport::write_file(c / "wave.ct", "-1 0 0 0\n0.25 0 0 255\n1 0 255 0\n2 255 0 0\n");
}

// Rows of digits, north first, from values of a grid held from the south.
template <class T>
std::vector<std::string> rows_of(const std::vector<T>& v, int nx, int ny, int values = 1, int face = 0) {
    std::vector<std::string> rows;
    for (int j = ny - 1; j >= 0; --j) {
        std::string row;
        for (int i = 0; i < nx; ++i) row += std::to_string(static_cast<int>(v[(j * nx + i) * values + face]));
        rows.push_back(row);
    }
    return rows;
}

// Palette indices of a GeoTIFF, one string per image row from the top.
std::vector<std::string> image_rows(const fs::path& tiff) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(tiff.c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr) << tiff;
    if (!ds) return {};
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    std::vector<unsigned char> px(static_cast<size_t>(w) * h);
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, w, h, px.data(), w, h, GDT_Byte, 0, 0), CE_None);
    GDALClose(ds);
    std::vector<std::string> rows;
    for (int r = 0; r < h; ++r) {
        std::string row;
        for (int i = 0; i < w; ++i) row += std::to_string(px[static_cast<size_t>(r) * w + i]);
        rows.push_back(row);
    }
    return rows;
}

class ShoreCase : public testing::Test {
protected:
    void SetUp() override {
        add_shore(c);
        r = c.run();
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    Case c;
    testsupport::RunResult r;
};

TEST_F(ShoreCase, WaveBreakerGridsAndLandMaps) {
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\n>>>>>>>>>>>>> ConstLine Parameter File Input:\n<<<<<<<<<<<<<<<<<< Completed.\n"),
              std::string::npos);
    const fs::path dir = c / "proj/case";
    // Codes: 100 for the wall, 0 for the sunk pier and faces without construction.
    const auto map = gdal_values<int32_t>(dir / "WBM_inner.bin", 9, 6, 2);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 9; ++i) {
            const size_t k = static_cast<size_t>(j * 9 + i) * 2;
            EXPECT_EQ(map[k], i == 7 && j == 2 ? 100 : 0) << i << "," << j;
            EXPECT_EQ(map[k + 1], i == 5 && j != 3 ? 100 : 0) << i << "," << j;
        }
    // Heights: the wall keeps its crest, the pier sinks to the higher ground
    // beside its face (the 0.5 m of column 6).
    const auto heights = gdal_values(dir / "WBH_inner.bin", 9, 6, 2);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 9; ++i) {
            const size_t k = static_cast<size_t>(j * 9 + i) * 2;
            EXPECT_EQ(heights[k], i == 7 && j == 2 ? 4.0f : 0.0f) << i << "," << j;
            EXPECT_EQ(heights[k + 1], i == 5 ? (j == 3 ? 0.5f : 3.0f) : 0.0f) << i << "," << j;
        }
    // Derived: the tide of 150 cm floods the low land behind the sunk pier,
    // but not its border cells; the wall keeps the sea out of nothing else.
    EXPECT_EQ(rows_of(gdal_values(dir / "LSM_inner.bin", 9, 6), 9, 6),
              (std::vector<std::string>{"000000111", "000000211", "000000211", "000000211", "000000211", "000000111"}));
    // Read from the file named for the tide, and written as a 2D Binary file.
    EXPECT_EQ(gdal_values(dir / "LSM_outer.bin", 8, 6), ascii_values(c / "land_P150.asc"));

    const std::string param = testsupport::read_file(c / "CalcParameter_proj.txt");
    for (const char* item :
         {"# Land Map File Name\nproj/case/LSM_outer.bin\n# Roughness Coefficient File Name\n"
          "proj/case/RCF_outer.bin\n# Wave Breaker Map File Name\n\n# Wave Breaker Height File Name\n\n",
          "# Land Map File Name\nproj/case/LSM_inner.bin\n# Roughness Coefficient File Name\n"
          "proj/case/RCF_inner.bin\n# Wave Breaker Map File Name\nproj/case/WBM_inner.bin\n"
          "# Wave Breaker Height File Name\nproj/case/WBH_inner.bin\n"})
        EXPECT_NE(param.find(item), std::string::npos) << item;
    EXPECT_NE(param.find("# Tide Water Level[cm]\n150.900000\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "WBM_outer.bin"));
    EXPECT_FALSE(fs::exists(dir / "WBHN_outer.tiff"));
}

TEST_F(ShoreCase, PreviewsAsGdalinfoSeesThem) {
    struct Preview {
        const char* name;
        const char* size;
        const char* origin;
        const char* pixel;
        const std::string& palette;
    };
    // GTiff holds a palette of 256 entries, opaque; the table's come first.
    const std::string topo =
        "    0: 0,0,128,255\n    1: 0,0,255,255\n    2: 0,160,0,255\n    3: 200,200,0,255\n    4: 0,0,0,255\n";
    const std::string rough = "    0: 10,10,10,255\n    1: 20,20,20,255\n    2: 0,0,0,255\n";
    const std::string wave =
        "    0: 0,0,0,255\n    1: 0,0,255,255\n    2: 0,255,0,255\n    3: 255,0,0,255\n    4: 0,0,0,255\n";
    const Preview table[] = {
        {"TPG_outer", "Size is 8, 6", "Origin = (955.000000000000000,2495.000000000000000)",
         "(90.000000000000000,-90.000000000000000)", topo},
        {"RCF_outer", "Size is 8, 6", "Origin = (955.000000000000000,2495.000000000000000)",
         "(90.000000000000000,-90.000000000000000)", rough},
        {"LSM_outer", "Size is 8, 6", "Origin = (955.000000000000000,2495.000000000000000)",
         "(90.000000000000000,-90.000000000000000)", wave},
        {"TPG_inner", "Size is 9, 6", "Origin = (1135.000000000000000,2315.000000000000000)",
         "(30.000000000000000,-30.000000000000000)", topo},
        {"RCF_inner", "Size is 9, 6", "Origin = (1135.000000000000000,2315.000000000000000)",
         "(30.000000000000000,-30.000000000000000)", rough},
        {"LSM_inner", "Size is 9, 6", "Origin = (1135.000000000000000,2315.000000000000000)",
         "(30.000000000000000,-30.000000000000000)", wave},
        {"WBHN_inner", "Size is 9, 6", "Origin = (1135.000000000000000,2315.000000000000000)",
         "(30.000000000000000,-30.000000000000000)", wave},
        {"WBHE_inner", "Size is 9, 6", "Origin = (1135.000000000000000,2315.000000000000000)",
         "(30.000000000000000,-30.000000000000000)", wave},
    };
    for (const Preview& p : table) {
        const fs::path tiff = c / ("proj/case/" + std::string(p.name) + ".tiff");
        const auto info = testsupport::run({GDALINFO, tiff.string()});
        ASSERT_EQ(info.status, 0) << p.name << info.err;
        EXPECT_NE(info.out.find("Driver: GTiff/GeoTIFF"), std::string::npos) << p.name;
        EXPECT_NE(info.out.find(std::string(p.size) + "\n"), std::string::npos) << p.name << info.out;
        EXPECT_NE(info.out.find(std::string(p.origin) + "\n"), std::string::npos) << p.name << info.out;
        EXPECT_NE(info.out.find("Pixel Size = " + std::string(p.pixel) + "\n"), std::string::npos) << p.name;
        EXPECT_NE(info.out.find("ID[\"EPSG\",2451]]\n"), std::string::npos) << p.name;  // the CRS of the region
        EXPECT_NE(info.out.find("Type=Byte, ColorInterp=Palette"), std::string::npos) << p.name;
        EXPECT_NE(info.out.find("  Color Table (RGB with 256 entries)\n" + p.palette), std::string::npos)
            << p.name << info.out;
        EXPECT_NE(info.out.find("COMPRESSION=LZW"), std::string::npos) << p.name;
    }

    // The first image row is the northern grid row. Classes of the wave
    // table: 0 below 0.25, 1 to 1, 2 to 2, 3 from 2 up.
    const fs::path dir = c / "proj/case";
    EXPECT_EQ(image_rows(dir / "TPG_inner.tiff"),
              (std::vector<std::string>{"111111233", "111111233", "111111233", "111111233", "111111233", "000000233"}));
    EXPECT_EQ(image_rows(dir / "LSM_inner.tiff"),
              (std::vector<std::string>{"000000222", "000000322", "000000322", "000000322", "000000322", "000000222"}));
    EXPECT_EQ(image_rows(dir / "WBHN_inner.tiff"),
              (std::vector<std::string>{"000000000", "000000000", "000000000", "000000030", "000000000", "000000000"}));
    EXPECT_EQ(image_rows(dir / "WBHE_inner.tiff"),
              (std::vector<std::string>{"000003000", "000003000", "000001000", "000003000", "000003000", "000003000"}));
    EXPECT_EQ(image_rows(dir / "LSM_outer.tiff"),
              (std::vector<std::string>{"00000022", "00000002", "00000000", "00000000", "00000000", "30000000"}));
    EXPECT_EQ(image_rows(dir / "RCF_inner.tiff"), std::vector<std::string>(6, "111111111"));
}

TEST_F(ShoreCase, SolverRunsTheWalledCase) {
    zero_windows(c, "outer", 1000.0, 2000.0, 8, 6, 90.0f);
    zero_windows(c, "inner", 1150.0, 2150.0, 9, 6, 30.0f);
    const auto sim = testsupport::run({SURGESIM, "CalcParameter_proj.txt"}, c.dir.path());
    ASSERT_EQ(sim.status, 0) << sim.out;
    EXPECT_EQ(sim.out.find("Error Code"), std::string::npos) << sim.out;
    for (const char* echo :
         {" Land Map File Name=[proj/case/LSM_outer.bin]\n", " Wave-Breaker Map File Name=[]\n",
          " Land Map File Name=[proj/case/LSM_inner.bin]\n", " Wave-Breaker Map File Name=[proj/case/WBM_inner.bin]\n",
          " Wave-Breaker Height File Name=[proj/case/WBH_inner.bin]\n"})
        EXPECT_NE(sim.out.find(echo), std::string::npos) << echo << sim.out;
    EXPECT_NE(sim.out.find("FREE VEC"), std::string::npos);
}

// The case with construction lines, a land map and previews, then broken.
std::function<void(const Case&)> shore_with(std::function<void(const Case&)> more) {
    return [more](const Case& c) {
        add_shore(c);
        more(c);
    };
}

// A grid of the case directory that cannot be written.
void unwritable(const Case& c, const std::string& grid) {
    fs::create_directories(c / "proj/case");
    fs::create_symlink("/dev/full", c / ("proj/case/" + grid));
}

INSTANTIATE_TEST_SUITE_P(
    Shore, CasegenError,
    testing::Values(
        Broken{"construction line parameter file missing", shore_with([](const Case& c) { fs::remove(c / "cl.txt"); }),
               "ERROR:Read Construction Line Parameter File", "  ERROR-DETAIL:Can not open file."},
        Broken{"construction line data missing", shore_with([](const Case& c) { fs::remove(c / "walls_inner.txt"); }),
               "ERROR:Read Construction Line Data File", "Read30"},
        Broken{"construction line data on another frame",
               shore_with([](const Case& c) { c.edit("walls_inner.txt", "1150.00 2150.00", "1180.00 2150.00"); }),
               "ERROR:Read Construction Line Data File", "Same30"},
        Broken{"a used construction sunk beyond its ground",
               shore_with([](const Case& c) { c.edit("cl.txt", "3 1.0 2 pier", "3 1.25 2 pier"); }),
               "ERROR:Read Construction Line Data File", "Sink30"},
        Broken{"land map named for another tide",
               shore_with([](const Case& c) { c.edit("case.xml", "<TideWaterLevel>150.9", "<TideWaterLevel>149.9"); }),
               "ERROR:Read Land Map File",
               "  ERROR-DETAIL:TideWaterLevel(XML file)& Land Map File Name is INCONSISTENCY ."},
        Broken{"land map on another frame",
               shore_with([](const Case& c) { c.edit("land_P150.asc", "1000.00 2000.00", "1000.00 2090.00"); }),
               "ERROR:Read Land Map File", ""},
        Broken{"colour table missing", shore_with([](const Case& c) { fs::remove(c / "wave.ct"); }),
               "ERROR:Make GeoTIFF", "  ERROR-DETAIL:Particular attention should be given to \"GeotiffSetting\"."},
        Broken{"wave-breaker heights that cannot be written",
               shore_with([](const Case& c) { unwritable(c, "WBH_inner.bin"); }),
               "ERROR:Write Wave-Breaker Map File\n  ERROR-DETAIL:Can not write file > proj/case/WBH_inner.bin",
               "  ERROR-DETAIL:Can not write file."},
        Broken{"derived land map that cannot be written",
               shore_with([](const Case& c) { unwritable(c, "LSM_inner.bin"); }),
               "ERROR:Write Wave-Breaker Map File\n  ERROR-DETAIL:Can not write file > proj/case/LSM_inner.bin",
               "  ERROR-DETAIL:Can not write file."}),
    [](const testing::TestParamInfo<Broken>& i) { return "case" + std::to_string(i.index); });

}  // namespace
