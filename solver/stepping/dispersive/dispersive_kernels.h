// Dispersive (non-hydrostatic) momentum of one region, in three stages:
// provisional fluxes from the long-wave equations, a correction potential psi
// from the five-point system
//   psi - (h/3) div(h grad psi) = -(h/3) div(provisional forcing)
// over the cells deeper than min_depth, solved by m1bcgs, and the fluxes
// corrected by dt h grad(psi). Each writes the new fluxes m(.,2), n(.,2).
#pragma once

#include <ostream>

#include "state/tsunami.h"

namespace surge {

// Settings of the run that enter a dispersive step.
struct DispersiveSettings {
    float loading_coef = 0.0f;  // gravity (1 - coef) * gg in the slope terms
    float flow_lim = 0.0f;      // non-linear regions: velocity limit, m/s; off unless above gx
    float froude_lim = 0.0f;    // non-linear regions: Froude-number limit; off unless above gx
    double conv_val = 0.0;      // tolerance of the solve, absolute and relative
    int max_iter = 0;           // iteration limit of the solve
    float min_depth = 0.0f;     // a cell enters the system only when deeper than this, m
};

// The kinds of dispersive step; each names its work arrays in its own way.
enum class DispersiveKind { Linear, NonLinear, Spherical };

// Sizes the region's dispersive work arrays for its kind, once; an allocation
// failure ends the run with code 102 and the array's label.
void alloc_dispersive_work(std::ostream& out, RegionState& rg, DispersiveKind kind);

// Linear Cartesian region.
void momentum_disp(std::ostream& out, RegionState& rg, const DispersiveSettings& set);
// Non-linear Cartesian region: run-up face depths, upwind advection, explicit
// Manning friction, then the correction and the flow and Froude limits. The
// face depths dm, dn must have been set by caldmn for this step; the region's
// non-linear work arrays must have been sized (alloc_nlmomentum_work).
void nlmomentum_disp(std::ostream& out, RegionState& rg, const DispersiveSettings& set);
// Linear latitude-longitude region (spacings in degrees), with Coriolis terms
// and the region's per-row constants.
void momentum_disp_spher(std::ostream& out, RegionState& rg, const DispersiveSettings& set);

// Builds the Cartesian system from the still-water depths and the forcing
// f1, f2 of the work arrays, sets the initial guess into psi (which must hold
// 0), solves, writes one line and returns the solver's outcome (m1bcgs).
int poissoneq_disp(std::ostream& out, RegionState& rg, const DispersiveSettings& set);
// The same for a latitude-longitude region (forcing f1g, f2g).
int poissoneq_disp_spher(std::ostream& out, RegionState& rg, const DispersiveSettings& set);

}  // namespace surge
