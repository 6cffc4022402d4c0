/*
 * Tests GeoTiff in its order of use. initialize reads a colour table of up to 256 lines, each a
 * lower bound and three components in 0..255. classOf maps a value to a line's index.
 * convertRaster turns a grid of columns from the west into class pixels, northern row first. save
 * writes a paletted GeoTIFF with its geotransform and EPSG code, read back here through GDAL. Each
 * refusal prints one message on standard output.
 */
#include "GeoTiff.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using Grid = std::vector<std::vector<double>>;

// Line k gets the bound k + 0.5 and the first component k % 256. Every line stays valid, so only
// the count decides the 256 and 257 cases.
std::string color_lines(int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += std::to_string(k) + ".5 " + std::to_string(k % 256) + " 0 255\n";
    return s;
}

struct Init {
    bool ok;
    std::size_t count;
    std::string out;
};

// The colour table's text in a file "ct.txt" of a temporary folder; `{}` in
// the expected output stands for the file's path.
Init init_from(const std::string& content, std::string& path) {
    // The directory and file vanish when this function returns, after initialize has read them.
    // path is passed back so the expected message can name the file.
    testsupport::TempDir dir;
    path = (dir / "ct.txt").string();
    testsupport::write_file(path, content);
    tools::GeoTiff t;
    testing::internal::CaptureStdout();
    const bool ok = t.initialize(path);
    // colors().size() counts the lines accepted. Every refused case expects 0, so a refusal keeps
    // no partial table.
    return {ok, t.colors().size(), testing::internal::GetCapturedStdout()};
}

TEST(GeoTiffInitialize, ColourTableFiles) {
    const std::string over = "Error : GeoTiff::initialize() -> 256 color over\n";
    // A refused line: its number and its text.
    const auto format = [](const std::string& line) {
        return "Error : GeoTiff::initialize() -> color table format error\n  Cause > {}, line " + line + "\n";
    };
    // The cause names the file and the line number, then the line's text after " > ". For the
    // empty line nothing follows.
    const std::string bad = ": not a lower bound and three integers 0..255 > ";
    struct Case {
        const char* what;
        std::string content;
        Init expect;
    } cases[] = {
        {"three classes", "0 0 0 255\n1.5 0 255 0\n2 255 0 0\n", {true, 3, ""}},
        {"256 lines", color_lines(256), {true, 256, ""}},
        {"257 lines", color_lines(257), {false, 0, over}},
        // Every line is a class, the last one too when no line feed ends it.
        {"last line without a line feed", "0 0 0 255\n1 0 255 0", {true, 2, ""}},
        {"line ends of two characters", "0 0 0 255\r\n1 0 255 0\r\n", {true, 2, ""}},
        {"empty file", "", {true, 0, ""}},
        {"not a number", "x 1 2 3\n", {false, 0, format("1" + bad + "x 1 2 3")}},
        {"too few numbers", "0 1 2\n", {false, 0, format("1" + bad + "0 1 2")}},
        {"empty line", "0 1 2 3\n\n1 1 1 1\n", {false, 0, format("2" + bad)}},
        {"component over 255", "0 256 0 0\n", {false, 0, format("1" + bad + "0 256 0 0")}},
        {"negative component", "0 0 -1 0\n", {false, 0, format("1" + bad + "0 0 -1 0")}},
        {"tabs and extra text", "0\t1\t2\t3 comment\n", {false, 0, format("1" + bad + "0\t1\t2\t3 comment")}},
        {"junk as the last line, without a line feed", "0 0 0 255\nend", {false, 0, format("2" + bad + "end")}},
    };
    for (const Case& c : cases) {
        std::string path;
        const Init got = init_from(c.content, path);
        EXPECT_EQ(got.ok, c.expect.ok) << c.what;
        EXPECT_EQ(got.count, c.expect.count) << c.what;
        std::string out = c.expect.out;
        // Only the first "{}" is replaced; each expected message holds at most one.
        if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, path);
        EXPECT_EQ(got.out, out) << c.what;
    }

    tools::GeoTiff t;
    testing::internal::CaptureStdout();
    // A missing file is refused with the system's reason after the path.
    EXPECT_FALSE(t.initialize("/nonexistent/ct.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error : GeoTiff::initialize() -> file open error\n"
              "  Cause > /nonexistent/ct.txt: No such file or directory\n");
}

class GeoTiffWithTable : public testing::Test {
protected:
    void SetUp() override {
        // Three classes with bounds 0, 1 and 2, coloured blue, green and red.
        testsupport::write_file(dir / "ct.txt", "0.0 0 0 255\n1.0 0 255 0\n2.0 255 0 0\n");
        ASSERT_TRUE(tiff.initialize((dir / "ct.txt").string()));
    }
    testsupport::TempDir dir;
    tools::GeoTiff tiff;
};

TEST_F(GeoTiffWithTable, ClassOfEachSideOfEachBound) {
    struct Case {
        double v;
        int cls;
    } cases[] = {{-0.5, 0},   {0.0, 0},   {0.99, 0},
                 {1.0, 1},    {1.999, 1}, {2.0, 2},
                 {1000.0, 2}, {-1e30, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    // A value takes the class of the highest bound at or below it. Values below the first bound,
    // and NaN, fall to class 0.
    for (const Case& c : cases) EXPECT_EQ(tiff.classOf(c.v), c.cls) << c.v;
}

TEST(GeoTiffClass, OneEntryAndUnorderedBounds) {
    testsupport::TempDir dir;
    testsupport::write_file(dir / "one.txt", "5 1 1 1\n");
    tools::GeoTiff one;
    ASSERT_TRUE(one.initialize((dir / "one.txt").string()));
    // A single line is class 0 for values on either side of its bound.
    for (double v : {-10.0, 5.0, 10.0}) EXPECT_EQ(one.classOf(v), 0);

    // Bounds 0, 10, 5 are out of order; the results below follow classOf's order of checks, not
    // sorted bounds.
    testsupport::write_file(dir / "bad.txt", "0 1 1 1\n10 2 2 2\n5 3 3 3\n");
    tools::GeoTiff bad;
    ASSERT_TRUE(bad.initialize((dir / "bad.txt").string()));
    EXPECT_EQ(bad.classOf(7.0), 2);  // at or above the last bound (5) comes first
    EXPECT_EQ(bad.classOf(3.0), 0);  // below the last bound: the first enclosing pair
}

TEST_F(GeoTiffWithTable, FirstImageRowIsTheNorthernGridRow) {
    // Columns from the west, values from the south: southern row 0.5 1.5 2.5,
    // northern row 2.5 0.5 1.5.
    const Grid grid{{0.5, 2.5}, {1.5, 0.5}, {2.5, 1.5}};
    ASSERT_TRUE(tiff.convertRaster(grid));
    ASSERT_EQ(tiff.width(), 3u);
    ASSERT_EQ(tiff.height(), 2u);
    const std::vector<int> pixels(tiff.pixels(), tiff.pixels() + 6);
    EXPECT_EQ(pixels, (std::vector<int>{2, 0, 1, 0, 1, 2}));
}

TEST_F(GeoTiffWithTable, ConvertRasterRefusesEmptyAndRaggedGrids) {
    struct Case {
        Grid grid;
        std::string out;
    } cases[] = {
        {{}, "Error : GeoTiff::convertRaster() -> x size zero\n"},
        {{{}, {}}, "Error : GeoTiff::convertRaster() -> y size zero\n"},
        {{{1.0, 2.0}, {1.0}}, "Error : GeoTiff::convertRaster() -> y size mismatch\n"},
    };
    // {} has no columns, {{}, {}} has two empty columns, and {{1, 2}, {1}} has columns of unequal
    // length. Each refusal prints its own message and leaves pixels() null.
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(tiff.convertRaster(c.grid));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(tiff.pixels(), nullptr);
    }

    // An empty table initializes, but convertRaster then refuses it.
    testsupport::write_file(dir / "empty.txt", "");
    tools::GeoTiff empty;
    ASSERT_TRUE(empty.initialize((dir / "empty.txt").string()));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(empty.convertRaster({{1.0}}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error : GeoTiff::convertRaster() -> color table size zero\n");
}

TEST(GeoTiffSave, OutOfOrderCallsFail) {
    testsupport::TempDir dir;
    tools::GeoTiff t;
    testing::internal::CaptureStdout();
    // Before initialize, save fails on the missing colour table. Before convertRaster, it fails on
    // the missing raster. Neither writes a file.
    EXPECT_FALSE(t.save((dir / "a.tiff").string(), 3100, 0, 0, 1, -1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error : GeoTiff::save() -> GDAL color table null\n");

    testsupport::write_file(dir / "ct.txt", "0 1 2 3\n");
    ASSERT_TRUE(t.initialize((dir / "ct.txt").string()));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(t.save((dir / "a.tiff").string(), 3100, 0, 0, 1, -1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error : GeoTiff::save() - Raster array null\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.tiff"));
}

// Opens a file read-only through GDAL and closes it with GDALClose when it leaves scope; ds stays
// null if the open fails.
struct Dataset {
    explicit Dataset(const std::string& path) {
        // Registers GDAL's drivers, needed before Open can recognise the GeoTIFF.
        GDALAllRegister();
        ds.reset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    }
    struct Close {
        void operator()(GDALDataset* d) const { GDALClose(d); }
    };
    std::unique_ptr<GDALDataset, Close> ds;
};

TEST_F(GeoTiffWithTable, SavedFileReadsBackThroughGdal) {
    const Grid grid{{0.5, 2.5}, {1.5, 0.5}, {2.5, 1.5}};
    ASSERT_TRUE(tiff.convertRaster(grid));
    const auto path = (dir / "out.tiff").string();
    testing::internal::CaptureStdout();
    // The arguments are the EPSG code, top-left x and y, pixel width, and pixel height (negative:
    // rows run south). They come back in GDAL's order x0, dx, 0, y0, 0, dy.
    ASSERT_TRUE(tiff.save(path, 2451, 995.0, 2045.0, 10.0, -10.0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    Dataset d(path);
    ASSERT_TRUE(d.ds);
    ASSERT_EQ(d.ds->GetRasterXSize(), 3);
    ASSERT_EQ(d.ds->GetRasterYSize(), 2);
    double gt[6];
    ASSERT_EQ(d.ds->GetGeoTransform(gt), CE_None);
    EXPECT_EQ(std::vector<double>(gt, gt + 6), (std::vector<double>{995.0, 10.0, 0.0, 2045.0, 0.0, -10.0}));
    const OGRSpatialReference* srs = d.ds->GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "2451");

    GDALRasterBand* band = d.ds->GetRasterBand(1);
    // Byte pixels read as palette indices, so class k shows colour table entry k.
    ASSERT_EQ(band->GetRasterDataType(), GDT_Byte);
    EXPECT_EQ(band->GetColorInterpretation(), GCI_PaletteIndex);
    const GDALColorTable* ct = band->GetColorTable();
    ASSERT_NE(ct, nullptr);
    // The components of the table's three lines, in line order.
    const short expected[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    for (int k = 0; k < 3; ++k) {
        const GDALColorEntry* e = ct->GetColorEntry(k);
        EXPECT_EQ(e->c1, expected[k][0]);
        EXPECT_EQ(e->c2, expected[k][1]);
        EXPECT_EQ(e->c3, expected[k][2]);
    }
    unsigned char px[6];
    ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, 3, 2, px, 3, 2, GDT_Byte, 0, 0, nullptr), CE_None);
    EXPECT_EQ(std::vector<int>(px, px + 6), (std::vector<int>{2, 0, 1, 0, 1, 2}));

    // save leaves the object unchanged: a second file is the same image.
    ASSERT_TRUE(tiff.save((dir / "again.tiff").string(), 2451, 995.0, 2045.0, 10.0, -10.0));
    Dataset again((dir / "again.tiff").string());
    ASSERT_TRUE(again.ds);
    unsigned char px2[6];
    ASSERT_EQ(again.ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 3, 2, px2, 3, 2, GDT_Byte, 0, 0, nullptr), CE_None);
    EXPECT_EQ(std::vector<int>(px2, px2 + 6), (std::vector<int>{2, 0, 1, 0, 1, 2}));
}

// An unknown EPSG code creates nothing: a file of that name keeps its bytes,
// and none appears where there was none.
TEST_F(GeoTiffWithTable, UnknownEpsgCreatesNothing) {
    ASSERT_TRUE(tiff.convertRaster({{1.0}}));
    const auto path = (dir / "noproj.tiff").string();
    for (const bool existing : {false, true}) {
        if (existing) testsupport::write_file(path, "an earlier file");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // 999999 is not in the EPSG registry, so save must fail before creating anything.
        EXPECT_FALSE(tiff.save(path, 999999, 0.0, 0.0, 1.0, -1.0));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // GDAL's own messages stay quiet
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Error : GeoTiff::save() -> OGRSpatialReference::importFromEPSG()\n"
                  "  Cause > EPSG 999999 is not a known coordinate reference system\n");
        EXPECT_EQ(std::filesystem::exists(path), existing);
        if (existing) {
            EXPECT_EQ(testsupport::read_file(path), "an earlier file");
        }
        // The directory holds ct.txt, plus the earlier file in the second pass. No partial or
        // temporary file is left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), existing ? 2 : 1);
    }
}

TEST_F(GeoTiffWithTable, UncreatableFileFails) {
    ASSERT_TRUE(tiff.convertRaster({{1.0}}));
    testing::internal::CaptureStdout();
    // The directory "missing" does not exist, so GDAL's create fails and the system's reason is
    // passed on.
    const auto path = (dir / "missing" / "x.tiff").string();
    EXPECT_FALSE(tiff.save(path, 3100, 0.0, 0.0, 1.0, -1.0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error : GeoTiff::save() -> GDALDriver::Create()\n  Cause > " +
                                                          path + ": cannot create a file in " +
                                                          (dir / "missing").string() + ": No such file or directory\n");
}

}  // namespace
