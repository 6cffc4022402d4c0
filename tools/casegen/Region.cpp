/*
 * Builds a Region for one kind of grid from its XML region element, and shapes, releases and
 * compares its grid storage. The constructor fixes the kind's tag and identity, and takes from the
 * element the input file and uniform value that the kind uses. Set2dStruct then sets a frame, and
 * one of the Make2dStruct methods sizes the storage of that kind, filled with the uniform value or
 * with zeros. FreeVecMem gives back the one-value grid and the window fields and keeps the face
 * grids.
 */
#include "Region.h"

namespace casegen {

namespace {

// Each RType maps to a five-character tag whose first three letters tag3 puts in file names; a
// value outside the enum gets an empty tag.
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
    // A negative count sizes to zero, e.g. nx -2 leaves no columns.
    store.resize(static_cast<size_t>(std::max(nx, 0)));
    for (auto& column : store) column.assign(static_cast<size_t>(std::max(ny, 0)), fill);
}

}  // namespace

Region::Region(RType kind, const XML_REGION& element)
    : type(kind),
      tag(tag_of(kind)),
      id{element.RegionName,
         element.RegionNo,
         element.BaseRegionNo,
         element.EPSG,
         element.EPSG == 4326 || element.EPSG == 4612 ? 1 : 0,
         element.NonLinearTerm} {
    grid.GridSize = element.GridSize;
    const XML_GRID* source = nullptr;
    // Topography, roughness and initial wave height take both a file name and a uniform value,
    // while construction lines and the land map take only a file name. The other kinds keep an
    // empty name.
    switch (kind) {
        case TPG: source = &element.Topography; break;
        case RCF: source = &element.RoughnessCoefficient; break;
        case IWH: source = &element.WaveHeight; break;
        case CLD: files.fileName = element.ConstructionLineData.FileName; break;
        case LSM: files.fileName = element.LandMap.FileName; break;
        default: break;  // always produced, never read
    }
    if (source) {
        files.fileName = source->FileName;
        files.UniformValue = source->UniformValue;
    }
    files.convertFlag = files.fileName.empty();
    files.outFile = files.fileName;
}

void Region::Set2dStruct(int nx, int ny, double org_x, double org_y, double gridSize) {
    grid.nx = nx;
    grid.ny = ny;
    grid.org_x = org_x;
    grid.org_y = org_y;
    grid.GridSize = gridSize;
}

void Region::Make2dStruct() { shape(grid.values, grid.nx, grid.ny, files.UniformValue); }

void Region::Make2dStruct2() {
    shape(grid.faceValues, grid.nx, grid.ny, std::array<double, 2>{files.UniformValue, files.UniformValue});
}

void Region::Make2dStructInt2() { shape(grid.faceInts, grid.nx, grid.ny, std::array<int, 2>{0, 0}); }

void Region::FreeVecMem() {
    // Swapping with an empty vector gives back the capacity, which clear would keep; the list of
    // columns itself keeps its length.
    for (auto& column : grid.values) std::vector<double>().swap(column);
    for (auto& w : grid.windows) std::vector<float>().swap(w.values);
}

bool isSameRegion(const Region* a, const Region* b) {
    const GridData& p = a->grid;
    const GridData& q = b->grid;
    return p.nx == q.nx && p.ny == q.ny && p.org_x == q.org_x && p.org_y == q.org_y;
}

}  // namespace casegen
