// One fault parameter file: its rectangular sub-faults, the rupture time
// windows they form, and their sea-floor deformation on a region grid.
#pragma once

#include <string>
#include <vector>

#include "ConfReader.h"
#include "DynamicParam.h"

namespace sourcegen {

// One sub-fault. The reference point is the end of the upper edge from which
// the strike points; the plane reaches `length` along the strike and `width`
// down the dip, dipping to the right of the strike direction.
struct FAULT_PARAM {
    double org_x = 0.0;     // x (m) or longitude (degrees) of the reference point
    double org_y = 0.0;     // y (m) or latitude (degrees)
    double depth2 = 0.0;    // depth term (m) added to the local topography when there are several sub-faults
    double depth = 0.0;     // depth (m) of the reference point when there is one sub-fault
    double strike = 0.0;    // degrees clockwise from north
    double dip = 0.0;       // degrees
    double rake = 0.0;      // degrees
    double length = 0.0;    // m, along the strike
    double width = 0.0;     // m, down the dip
    double slip = 0.0;      // m
    double lagtime = 0.0;   // s, start of the rupture
    double duration = 0.0;  // s, length of the rupture
};

class Fault {
public:
    Fault() = default;
    explicit Fault(const PARAM_FAULT& p) : fileName(p.fileName), coordType(p.coordType) {}

    // Appends the sub-faults of the file to `params`; false after an error block.
    bool ReadFile();

    // Appends to the window list every (lag time, duration) pair of this
    // fault's sub-faults that the list does not hold yet, in order of first
    // occurrence. Always true.
    bool SetDynamicParam(std::vector<DYNAMIC_PARAM>& windows) const;

    // Sea-floor deformation of every sub-fault on one region grid (Okada's
    // half-space solution with mu = arg 1, lambda = arg 2), added to the
    // vertical-deformation window grids and, with horizontalFlag 1, the
    // horizontal-deformation term (depth slope times horizontal displacement,
    // where the sea floor lies below -hrzDepthLimit) to the HRZ window grids.
    // Grids and topography hold cell (i, j) at i*ny + j; the cell centre is
    // (x0 + i*cell, y0 + j*cell), in metres or, for a latitude-longitude
    // region, in degrees: then the cells within the cut-off distance of each
    // sub-fault are projected to the UTM zone of its reference point. A
    // tolerance above 1e-5 skips cells far from a sub-fault and takes the
    // point source for moderately far ones. False after an error block: a
    // negative tolerance, a region whose coordinate type differs from the
    // fault's or is neither 0 nor 1, grids that do not fit, a failed
    // projection.
    bool Deform2D(float mu, float lambda, float hrzDepthLimit, double tolerance, int horizontalFlag,
                  int regionCoordType, int nx, int ny, double x0, double y0, float cell,
                  const std::vector<float>& topography, std::vector<InstantVal2d>& vrt,
                  std::vector<InstantVal2d>& hrz, DynamicParam windows) const;

    void FreeVecMem();

    std::string fileName;
    int coordType = 0;
    std::vector<FAULT_PARAM> params;
};

}  // namespace sourcegen
