#include "Region.h"

namespace casegen {

namespace {

const char* tag_of(RType kind) {
    switch (kind) {
        case TPG: return "TPG-R";
        case RCF: return "RCF-R";
        case CLD: return "CLD-R";
        case WBM: return "WBM-R";
        case WBH: return "WBH-R";
        case LSM: return "LSM-R";
        case VRT: return "VRT-R";
        case HRZ: return "HRZ-R";
        case IWH: return "IWH-R";
    }
    return "";
}

// Resizes a grid store to nx columns of ny cells and fills every cell.
template <class Cell>
void shape(std::vector<std::vector<Cell>>& store, int nx, int ny, const Cell& fill) {
    store.resize(static_cast<size_t>(std::max(nx, 0)));
    for (auto& column : store) column.assign(static_cast<size_t>(std::max(ny, 0)), fill);
}

}  // namespace

Region::Region(RType kind, const XML_REGION& element)
    : type(kind),
      tag(tag_of(kind)),
      RegionName(element.RegionName),
      RegionNo(element.RegionNo),
      BaseRegionNo(element.BaseRegionNo),
      EPSG(element.EPSG),
      isLatLon(element.EPSG == 4326 || element.EPSG == 4612 ? 1 : 0),
      GridSize(element.GridSize),
      NonLinearTerm(element.NonLinearTerm) {
    const XML_GRID* source = nullptr;
    switch (kind) {
        case TPG: source = &element.Topography; break;
        case RCF: source = &element.RoughnessCoefficient; break;
        case IWH: source = &element.WaveHeight; break;
        case CLD: fileName = element.ConstructionLineData.FileName; break;
        case LSM: fileName = element.LandMap.FileName; break;
        default: break;  // always produced, never read
    }
    if (source) {
        fileName = source->FileName;
        UniformValue = source->UniformValue;
    }
    convertFlag = fileName.empty();
    outFile = fileName;
}

void Region::Set2dStruct(int nx_, int ny_, double org_x_, double org_y_, double gridSize) {
    nx = nx_;
    ny = ny_;
    org_x = org_x_;
    org_y = org_y_;
    GridSize = gridSize;
}

void Region::Make2dStruct() { shape(values, nx, ny, UniformValue); }

void Region::Make2dStruct2() { shape(faceValues, nx, ny, std::array<double, 2>{UniformValue, UniformValue}); }

void Region::Make2dStructInt2() { shape(faceInts, nx, ny, std::array<int, 2>{0, 0}); }

void Region::FreeVecMem() {
    for (auto& column : values) std::vector<double>().swap(column);
    for (auto& w : windows) std::vector<float>().swap(w.values);
}

bool isSameRegion(const Region* a, const Region* b) {
    return a->nx == b->nx && a->ny == b->ny && a->org_x == b->org_x && a->org_y == b->org_y;
}

}  // namespace casegen
