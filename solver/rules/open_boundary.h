// The open boundary of a top-level region: the radiation level of its ring
// cells, shared by the CPU solver and the device kernels. The builds choose
// their own cut-offs and least depth (see the callers); the arithmetic is
// this one.
#pragma once

#include <cmath>

#include "rules/host_device.h"
#include "rules/wet_dry.h"

namespace surge {

// Where a ring cell lies: one of the four corners or one of the four edges
// between them.
enum class RingCell { south_west, south_east, north_west, north_east, south, north, west, east };

// The old fluxes through the four faces of a ring cell. A face outside the
// region is never read.
struct CellFluxes {
    float east, west, north, south;
};

// The open boundary takes a ring cell deeper than `least_depth`.
SURGE_HD inline bool radiates(float h, float least_depth) { return h > least_depth; }

// Square of the mean of two fluxes along an edge.
SURGE_HD inline float mean_flux_square(float a, float b) {
    const float s = a + b;
    return s * (s * 0.25f);
}

// Squared flux magnitude of a ring cell and whether the flow enters the
// region there. A corner takes the fluxes through its two inner faces and
// counts as inflow when both point inward; an edge cell takes the flux
// through its inner face and the mean of the two fluxes along the edge, and
// counts as inflow when the inner flux points inward.
SURGE_HD inline float ring_flux_square(RingCell c, const CellFluxes& f, bool& inward) {
    switch (c) {
        case RingCell::south_west: inward = f.east > 0.0f && f.north > 0.0f; return f.east * f.east + f.north * f.north;
        case RingCell::south_east: inward = f.west < 0.0f && f.north > 0.0f; return f.west * f.west + f.north * f.north;
        case RingCell::north_west: inward = f.east > 0.0f && f.south < 0.0f; return f.east * f.east + f.south * f.south;
        case RingCell::north_east: inward = f.west < 0.0f && f.south < 0.0f; return f.west * f.west + f.south * f.south;
        case RingCell::south: inward = f.north > 0.0f; return f.north * f.north + mean_flux_square(f.east, f.west);
        case RingCell::north: inward = f.south < 0.0f; return f.south * f.south + mean_flux_square(f.east, f.west);
        case RingCell::west: inward = f.east > 0.0f; return f.east * f.east + mean_flux_square(f.north, f.south);
        case RingCell::east:
        default: inward = f.west < 0.0f; return f.west * f.west + mean_flux_square(f.north, f.south);
    }
}

// Radiation level of a ring cell of still-water depth h: the flux magnitude
// over the long-wave speed sqrt(g h), 0 when that magnitude is below `cut`,
// negative for inflow (so a cut inflow cell holds -0).
SURGE_HD inline float radiation_level(RingCell c, const CellFluxes& f, float h, float g, float cut) {
    bool inward;
    float v = sqrtf(ring_flux_square(c, f, inward)) / sqrtf(g * h);
    round_zero(cut, v);
    return inward ? -v : v;
}

// The same in a non-linear region, with the wet/dry rule: the level is cut
// below `cut` once signed (a cut cell holds +0) and a total depth below
// dry_depth dries the cell.
SURGE_HD inline void radiation_level_nl(RingCell c, const CellFluxes& f, float h, float g, float cut, float dry_depth,
                                        float& z, float& dz) {
    float v = radiation_level(c, f, h, g, cut);
    round_zero(cut, v);
    set_dz(dry_depth, h, v, dz);
    z = v;
}

}  // namespace surge
