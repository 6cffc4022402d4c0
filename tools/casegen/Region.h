// One grid of one kind of one region of the case, with the region's identity,
// the grid's frame and values, its time step and the path that the parameter
// files name for the kind.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DynamicParam.h"
#include "OndraXmlParameter.h"
#include "mapproject.h"

namespace casegen {

enum RType : int {
    TPG = 1,  // topography
    RCF,      // roughness coefficient
    CLD,      // construction line data
    WBM,      // wave-breaker map
    WBH,      // wave-breaker height
    LSM,      // land map
    VRT,      // vertical deformation
    HRZ,      // horizontal deformation term
    IWH,      // initial wave height
};

inline constexpr std::array<RType, 9> kAllKinds{TPG, RCF, CLD, WBM, WBH, LSM, VRT, HRZ, IWH};

// Grids of a region: [column from the west][row from the south], face grids
// holding the north face first and the east face second.
using CellValues = std::vector<std::vector<double>>;
using FaceValues = std::vector<std::vector<std::array<double, 2>>>;
using FaceInts = std::vector<std::vector<std::array<int, 2>>>;

// A point placed in a region's grid (0-based cell).
struct PosIJ {
    int i = 0;
    int j = 0;
    std::string name;
};

// Which list of a Region receives a placed point.
enum PointType : int { STATION = 0, COAST_EXTRACT = 1 };

// The region's identity, copied from its element.
struct RegionId {
    std::string RegionName;
    int RegionNo = 0;
    int BaseRegionNo = 0;  // below 1: no base region
    int EPSG = 0;
    int isLatLon = 0;  // 1 for EPSG 4326 or 4612
    int NonLinearTerm = 0;
};

// The grid files of the kind: the input the element names, the path the
// parameter files name, and whether the grid must be written as 2D Binary.
struct GridFiles {
    std::string fileName;
    std::string outFile;
    bool convertFlag = false;
    double UniformValue = 0.0;  // every cell's value when no file is given
};

// The grid: its frame, the storage its kind uses and the extremes read.
struct GridData {
    int nx = 0;
    int ny = 0;
    double org_x = 0.0;  // centre of the south-west cell
    double org_y = 0.0;
    double GridSize = 0.0;
    std::vector<InstantVal2d> windows;
    CellValues values;
    FaceValues faceValues;
    FaceInts faceInts;
    double valMax = 0.0;
    double valMin = 0.0;
};

// Nesting and time step.
struct TimeStep {
    double dt = 0.0;
    int stepFactor = 1;
    int timeStepRatio = 1;
    float minDX = 0.0f;  // cell size in metres of the CFL test
    int connectI = 0;
    int connectJ = 0;
    double cfl = 0.0;
};

// The points placed in the region and the files that list them.
struct RegionPoints {
    std::vector<PosIJ> stations;
    std::string staFile;
    std::vector<PosIJ> extracts;
    std::string coastExtractFile;
};

class Region {
public:
    static constexpr int FILE_MAX_PATH = 8191;
    static constexpr double G_ACC = 9.8;
    static constexpr double GR = 6371000.0;

    Region() = default;
    Region(RType kind, const XML_REGION& element);

    // Reads files.fileName: a 2D Binary file when ".bin" occurs after its
    // first character, otherwise a 2D ASCII file (marked for conversion). A
    // construction-line grid reads the Construction Line Data File forms.
    bool ReadFile();

    // Writes the grid as "<dir>/<tag3>_<RegionName>.bin" and names it in outFile.
    bool WriteBIN(const std::string& dir);
    // Names one grid per window and writes the time-window list file
    // "<dir>/<tag3>_<RegionName>.txt"; a region of another EPSG than the
    // deformation source gets none (outFile empty).
    bool SetDynamic(const std::string& dir, const DynamicParam& windowsOfCase, int sourceEpsg);

    // Colour-classed preview "<dir>/<tag3><suffix>_<RegionName>.tiff".
    bool WriteGeoTIFF(const std::string& dir, const std::string& colourTableFile, std::string suffix);

    // Land map from the topography, the construction-line and wave-breaker
    // faces and the tide level (cm): 0 sea joined to the border below 0 m,
    // 2 land below the tide joined to the sea, 1 other land. The grid must
    // already have nx columns of ny cells.
    bool MakeLandMap(const CellValues& topo, const FaceInts& cldFaces, const FaceInts& wbmFaces, int tideCm);
    // The tide level coded in the land map file's base name ("_P150" +1.50 m,
    // "_M050" -0.50 m) must be the case's (cm).
    bool CheckFileNameTide(int tideCm);

    // Lays the grid on another grid's frame: counts, origin and cell size.
    void Set2dStruct(int nx, int ny, double org_x, double org_y, double gridSize);
    void Make2dStruct();      // values: every cell UniformValue
    void Make2dStruct2();     // faceValues: both faces of every cell UniformValue
    void Make2dStructInt2();  // faceInts: both faces of every cell 0
    // Releases the one-value grid and the window fields (face grids stay).
    void FreeVecMem();

    // True when the grid lies inside the base grid described by the
    // arguments (prints "Comprisable:OK"); a base grid of another EPSG is
    // compared through the projection.
    bool CheckComprisable(tools::MapProjection& projection, int baseEpsg, double baseOrgX, double baseOrgY,
                          double baseGridSize, int baseNx, int baseNy);
    // A base region must come before the region in number order.
    bool CheckBaseOrder() const;
    // Chooses dt (the finer step or three times it) below the CFL limit.
    bool CalcDT(double finerDt, double limit);
    void SetStepRatio(int ratio) { step.timeStepRatio = ratio; }
    // CFL number of the grid's deepest water at time step dt.
    double CourantNumber(double dt) const;
    // Refuses a time step of the solver that is longer than the one CalcDT
    // chose when its CFL number exceeds the limit.
    bool CheckStepCFL(double solverDt, double limit) const;
    // Courant number c dt sqrt(1/dx^2 + 1/dy^2) of the deepest water with the
    // tide (m) added, c = sqrt(g (depth + tide)); dx is the east-west spacing
    // at the row farthest from the equator. 0 without water.
    double StableCourant(double dt, double tideMetres) const;
    // False after a report naming the region, its Courant number and the
    // largest stable step when the Courant number at dt exceeds 1: the
    // solver's explicit step would grow without bound.
    bool CheckStability(double dt, double tideMetres) const;

    // Places the point in the cell that holds it (a point on an edge goes to
    // the western or southern cell) and records it in `stations` or
    // `extracts`; false, with nothing changed, when the point is outside.
    bool FitPointToRegion(double x, double y, const std::string& name, PointType pointType);
    // As FitPointToRegion for a name that carries the cell size of its region
    // after its last "-M"; false when that size is another.
    bool FitPointToLayerRegion(double x, double y, const std::string& name, PointType pointType);
    // "<dir>/Dump1d_R%03d.txt" and "<dir>/CoastExtractPoint_<RegionName>.txt":
    // one line "i, j, name" (1-based cell) per recorded point.
    bool WriteStaFile(const std::string& dir);
    bool WriteExtFile(const std::string& dir);
    // One line with the centre of the south-west cell, or the north-west
    // corner, and the region number; the count of characters written.
    int WriteOriginXY(std::FILE* out) const;
    int WriteLeftupXY(std::FILE* out) const;

    // The kind's items of the two parameter files.
    bool WriteIWHConf(std::FILE* out) const;
    bool WriteCalParam(std::FILE* out) const;

    std::string tag3() const { return tag.substr(0, 3); }
    // "<dir>/<tag3>_<RegionName><extension>": the kind's grid (".bin") or
    // time-window list (".txt").
    std::string filePath(const std::string& dir, const char* extension) const {
        return dir + "/" + tag3() + "_" + id.RegionName + extension;
    }

    RType type = RType(0);
    std::string tag;
    RegionId id;
    GridFiles files;
    GridData grid;
    TimeStep step;
    RegionPoints points;

private:
    // Cell size in metres along x: the grid size, or for a latitude-longitude
    // grid the arc of the row of cell centres farther from the equator.
    double eastWestSpacing() const;
    // The nesting ratio of a grid in a base grid of the same kind of
    // coordinates: 3, with column and row counts that are multiples of 3.
    // Prints "Comprisable:OK" when it holds.
    bool checkNestingRatio(int baseEpsg, double baseGridSize) const;
    bool readBinary();
    bool readBinaryConstLines();
    bool readText();
    // One face read from construction line data: crest height and id.
    struct FaceRead {
        double height = 0.0;
        int id = 0;
    };
    // Extremes, the count check and the distribution over the grid, then
    // the echo: cell values row by row, or face pairs row by row.
    bool complete(const std::vector<double>& cells, long long dataNum);
    bool complete(const std::vector<FaceRead>& faces, long long dataNum);
    bool checkCount(long long dataNum, long long perCell) const;
    void echo(long long dataNum) const;
};

// Equal counts and origins (cell sizes are not compared).
bool isSameRegion(const Region* a, const Region* b);

}  // namespace casegen
