/*
 * Adapts the tools' projection for the solver. Initialization builds it from two EPSG codes and
 * stops the run when it refuses them. The conversions pass whole arrays through it, and finalize
 * releases it. The conversions dereference the held object, so initialization must come first.
 */
#include "input/mapproject.h"

#include <vector>

#include "../tools/common/mapproject.h"
#include "console/error.h"

namespace surge {

MapProjection::MapProjection() = default;
MapProjection::~MapProjection() = default;

void MapProjection::mapproject_initialize_(std::ostream& out, int ll_code, int xy_code) {
    proj_ = std::make_unique<tools::MapProjection>(out);
    if (!proj_->initialize_using_epsg(ll_code, xy_code)) {
        out << " Map projection cannot be created: EPSG:" << ll_code << " -> EPSG:" << xy_code << '\n';
        er_stop(out, kCodeCoordinates);
    }
}

void MapProjection::ll2xy_(int count, const double* lon, const double* lat, double* east, double* north) const {
    if (count <= 0) return;
    // Clamps a copy, so the caller's longitudes stay unchanged; 181.5 is converted as 179.
    std::vector<double> clamped(lon, lon + count);
    for (double& l : clamped)
        if (l > 179.0) l = 179.0;
    proj_->ll2xy(count, clamped.data(), lat, east, north);
}

void MapProjection::xy2ll_(int count, double* lon, double* lat, const double* east, const double* north) const {
    if (count <= 0) return;
    proj_->xy2ll(count, lon, lat, east, north);
}

void MapProjection::mapproject_finalize_() { proj_.reset(); }

}  // namespace surge
