// ESRI shapefile writer of casegen: one data source with one layer "Layer" of
// points or polygons in the reference system of an EPSG code, and named
// features added to it. Attributes are written in UTF-8.
//
// Use: create(), then writePoint() or writePolygon() once per feature, then
// close(). Every failure prints one line "Error : Shapefile::<method>() ->
// <call>" on standard output and returns false; GDAL's own messages are kept
// quiet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class GDALDataset;
class OGRLayer;

namespace casegen {

// A point in the units of a layer's reference system.
struct Point {
    double x = 0.0;
    double y = 0.0;
};

class Shapefile {
public:
    // Passed to OGR unchanged as the layer's geometry type.
    enum ShapeType : int { POINT = 1, POLYGON = 3 };

    Shapefile();
    virtual ~Shapefile();
    Shapefile(const Shapefile&) = delete;
    Shapefile& operator=(const Shapefile&) = delete;

    // Replaces an existing file and creates the data source, its layer and
    // the fields "Name" (and "Slip" for polygons).
    bool create(const std::string& path, ShapeType shapeType, uint32_t epsg);
    bool writePoint(const std::string& name, const Point& point);
    // One polygon of the five vertices, closed; `fieldName` names the real
    // field that receives `value`.
    bool writePolygon(const std::string& name, const std::string& fieldName, double value,
                      const std::array<double, 5>& xs, const std::array<double, 5>& ys);
    // Closes the data source, which completes the files; false when GDAL
    // reported a failure while it flushed them.
    bool close();
    // Ends a shapefile of `features` features that `ok` says were all
    // written: closes it and reads it back. On any failure the files of the
    // set (.shp, .shx, .dbf, .prj, .cpg) are removed, so that no partial set
    // stays, and the result is false.
    bool finish(const std::string& path, bool ok, size_t features);
    void getPoint(double, double) {}

private:
    GDALDataset* dataSource = nullptr;
    OGRLayer* layer = nullptr;
    int type = 0;
};

}  // namespace casegen
