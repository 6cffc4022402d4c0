// Latitude-longitude regions: per-row metric and Coriolis constants and the
// linear long-wave kernels on the sphere. Columns step eastward by dxy[0]
// degrees of longitude, rows northward by dxy[1] degrees of latitude, and
// origin is the centre of the south-west cell.
#pragma once

#include "rules/spherical.h"
#include "state/tsunami.h"

namespace surge {

struct Solver;

// Twice the earth's rotation rate, 1/s: the Coriolis parameter is 2 Omega sin(phi).
inline constexpr double kTwoOmega = 0.0001454441044;
inline constexpr double kRadPerDegree = 0.017453292519943295;

// Row constants of rows jsta..jend of a latitude-longitude region, from the
// latitude of row j's cell centres, y0 + (j - jsta) dy: the cosines of the
// south and north face latitudes (coss, cosn), 1 / cos of the centre latitude
// (invcos), the Coriolis parameter at the centre (corim, for the x faces)
// and at the north face (corin, for the y faces). The double arrays (coss8
// ...) hold the values before rounding to single precision. The arrays must
// hold jend + 1 entries.
void calc_sph_const(int jsta, int jend, double y0, float dy, RegionState& rg);
void calc_sph_const(RegionState& rg);

// Continuity on the sphere, dz/dt = -(1 / (R cos phi)) (dM/dlambda +
// d(N cos phi)/dphi): level 1 to level 2 of the region's z over its computed
// window, with its time step, spacings, row constants, the initial-height
// increment upz and the edge inflows m_wst / n_sth. A cell no deeper than
// 2.5 m keeps level 0; levels below 1e-5 in size become 0.
void mass_spher(RegionState& rg);

// Linear momentum on the sphere with the Coriolis terms,
// dM/dt = -(g h / (R cos phi)) dz/dlambda + f N, dN/dt = -(g h / R) dz/dphi - f M:
// the region's fluxes of level 1 to level 2 from its new levels, over rows
// jsta..jnum and columns ista..inum, gravity reduced by loading_coef. The
// Coriolis term takes the mean of the four opposite fluxes around the face
// (two in the first row or column of the grid). Faces no deeper than 2.5 m,
// the east edge and the north edge carry no flux.
void momentum_spher(RegionState& rg, float loading_coef);

// The same for region r of the run.
void mass_spher(Solver& s, int r);
void momentum_spher(Solver& s, int r);

}  // namespace surge
