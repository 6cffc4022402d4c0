/*
 * Builds a palette GeoTIFF in three steps that share the object's state. initialize() reads the
 * class table into colorTable and a GDAL palette. convertRaster() classes each grid value into one
 * byte per cell in raster, with the northern row first. save() writes raster, palette,
 * geotransform and EPSG system through GDAL into a replacing file. Each failure prints its line
 * through fail() on standard output and returns false, and QuietGdal silences GDAL's handler
 * during save() and the EPSG lookup.
 */
#include "GeoTiff.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <string_view>

#include "file.h"
#include "gdal_quiet.h"
#include "text_input.h"

namespace tools {

namespace {

constexpr std::size_t kMaxColors = 256;

// The failure's line and, when one is given, a line with its cause.
bool fail(const char* what, const std::string& cause = {}) {
    std::printf("Error : %s\n", what);
    if (!cause.empty()) std::printf("  Cause > %s\n", cause.c_str());
    return false;
}

// A class line is exactly four numbers: a finite lower bound and three
// integers 0..255. Anything else (a word, a fifth token, "255.5", an empty
// line) would give a palette the table's author did not write.
bool parse_color_line(std::string line, GeoTiff::ColorTable& c) {
    std::vector<const char*> tokens;
    formats::split_tokens(line, tokens);
    // For example, "0.5 255 128 0" gives bound 0.5 and colour 255, 128, 0, while "0.5 255 128" and
    // "0.5 255 128 256" are both refused.
    if (tokens.size() != 4) return false;
    if (!formats::parse_whole_double(tokens[0], c.value) || !std::isfinite(c.value)) return false;
    int32_t* rgb[3] = {&c.r, &c.g, &c.b};
    for (int k = 0; k < 3; ++k)
        if (!formats::parse_whole_int32(tokens[k + 1], *rgb[k]) || *rgb[k] < 0 || *rgb[k] > 255) return false;
    return true;
}

}  // namespace

GeoTiff::GeoTiff() = default;

GeoTiff::~GeoTiff() = default;

bool GeoTiff::initialize(const std::string& path) {
    // Both tables are emptied first, so a failed read leaves neither: classify() then refuses the
    // empty colorTable, and save() refuses the null palette.
    colorTable.clear();
    gdalColorTable.reset();

    formats::LineReader in(formats::kWholeLine, formats::Pipes::Accepted);
    if (!in.open(path)) return fail("GeoTiff::initialize() -> file open error", path + ": " + in.cause());

    // Every line counts, the last one too when no line feed ends it.
    std::string line;
    while (in.next(line)) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        ColorTable c;
        if (!parse_color_line(line, c)) {
            colorTable.clear();
            return fail("GeoTiff::initialize() -> color table format error",
                        path + ", line " + std::to_string(in.line_number()) +
                            ": not a lower bound and three integers 0..255 > " + line);
        }
        colorTable.push_back(c);
    }
    if (in.failed()) {
        colorTable.clear();
        return fail("GeoTiff::initialize() -> file read error", path + ": " + in.cause());
    }
    // The count is checked only after the whole file is read: a 257-line table fails, since a Byte
    // index reaches only 255.
    if (colorTable.size() > kMaxColors) {
        colorTable.clear();
        return fail("GeoTiff::initialize() -> 256 color over");
    }

    gdalColorTable = std::make_unique<GDALColorTable>(GPI_RGB);
    for (std::size_t k = 0; k < colorTable.size(); ++k) {
        const GDALColorEntry e{static_cast<short>(colorTable[k].r), static_cast<short>(colorTable[k].g),
                               static_cast<short>(colorTable[k].b), 0};
        // Palette entry k belongs to class k, which is the index classOf() returns for that class.
        gdalColorTable->SetColorEntry(static_cast<int>(k), &e);
    }
    return true;
}

int GeoTiff::classOf(double v) const {
    const std::size_t n = colorTable.size();
    // With bounds 0, 10 and 20, the values -1 and 5 give 0, 15 gives 1 and 25 gives 2. NaN fails
    // every comparison and falls through to the final 0.
    if (n == 0 || v < colorTable[0].value) return 0;
    if (v >= colorTable[n - 1].value) return static_cast<int>(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k)
        if (colorTable[k].value <= v && v < colorTable[k + 1].value) return static_cast<int>(k);
    return 0;
}

template <class Value>
bool GeoTiff::classify(uint32_t nx, uint32_t ny, Value value) {
    // The old image is dropped first, so any failure below leaves pixels() null, while width() and
    // height() show the sizes as far as they were checked.
    raster.reset();
    xSize = nx;
    ySize = 0;
    if (xSize == 0) return fail("GeoTiff::convertRaster() -> x size zero");
    ySize = ny;
    if (ySize == 0) return fail("GeoTiff::convertRaster() -> y size zero");
    if (colorTable.empty()) return fail("GeoTiff::convertRaster() -> color table size zero");

    // The product is taken in size_t so that two large 32-bit sizes cannot wrap, and nothrow turns
    // an allocation failure into a failure line instead of an exception.
    raster.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(xSize) * ySize]);
    if (!raster) return fail("GeoTiff::convertRaster() -> Raster array allocation");

    for (uint32_t r = 0; r < ySize; ++r) {
        uint8_t* row = raster.get() + static_cast<std::size_t>(r) * xSize;
        // Image rows run from the north: with ny 3, image row 0 takes grid row 2 and image row 2
        // takes grid row 0.
        const uint32_t j = ySize - 1 - r;
        for (uint32_t i = 0; i < xSize; ++i) row[i] = static_cast<uint8_t>(classOf(value(i, j)));
    }
    return true;
}

bool GeoTiff::convertRaster(const std::vector<std::vector<double>>& grid) {
    const auto nx = static_cast<uint32_t>(grid.size());
    const auto ny = nx == 0 ? 0 : static_cast<uint32_t>(grid[0].size());
    // Column lengths are checked only when classify() would pass its own checks, so zero sizes and
    // an empty table are reported through classify() instead.
    if (nx > 0 && ny > 0 && !colorTable.empty()) {
        for (const auto& column : grid) {
            if (column.size() == ny) continue;
            raster.reset();
            xSize = nx;
            ySize = ny;
            return fail("GeoTiff::convertRaster() -> y size mismatch");
        }
    }
    return classify(nx, ny, [&](uint32_t i, uint32_t j) { return grid[i][j]; });
}

bool GeoTiff::convertRaster(std::span<const double> cells, uint32_t nx, uint32_t ny) {
    if (cells.size() != static_cast<std::size_t>(nx) * ny) {
        raster.reset();
        xSize = nx;
        ySize = ny;
        return fail("GeoTiff::convertRaster() -> y size mismatch");
    }
    // Rows run from the south with x fastest: with nx 4, the cell at i 1, j 2 sits at 2*4+1 = 9.
    return classify(nx, ny, [&](uint32_t i, uint32_t j) { return cells[static_cast<std::size_t>(j) * nx + i]; });
}

bool GeoTiff::save(const std::string& path, uint32_t epsg, double originX, double originY, double pixelWidth,
                   double pixelHeight) const {
    if (!gdalColorTable) return fail("GeoTiff::save() -> GDAL color table null");
    if (!raster) return fail("GeoTiff::save() - Raster array null");

    QuietGdal quiet;
    GDALAllRegister();
    // The coordinate system is known before anything is created: an unknown
    // code leaves whatever the path held as it was.
    std::string wkt;
    if (!epsgWkt(epsg, wkt))
        return fail("GeoTiff::save() -> OGRSpatialReference::importFromEPSG()",
                    "EPSG " + std::to_string(epsg) + " is not a known coordinate reference system");
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver) return fail("GeoTiff::save() -> GetGDALDriverManager()->GetDriverByName()");

    // The image is written to a file beside the target, which replaces the
    // target only once the dataset closed without a failure: a failed save
    // leaves whatever the path held.
    formats::ReplacingFile file;
    // The replacing file gives a temporary path beside the target; its own stream is closed at
    // once, and GDAL creates the dataset at that path.
    if (!file.open(path) || !file.close_stream())
        return fail("GeoTiff::save() -> GDALDriver::Create()", path + ": " + file.cause());
    CPLStringList options;
    options.SetNameValue("PROFILE", "GeoTIFF");
    options.SetNameValue("COMPRESS", "LZW");
    GDALDataset* ds = driver->Create(file.temp_path().c_str(), static_cast<int>(xSize), static_cast<int>(ySize), 1,
                                     GDT_Byte, options.List());
    if (!ds) return fail("GeoTiff::save() -> GDALDriver::Create()", path + ": " + CPLGetLastErrorMsg());

    // Each step runs only when the ones before it succeeded; the dataset is
    // closed in every case. The pixels reach the file only as the dataset is
    // closed (a full disk shows there), so the close is checked like every
    // step before it.
    const bool ok = [&] {
        // With originX 500, pixelWidth 10 and pixelHeight -10, the west edge of column 3 is at 530
        // and each row lies 10 south of the one above it.
        double transform[6] = {originX, pixelWidth, 0.0, originY, 0.0, pixelHeight};
        if (ds->SetGeoTransform(transform) != CE_None) return fail("GeoTiff::save() -> GDALDataset::SetGeoTransform()");
        if (ds->SetProjection(wkt.c_str()) != CE_None) return fail("GeoTiff::save() -> GDALDataset::SetProjection()");

        GDALRasterBand* band = ds->GetRasterBand(1);
        if (!band) return fail("GeoTiff::save() -> GDALDataset::GetRasterBand()");
        if (band->SetColorTable(gdalColorTable.get()) != CE_None)
            return fail("GeoTiff::save() -> GDALRasterBand::SetColorTable()");
        if (band->RasterIO(GF_Write, 0, 0, static_cast<int>(xSize), static_cast<int>(ySize), raster.get(),
                           static_cast<int>(xSize), static_cast<int>(ySize), GDT_Byte, 0, 0, nullptr) != CE_None)
            return fail("GeoTiff::save() -> GDALRasterBand::RasterIO()");
        return true;
    }();
    // The error state is reset so that the type read after GDALClose comes from the close alone.
    CPLErrorReset();
    GDALClose(ds);
    const CPLErr closed = CPLGetLastErrorType();
    // A close failure after a failed step prints nothing more, since that step's line was already
    // printed.
    if (ok && (closed == CE_Failure || closed == CE_Fatal))
        return fail("GeoTiff::save() -> GDALClose()", path + ": " + CPLGetLastErrorMsg());
    if (!ok) return false;
    // Only a dataset that closed without failure is committed over the path; every earlier return
    // leaves the path as it was.
    if (!file.commit()) return fail("GeoTiff::save() -> GDALClose()", path + ": " + file.cause());
    return true;
}

bool GeoTiff::epsgWkt(uint32_t epsg, std::string& wkt) {
    QuietGdal quiet;
    OGRSpatialReference srs;
    // Traditional GIS order takes x, the easting or longitude, as the first axis.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // Zero and any code above INT32_MAX are refused before the cast to int.
    if (epsg == 0 || epsg > static_cast<uint32_t>(INT32_MAX) ||
        srs.importFromEPSG(static_cast<int>(epsg)) != OGRERR_NONE)
        return false;
    char* text = nullptr;
    // GDAL allocates the WKT text, and CPLFree releases it whether or not the export succeeded.
    const bool ok = srs.exportToWkt(&text) == OGRERR_NONE && text;
    if (ok) wkt = text;
    CPLFree(text);
    return ok;
}

bool GeoTiff::readEpsg(std::string_view text, uint32_t& epsg) {
    int32_t code = 0;
    std::string wkt;
    // A blank, tab or line feed anywhere in the text also refuses it, whatever the integer parser
    // would accept around the digits.
    if (!formats::parse_whole_int32(text, code) || code <= 0 || text.find_first_of(" \t\n") != std::string_view::npos)
        return fail("GeoTiff::save() -> OGRSpatialReference::importFromEPSG()",
                    "EPSG \"" + std::string(text) + "\" is not a whole positive number");
    epsg = static_cast<uint32_t>(code);
    if (!epsgWkt(epsg, wkt))
        return fail("GeoTiff::save() -> OGRSpatialReference::importFromEPSG()",
                    "EPSG " + std::to_string(epsg) + " is not a known coordinate reference system");
    return true;
}

}  // namespace tools
