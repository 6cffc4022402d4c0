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

struct FeatureDeleter {
    void operator()(OGRFeature* f) const { OGRFeature::DestroyFeature(f); }
};
using FeaturePtr = std::unique_ptr<OGRFeature, FeatureDeleter>;

// Width of the "Slip" field; its decimals keep the slip as given (a real
// field of no decimals would round every slip to whole metres).
constexpr int kFieldWidth = 32;
constexpr int kSlipDecimals = 15;

// True when the shapefile opens with one layer of `features` features, each
// read whole with its geometry, and its reference system: a write cut short
// (a full disk, a size limit) leaves no shapefile of that content. GDAL
// reports no failure while it writes the .prj, so a cut one shows only here,
// as a reference system that does not read.
bool readsBack(const std::string& path, size_t features) {
    tools::QuietGdal quiet;
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    GDALDataset* ds =
        GDALDataset::FromHandle(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr));
    if (!ds) return false;
    OGRLayer* l = ds->GetLayerCount() == 1 ? ds->GetLayer(0) : nullptr;
    bool ok = l && l->GetSpatialRef() && l->GetLayerDefn()->GetFieldIndex("Name") >= 0;
    if (ok) {
        CPLErrorReset();
        size_t read = 0;
        for (FeaturePtr f(l->GetNextFeature()); f && ok; f.reset(l->GetNextFeature()), ++read)
            ok = f->GetGeometryRef() != nullptr;
        ok = ok && read == features && CPLGetLastErrorType() != CE_Failure && CPLGetLastErrorType() != CE_Fatal;
    }
    GDALClose(ds);
    return ok;
}

// Companions an earlier set may hold that a new set does not: an index of
// the earlier shapes would mislead a reader of the new ones.
constexpr const char* kStaleCompanions[] = {".sbn", ".sbx", ".qix", ".qpj", ".idm", ".ind"};

}  // namespace

Shapefile::Shapefile() { GDALAllRegister(); }

Shapefile::~Shapefile() { close(); }

bool Shapefile::close() {
    if (!dataSource) return true;
    {
        tools::QuietGdal quiet;
        CPLErrorReset();
        GDALClose(dataSource);
        failed = failed || CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal;
    }
    dataSource = nullptr;
    layer = nullptr;
    type = 0;
    bool ok = !failed && readsBack(scratchPath, written);
    if (ok && !scratch.commit()) ok = fail(("Shapefile::close() -> " + scratch.cause()).c_str());
    scratch.discard();
    if (!ok) return false;
    // The companions of the .shp, named by the path without its extension.
    const size_t dot = target.rfind('.');
    const std::string stem = dot == std::string::npos ? target : target.substr(0, dot);
    for (const char* extension : kStaleCompanions) {
        const std::string file = stem + extension;
        struct stat st;
        if (::lstat(file.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) std::remove(file.c_str());
    }
    return true;
}

bool Shapefile::finish(bool ok, size_t features) {
    failed = failed || !ok || written != features;
    return close() && ok;
}

bool Shapefile::abandon(const char* what) {
    failed = true;
    close();
    return fail(what);
}

bool Shapefile::create(const std::string& path, ShapeType shapeType, uint32_t epsg) {
    tools::QuietGdal quiet;
    close();
    target = path;
    written = 0;
    failed = false;
    type = shapeType;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    if (!driver) {
        type = 0;
        return fail("Shapefile::create() -> OGRSFDriverRegistrar::GetRegistrar()->GetDriverByName()");
    }
    // An earlier set at the path stays until this one is complete. The
    // files are made with the layer: where the scratch folder cannot be
    // made, that is the call that fails.
    if (!scratch.open(path)) {
        type = 0;
        return fail("Shapefile::create() -> OGRDataSource::CreateLayer()");
    }
    scratchPath = scratch.inside(path);
    dataSource = driver->Create(scratchPath.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!dataSource) {
        type = 0;
        scratch.discard();
        return fail("Shapefile::create() -> OGRSFDriver::CreateDataSource()");
    }
    OGRSpatialReference srs;
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (srs.importFromEPSG(static_cast<int>(epsg)) != OGRERR_NONE)
        return abandon("Shapefile::create() -> OGRSpatialReference::importFromEPSG()");
    const char* options[] = {"ENCODING=UTF-8", nullptr};
    layer =
        dataSource->CreateLayer("Layer", &srs, static_cast<OGRwkbGeometryType>(shapeType), const_cast<char**>(options));
    if (!layer) return abandon("Shapefile::create() -> OGRDataSource::CreateLayer()");
    OGRFieldDefn name("Name", OFTString);
    name.SetWidth(kFieldWidth);
    if (layer->CreateField(&name, TRUE) != OGRERR_NONE)
        return abandon("Shapefile::create() -> OGRLayer::CreateField(Name)");
    if (shapeType == POLYGON) {
        OGRFieldDefn slip("Slip", OFTReal);
        slip.SetWidth(kFieldWidth);
        slip.SetPrecision(kSlipDecimals);
        if (layer->CreateField(&slip, TRUE) != OGRERR_NONE)
            return abandon("Shapefile::create() -> OGRLayer::CreateField(Slip)");
    }
    return true;
}

bool Shapefile::writePoint(const std::string& name, const Point& point) {
    if (!layer || type != POINT) {
        failed = true;  // a feature the caller wanted is not in the set
        return fail("Shapefile::writePoint() -> Layer null or Type not POINT");
    }
    tools::QuietGdal quiet;
    FeaturePtr feature(OGRFeature::CreateFeature(layer->GetLayerDefn()));
    feature->SetField("Name", name.c_str());
    OGRPoint geometry(point.x, point.y);
    feature->SetGeometry(&geometry);
    if (layer->CreateFeature(feature.get()) != OGRERR_NONE) {
        failed = true;
        return fail("Shapefile::writePoint() -> OGRLayer::CreateFeature()");
    }
    ++written;
    return true;
}

bool Shapefile::writePolygon(const std::string& name, const std::string& fieldName, double value,
                             const std::array<double, 5>& xs, const std::array<double, 5>& ys) {
    if (!layer || type != POLYGON) {
        failed = true;  // a feature the caller wanted is not in the set
        return fail("Shapefile::writePolygon() -> Layer null or Type not POLYGON");
    }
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
    if (layer->CreateFeature(feature.get()) != OGRERR_NONE) {
        failed = true;
        return fail("Shapefile::writePolygon() -> OGRLayer::CreateFeature()");
    }
    ++written;
    return true;
}

}  // namespace casegen
