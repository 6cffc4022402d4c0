// Colour-classed palette GeoTIFF writer, shared by rasterout and casegen.
//
// Colour table file: one class per line, "lower-bound r g b" (a finite real
// and three integers 0..255 separated by blanks or tabs, nothing else),
// ascending bounds, at most 256 lines, no comments. Line k (from 0) is class
// and palette index k; a last line without a line feed is a line like the
// others.
//
// Use: initialize(colour table file), convertRaster(grid), save(...). Every
// failure prints one line "Error : GeoTiff::<method>() -> <what failed>" on
// standard output, followed, when there is one, by "  Cause > <cause>", and
// returns false; GDAL's own messages are kept quiet.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class GDALColorTable;

namespace tools {

class GeoTiff {
public:
    struct ColorTable {
        double value = 0.0;  // lower bound of the class
        int32_t r = 0;
        int32_t g = 0;
        int32_t b = 0;
    };

    GeoTiff();
    virtual ~GeoTiff();
    GeoTiff(const GeoTiff&) = delete;
    GeoTiff& operator=(const GeoTiff&) = delete;

    // Reads the colour table file and builds the palette. Fails when the file
    // cannot be opened, holds more than 256 classes, or has a line that is not
    // a number and three integers 0..255.
    bool initialize(const std::string& path);

    // Classes the grid, given as columns from the west, each a column of
    // values from the south (every column as long as the first). The image's
    // first row is the grid's northern row.
    bool convertRaster(const std::vector<std::vector<double>>& grid);
    // The same for a grid held in one block of nx * ny values, rows from the
    // south, x fastest.
    bool convertRaster(std::span<const double> cells, uint32_t nx, uint32_t ny);

    // Writes an LZW-compressed GeoTIFF of one Byte band with the palette,
    // the geotransform (originX, pixelWidth, 0, originY, 0, pixelHeight) and
    // the coordinate reference system of the EPSG code. originX, originY are
    // the outer corner of the north-west cell; pixelHeight is negative. The
    // file replaces what the path held only once it is complete; an unknown
    // EPSG code creates nothing.
    bool save(const std::string& path, uint32_t epsg, double originX, double originY, double pixelWidth,
              double pixelHeight) const;

    // Reads an EPSG code given as text: the whole text a positive integer
    // naming a known coordinate reference system ("2541x" is refused). False
    // after the failure's lines.
    static bool readEpsg(std::string_view text, uint32_t& epsg);

    // Palette index of a value: 0 below the first bound, the last class from
    // the last bound up, else the class whose bounds enclose it; 0 when none
    // does (not a number, or bounds out of order).
    int classOf(double v) const;

    const std::vector<ColorTable>& colors() const { return colorTable; }
    uint32_t width() const { return xSize; }
    uint32_t height() const { return ySize; }
    // Palette indices, rows from the north, columns from the west; null before convertRaster.
    const uint8_t* pixels() const { return raster.get(); }

private:
    // The coordinate reference system of an EPSG code as WKT; false for an
    // unknown code.
    static bool epsgWkt(uint32_t epsg, std::string& wkt);
    // Checks the sizes, then classes value(i, j) of every cell into the image.
    template <class Value>
    bool classify(uint32_t nx, uint32_t ny, Value value);
    std::vector<ColorTable> colorTable;
    std::unique_ptr<GDALColorTable> gdalColorTable;
    std::unique_ptr<uint8_t[]> raster;
    uint32_t xSize = 0;
    uint32_t ySize = 0;
};

}  // namespace tools
