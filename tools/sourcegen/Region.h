// One grid kind of one region: the topography read from the region's file,
// or the window grids (one per rupture time window) of the initial height,
// the vertical deformation or the horizontal-deformation term.
//
// Every grid is held column by column: cell (ix, iy), column ix from the
// west and row iy from the south, both from 0, at index ix*ny + iy. Files
// hold rows from the south, x fastest; the reader and writer transpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ConfReader.h"
#include "DynamicParam.h"

namespace sourcegen {

enum class RType { TPG = 1, IWH = 2, VRT = 3, HRZ = 4 };

class Region {
public:
    Region(RType kind, const PARAM_REGION& p);

    // Reads the topography named by fileName: a 2D Binary file when the name
    // holds ".bin" after its first character, else a 2D ASCII file. False
    // after an error block.
    bool ReadFile();

    void Set2dStruct(int nx, int ny, double org_x, double org_y, double dx);
    // One window grid of nx*ny zeros per window.
    void InitWindows(std::size_t count);

    // Writes every window grid as "<dir>/<tag>_<name>_<valid time>s.bin" and
    // the list file "<dir>/<tag>_<name>.txt" naming them with their valid and
    // rise times, as the solver reads it. False after an error block.
    bool WriteBINDynamic(const std::string& dir, const DynamicParam& windows) const;

    // The grid file path of every window, in list order. Windows whose valid
    // times truncate to the same second get the window's order appended to
    // the later name.
    std::vector<std::string> WindowPaths(const std::string& dir, const DynamicParam& windows) const;

    // Smooths every window grid of the initial height with the Kajiura filter
    // for the local depth (-topography) on cells deeper than 10 m. Samples
    // beyond the region's cell centres come from the parent (base region
    // number > 0): the sum of its vertical-deformation and horizontal-term
    // window grids (the latter may be empty), over its own geometry; samples
    // outside both count as 0. A latitude-longitude region converts the
    // sample offsets from metres to degrees per axis. Runs on all OpenMP
    // threads with the same result as on one. False after an error block
    // when the grids do not fit their sizes or the window list.
    bool KajiuraFilterNesting(const std::vector<float>& topography, int parentRegionNo, int parentNx, int parentNy,
                              double parentOrgX, double parentOrgY, float parentDx,
                              const std::vector<InstantVal2d>& parentVrt, const std::vector<InstantVal2d>& parentHrz);

    void FreeVecMem();

    RType type;
    std::string tag;
    int nx = 0;
    int ny = 0;
    double org_x = 0.0;
    double org_y = 0.0;
    double x_max = 0.0;
    double y_max = 0.0;
    int64_t dataNum = 0;
    int coordType = 0;
    float dx = 0.0f;
    float dy = 0.0f;
    std::vector<InstantVal2d> windows;
    std::vector<float> data;
    std::vector<float> work;
    std::vector<float> parentWork;
    float valMax = 0.0f;
    float valMin = 0.0f;
    std::string name;
    int regionNo = 0;
    int baseRegionNo = 0;
    std::string fileName;

private:
    bool ReadBinary();
    bool ReadAscii();
    void StoreTransposed(const std::vector<float>& rows);
};

// The longest grid path that the solver reads from a time-window list.
inline constexpr std::size_t kSolverMaxPath = 256;

}  // namespace sourcegen
