// Per-cell arithmetic of the dispersive correction, shared by the CPU solver
// and the device kernels so that both form the same bits: the five-point
// product and the modified incomplete-LU factorisation and sweeps of the
// potential's solve, and the Cartesian rows, right side, starting value and
// flux correction. A coupling to a cell beyond the grid enters as 0.
#pragma once

#include "rules/host_device.h"

namespace surge {

// Row of the five-point matrix at one cell times x: centre, west, south,
// east and north couplings with their cells' values.
SURGE_HD inline double five_point_product(double a0, double x, double a1, double xw, double a2, double xs, double a3,
                                          double xe, double a4, double xn) {
    return a0 * x + a1 * xw + a2 * xs + a3 * xe + a4 * xn;
}

// Inverse pivot of the incomplete LU factorisation at one cell from the
// inverse pivots dw, ds of its west and south neighbours and their east and
// north couplings; am weights the discarded fill-in (0: plain ILU(0)).
SURGE_HD inline double milu_inverse_pivot(double a0, double a1, double dw, double a3w, double a4w, double a2, double ds,
                                          double a4s, double a3s, double am) {
    return 1.0 / (a0 - a1 * dw * (a3w + am * a4w) - a2 * ds * (a4s + am * a3s));
}

// Forward sweep at one cell: b less the west and south couplings, scaled.
SURGE_HD inline double forward_sweep_value(double b, double a1, double dw, double yw, double a2, double ds, double ys) {
    return b - a1 * dw * yw - a2 * ds * ys;
}

// Backward sweep at one cell: d (w less the east and north couplings).
SURGE_HD inline double backward_sweep_value(double d, double w, double a3, double ye, double a4, double yn) {
    return d * (w - a3 * ye - a4 * yn);
}

// Forcing of a Cartesian face (flux change per second from the pressure
// gradient): face depth h, gravity over the spacing gd, levels za behind and
// zb ahead of the face.
SURGE_HD inline float cartesian_disp_forcing(float h, float gd, float zb, float za) { return h * gd * (zb - za); }

// The provisional flux: the old one less dt times the forcing.
SURGE_HD inline float provisional_flux(float q1, float f, float dt) { return q1 - f * dt; }

// Couplings of one cell of a Cartesian region's potential system:
//   psi - (h/3) div(h grad psi), h the face depths, spacings dx, dy.
struct FivePointRow {
    double centre, west, south, east, north;
};

SURGE_HD inline FivePointRow cartesian_disp_row(float hz, float hm_w, float hm_e, float hn_s, float hn_n, float dx2,
                                                float dy2) {
    const double h3 = static_cast<double>(hz) * (1.0 / 3.0);
    FivePointRow a;
    a.west = -h3 * hm_w / dx2;
    a.east = -h3 * hm_e / dx2;
    a.south = -h3 * hn_s / dy2;
    a.north = -h3 * hn_n / dy2;
    a.centre = 1.0 - (a.west + a.east + a.south + a.north);
    return a;
}

// Right side: -(h/3) times the divergence of the provisional forcing.
SURGE_HD inline double cartesian_disp_rhs(float hz, float f1, float f1w, float f2, float f2s, float dx, float dy) {
    const float qx = (f1 - f1w) / dx;
    const float qy = (f2 - f2s) / dy;
    return -(static_cast<double>(hz) * (1.0 / 3.0)) * (static_cast<double>(qx) + static_cast<double>(qy));
}

// Starting value of the potential where it is not near 0 from the start:
// the one that the flux change of this step implies there. dm, dn: the
// change of the east and the north flux less that of the west and the south
// one; dxdt: spacing times time step.
SURGE_HD inline double cartesian_disp_guess(float hz, float dm, float dn, float dxdt) {
    return static_cast<double>(hz) * (1.0 / 3.0) / dxdt * (static_cast<double>(dm) + dn);
}

// Change of a face's flux over the step less that of the face behind it
// (new and old levels q2, q1 of the face, q2b, q1b of the one behind).
SURGE_HD inline float flux_change_difference(float q2, float q1, float q2b, float q1b) { return q2 - q1 - q2b + q1b; }

// A provisional flux corrected by the potential's difference across its
// face, weighted with cw (face depth times dt over spacing).
SURGE_HD inline float disp_corrected_flux(float v, float cw, double dpsi) {
    return static_cast<float>(v + static_cast<double>(cw) * dpsi);
}

}  // namespace surge
