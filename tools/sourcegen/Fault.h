// One fault parameter file: its rectangular sub-faults, the rupture time
// windows they form, and their sea-floor deformation on a region grid.
#pragma once

#include <string>
#include <vector>

#include "ConfReader.h"
#include "DynamicParam.h"
#include "fault_line.h"
#include "mapproject.h"

namespace sourcegen {

// One sub-fault. The reference point is the end of the upper edge from which
// the strike points; the plane reaches `length` along the strike and `width`
// down the dip, dipping to the right of the strike direction.
// One sub-fault: the columns of its line (depth2 is added to the local
// topography when there are several sub-faults; depth is used when there is one).
struct FAULT_PARAM : tools::FaultLine {};

// Settings of a deformation: the medium's Lame constants mu and lambda, the
// depth below which the sea floor takes the horizontal term (hrzDepthLimit,
// m), the near-far tolerance, and the horizontal term's switch (1 on).
struct DeformSettings {
    float mu, lambda, hrzDepthLimit;
    double tolerance;
    int horizontalFlag;
};

// The region grid a deformation is formed on: its coordinate type (0
// Cartesian, 1 latitude-longitude), nx x ny cells, the centre (x0, y0) of
// cell (0, 0) and the spacing.
struct DeformGrid {
    int coordType;
    int nx, ny;
    double x0, y0;
    float cell;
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
    // half-space solution with the settings' mu and lambda), added to the
    // vertical-deformation window grids and, with horizontalFlag 1, the
    // horizontal-deformation term (depth slope times horizontal displacement,
    // where the sea floor lies below -hrzDepthLimit) to the HRZ window grids.
    // Grids and topography hold cell (i, j) at i*ny + j; the cell centre is
    // (x0 + i*cell, y0 + j*cell), in metres or, for a latitude-longitude
    // region, in degrees: then the cells within the cut-off distance of each
    // sub-fault are projected with `projection` to the UTM zone of its
    // reference point. A
    // tolerance above 1e-5 skips cells far from a sub-fault and takes the
    // point source for moderately far ones. False after an error block: a
    // negative tolerance, a region whose coordinate type differs from the
    // fault's or is neither 0 nor 1, grids that do not fit, a failed
    // projection, a sub-fault whose field is not a finite number everywhere
    // (named by its file line).
    bool Deform2D(const DeformSettings& set, const DeformGrid& grid, const std::vector<float>& topography,
                  std::vector<InstantVal2d>& vrt, std::vector<InstantVal2d>& hrz, const DynamicParam& windows,
                  tools::MapProjection& projection) const;

    void FreeVecMem();

    std::string fileName;
    int coordType = 0;
    std::vector<FAULT_PARAM> params;
    std::vector<std::size_t> lines;  // the file line of each sub-fault, for the reports
};

}  // namespace sourcegen
