// ESRI shapefile writer of casegen: one data source with one layer "Layer" of
// points or polygons in the reference system of an EPSG code, and named
// features added to it. Attributes are written in UTF-8.
//
// Use: create(), then writePoint() or writePolygon() once per feature, then
// finish(). The set is made in a scratch folder beside its path and takes
// the place of an earlier set only when it is complete (WholeSet), so that a
// failure leaves an earlier run's set as it was. Every failure prints one
// line "Error : Shapefile::<method>() -> <call>" on standard output and
// returns false; GDAL's own messages are kept quiet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "WholeFile.h"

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

    // Creates the data source of `path` in a scratch folder beside it, its
    // layer and the fields "Name" (and "Slip" for polygons).
    bool create(const std::string& path, ShapeType shapeType, uint32_t epsg);
    bool writePoint(const std::string& name, const Point& point);
    // One polygon of the five vertices, closed; `fieldName` names the real
    // field that receives `value`.
    bool writePolygon(const std::string& name, const std::string& fieldName, double value,
                      const std::array<double, 5>& xs, const std::array<double, 5>& ys);
    // Closes the data source, which completes the files, reads them back
    // and moves them (.shp, .shx, .dbf, .prj, .cpg) over those of the path
    // given to create(). False when a write failed, GDAL reported a failure
    // while it flushed the files, they do not read back or they cannot take
    // their place: the scratch folder then goes, and the files of the path
    // keep what they held.
    bool close();
    // Ends a shapefile of `features` features that `ok` says were all
    // written: as close(), with `ok` false counting as a failed write.
    bool finish(bool ok, size_t features);
    void getPoint(double, double) {}

private:
    // Closes and gives the set up after a failure of create().
    bool abandon(const char* what);
    WholeSet scratch;
    std::string target;       // the .shp the set replaces
    std::string scratchPath;  // the .shp being written
    size_t written = 0;       // features added
    bool failed = false;      // a write failed: the set is given up
    GDALDataset* dataSource = nullptr;
    OGRLayer* layer = nullptr;
    int type = 0;
};

}  // namespace casegen
