#include "Shapefile.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "gdal_quiet.h"

namespace casegen {

namespace {

bool fail(const char* what) {
    std::printf("Error : %s\n", what);
    std::fflush(stdout);
    return false;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct FeatureDeleter {
    void operator()(OGRFeature* f) const { OGRFeature::DestroyFeature(f); }
};
using FeaturePtr = std::unique_ptr<OGRFeature, FeatureDeleter>;

// Width of the "Slip" field; its decimals keep the slip as given (a real
// field of no decimals would round every slip to whole metres).
constexpr int kFieldWidth = 32;
constexpr int kSlipDecimals = 15;

// True when the shapefile opens with one layer of `features` features: what
// a failed flush of the closing leaves is not a shapefile of that content.
bool readsBack(const std::string& path, size_t features) {
    tools::QuietGdal quiet;
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    GDALDataset* ds =
        GDALDataset::FromHandle(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr));
    if (!ds) return false;
    OGRLayer* l = ds->GetLayerCount() == 1 ? ds->GetLayer(0) : nullptr;
    const bool ok = l && l->GetFeatureCount(TRUE) == static_cast<GIntBig>(features) &&
                    l->GetLayerDefn()->GetFieldIndex("Name") >= 0;
    GDALClose(ds);
    return ok;
}

}  // namespace

Shapefile::Shapefile() { GDALAllRegister(); }

Shapefile::~Shapefile() { close(); }

bool Shapefile::close() {
    bool ok = true;
    if (dataSource) {
        tools::QuietGdal quiet;
        CPLErrorReset();
        GDALClose(dataSource);
        ok = CPLGetLastErrorType() != CE_Failure && CPLGetLastErrorType() != CE_Fatal;
    }
    dataSource = nullptr;
    layer = nullptr;
    type = 0;
    return ok;
}

bool Shapefile::finish(const std::string& path, bool ok, size_t features) {
    ok = close() && ok;
    if (ok) ok = readsBack(path, features);
    if (ok) return true;
    // The companions of the .shp, named by the path without its extension.
    const size_t dot = path.rfind('.');
    const std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
        const std::string file = stem + extension;
        struct stat st;
        if (::lstat(file.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) std::remove(file.c_str());
    }
    return false;
}

bool Shapefile::create(const std::string& path, ShapeType shapeType, uint32_t epsg) {
    tools::QuietGdal quiet;
    close();
    type = shapeType;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    if (!driver) {
        type = 0;
        return fail("Shapefile::create() -> OGRSFDriverRegistrar::GetRegistrar()->GetDriverByName()");
    }
    if (isRegularFile(path)) driver->Delete(path.c_str());
    dataSource = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!dataSource) {
        type = 0;
        return fail("Shapefile::create() -> OGRSFDriver::CreateDataSource()");
    }
    OGRSpatialReference srs;
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (srs.importFromEPSG(static_cast<int>(epsg)) != OGRERR_NONE) {
        close();
        return fail("Shapefile::create() -> OGRSpatialReference::importFromEPSG()");
    }
    const char* options[] = {"ENCODING=UTF-8", nullptr};
    layer =
        dataSource->CreateLayer("Layer", &srs, static_cast<OGRwkbGeometryType>(shapeType), const_cast<char**>(options));
    if (!layer) {
        close();
        return fail("Shapefile::create() -> OGRDataSource::CreateLayer()");
    }
    OGRFieldDefn name("Name", OFTString);
    name.SetWidth(kFieldWidth);
    if (layer->CreateField(&name, TRUE) != OGRERR_NONE) {
        close();
        return fail("Shapefile::create() -> OGRLayer::CreateField(Name)");
    }
    if (shapeType == POLYGON) {
        OGRFieldDefn slip("Slip", OFTReal);
        slip.SetWidth(kFieldWidth);
        slip.SetPrecision(kSlipDecimals);
        if (layer->CreateField(&slip, TRUE) != OGRERR_NONE) {
            close();
            return fail("Shapefile::create() -> OGRLayer::CreateField(Slip)");
        }
    }
    return true;
}

bool Shapefile::writePoint(const std::string& name, const Point& point) {
    if (!layer || type != POINT) return fail("Shapefile::writePoint() -> Layer null or Type not POINT");
    tools::QuietGdal quiet;
    FeaturePtr feature(OGRFeature::CreateFeature(layer->GetLayerDefn()));
    feature->SetField("Name", name.c_str());
    OGRPoint geometry(point.x, point.y);
    feature->SetGeometry(&geometry);
    if (layer->CreateFeature(feature.get()) != OGRERR_NONE)
        return fail("Shapefile::writePoint() -> OGRLayer::CreateFeature()");
    return true;
}

bool Shapefile::writePolygon(const std::string& name, const std::string& fieldName, double value,
                             const std::array<double, 5>& xs, const std::array<double, 5>& ys) {
    if (!layer || type != POLYGON) return fail("Shapefile::writePolygon() -> Layer null or Type not POLYGON");
    tools::QuietGdal quiet;
    FeaturePtr feature(OGRFeature::CreateFeature(layer->GetLayerDefn()));
    feature->SetField("Name", name.c_str());
    feature->SetField(fieldName.c_str(), value);
    auto ring = std::make_unique<OGRLinearRing>();
    for (size_t k = 0; k < xs.size(); ++k) ring->addPoint(xs[k], ys[k]);
    ring->closeRings();
    OGRPolygon polygon;
    polygon.addRingDirectly(ring.release());
    feature->SetGeometry(&polygon);
    if (layer->CreateFeature(feature.get()) != OGRERR_NONE)
        return fail("Shapefile::writePolygon() -> OGRLayer::CreateFeature()");
    return true;
}

}  // namespace casegen
