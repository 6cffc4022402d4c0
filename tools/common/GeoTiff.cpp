#include "GeoTiff.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>

#include "file.h"
#include "gdal_quiet.h"

namespace tools {

namespace {

constexpr std::size_t kMaxColors = 256;

bool fail(const char* what) {
    std::printf("Error : %s\n", what);
    return false;
}

bool parse_color_line(const std::string& line, GeoTiff::ColorTable& c) {
    std::istringstream in(line);
    if (!(in >> c.value >> c.r >> c.g >> c.b)) return false;
    for (int32_t v : {c.r, c.g, c.b})
        if (v < 0 || v > 255) return false;
    return true;
}

}  // namespace

GeoTiff::GeoTiff() = default;

GeoTiff::~GeoTiff() = default;

bool GeoTiff::initialize(const std::string& path) {
    colorTable.clear();
    gdalColorTable.reset();

    std::ifstream in;
    if (!formats::is_directory(path)) in.open(path);
    if (!in.is_open()) return fail("GeoTiff::initialize() -> file open error");

    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // a last line without a line feed is not read
        ColorTable c;
        if (!parse_color_line(line, c)) {
            colorTable.clear();
            return fail("GeoTiff::initialize() -> color table format error");
        }
        colorTable.push_back(c);
    }
    if (colorTable.size() > kMaxColors) {
        colorTable.clear();
        return fail("GeoTiff::initialize() -> 256 color over");
    }

    gdalColorTable = std::make_unique<GDALColorTable>(GPI_RGB);
    for (std::size_t k = 0; k < colorTable.size(); ++k) {
        const GDALColorEntry e{static_cast<short>(colorTable[k].r), static_cast<short>(colorTable[k].g),
                               static_cast<short>(colorTable[k].b), 0};
        gdalColorTable->SetColorEntry(static_cast<int>(k), &e);
    }
    return true;
}

int GeoTiff::classOf(double v) const {
    const std::size_t n = colorTable.size();
    if (n == 0 || v < colorTable[0].value) return 0;
    if (v >= colorTable[n - 1].value) return static_cast<int>(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k)
        if (colorTable[k].value <= v && v < colorTable[k + 1].value) return static_cast<int>(k);
    return 0;
}

template <class Value>
bool GeoTiff::classify(uint32_t nx, uint32_t ny, Value value) {
    raster.reset();
    xSize = nx;
    ySize = 0;
    if (xSize == 0) return fail("GeoTiff::convertRaster() -> x size zero");
    ySize = ny;
    if (ySize == 0) return fail("GeoTiff::convertRaster() -> y size zero");
    if (colorTable.empty()) return fail("GeoTiff::convertRaster() -> color table size zero");

    raster.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(xSize) * ySize]);
    if (!raster) return fail("GeoTiff::convertRaster() -> Raster array allocation");

    for (uint32_t r = 0; r < ySize; ++r) {
        uint8_t* row = raster.get() + static_cast<std::size_t>(r) * xSize;
        const uint32_t j = ySize - 1 - r;
        for (uint32_t i = 0; i < xSize; ++i) row[i] = static_cast<uint8_t>(classOf(value(i, j)));
    }
    return true;
}

bool GeoTiff::convertRaster(const std::vector<std::vector<double>>& grid) {
    const auto nx = static_cast<uint32_t>(grid.size());
    const auto ny = nx == 0 ? 0 : static_cast<uint32_t>(grid[0].size());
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
    return classify(nx, ny, [&](uint32_t i, uint32_t j) { return cells[static_cast<std::size_t>(j) * nx + i]; });
}

bool GeoTiff::save(const std::string& path, uint32_t epsg, double originX, double originY, double pixelWidth,
                   double pixelHeight) const {
    if (!gdalColorTable) return fail("GeoTiff::save() -> GDAL color table null");
    if (!raster) return fail("GeoTiff::save() - Raster array null");

    QuietGdal quiet;
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver) return fail("GeoTiff::save() -> GetGDALDriverManager()->GetDriverByName()");

    CPLStringList options;
    options.SetNameValue("PROFILE", "GeoTIFF");
    options.SetNameValue("COMPRESS", "LZW");
    GDALDataset* ds =
        driver->Create(path.c_str(), static_cast<int>(xSize), static_cast<int>(ySize), 1, GDT_Byte, options.List());
    if (!ds) return fail("GeoTiff::save() -> GDALDriver::Create()");

    // Each step runs only when the ones before it succeeded; the dataset is
    // closed in every case, so a file without the later parts may remain.
    // The pixels reach the file only as the dataset is closed (a full disk
    // shows there), so the close is checked like every step before it.
    const bool ok = [&] {
        double transform[6] = {originX, pixelWidth, 0.0, originY, 0.0, pixelHeight};
        if (ds->SetGeoTransform(transform) != CE_None) return fail("GeoTiff::save() -> GDALDataset::SetGeoTransform()");

        OGRSpatialReference srs;
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (srs.importFromEPSG(static_cast<int>(epsg)) != OGRERR_NONE)
            return fail("GeoTiff::save() -> OGRSpatialReference::importFromEPSG()");

        char* wkt = nullptr;
        const bool projected = srs.exportToWkt(&wkt) == OGRERR_NONE && ds->SetProjection(wkt) == CE_None;
        CPLFree(wkt);
        if (!projected) return fail("GeoTiff::save() -> GDALDataset::SetProjection()");

        GDALRasterBand* band = ds->GetRasterBand(1);
        if (!band) return fail("GeoTiff::save() -> GDALDataset::GetRasterBand()");
        if (band->SetColorTable(gdalColorTable.get()) != CE_None)
            return fail("GeoTiff::save() -> GDALRasterBand::SetColorTable()");
        if (band->RasterIO(GF_Write, 0, 0, static_cast<int>(xSize), static_cast<int>(ySize), raster.get(),
                           static_cast<int>(xSize), static_cast<int>(ySize), GDT_Byte, 0, 0, nullptr) != CE_None)
            return fail("GeoTiff::save() -> GDALRasterBand::RasterIO()");
        return true;
    }();
    CPLErrorReset();
    GDALClose(ds);
    const CPLErr closed = CPLGetLastErrorType();
    if (ok && (closed == CE_Failure || closed == CE_Fatal)) return fail("GeoTiff::save() -> GDALClose()");
    return ok;
}

}  // namespace tools
