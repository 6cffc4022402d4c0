// The nesting exchange and calculation control of the device build: the
// same passes as the CPU solver's, with the field work on the device.
#include "gpu_exchange.h"

#include "nesting/calc_control.h"

namespace surge {

// Gives update_cal_flag a probe for child r: the largest absolute level on its edge, taken on the
// device. The Cartesian kernel serves a child whose parent shares its coordinates, the spherical
// kernel a child under a latitude-longitude parent, and any other pairing returns 0.
void gpu_update_cal_flag(GpuSolver& g, int step) {
    Tsunami& ts = g.s.ts;
    DeviceLayer& layer = g.layer;
    update_cal_flag(g.s, step, [&ts, &layer](int r) {
        const RegionState& c = ts.region(r);
        const RegionState& p = ts.region(c.base);
        float v = 0.0f;
        if (p.coordinate == c.coordinate)
            layer.deRariruvEdgeAbsMaxZCart(r, c.base, c.cnum, v);
        else if (p.coordinate == Coordinates::latlon)
            layer.deRariruvEdgeAbsMaxZSph(r, c.base, c.cnum, v);
        return v;
    });
}

// A child that shares its parent's coordinates joins its levels in with the parent's nl. A
// Cartesian child in a latitude-longitude parent goes through the sphere/plane interpolation with
// its own nl and the parent's cell count. Other pairings send nothing back.
void gpu_level_feedback(GpuSolver& g, int r) {
    const RegionState& c = g.s.ts.region(r);
    const RegionState& p = g.s.ts.region(c.base);
    if (c.coordinate == p.coordinate)
        g.layer.deRariruvJointZ(r, c.base, to_int(p.nl));
    else if (p.coordinate == Coordinates::latlon && c.coordinate == Coordinates::cartesian)
        g.layer.deRariruvInterpolateC2SBoundary(r, c.base, to_int(c.nl), p.cnum);
}

void gpu_boundary_fluxes(GpuSolver& g, int r, int step) {
    const RegionState& c = g.s.ts.region(r);
    const RegionState& p = g.s.ts.region(c.base);
    // For shared coordinates the kernel gets p.rt / c.rt, the child's steps per parent step
    // (parent 4, child 1 gives 4), to spread the parent's fluxes over them.
    if (c.coordinate == p.coordinate)
        g.layer.deRariruvJointMN(r, c.base, p.rt / c.rt, step, c.rt);
    else if (p.coordinate == Coordinates::latlon && c.coordinate == Coordinates::cartesian)
        g.layer.deRariruvInterpolateS2CBoundary(r, c.base);
}

}  // namespace surge
