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
// d(N cos phi)/dphi): level 1 to level 2 of z over the computed window, with
// the initial-height increment upz and the edge inflows m_wst / n_sth. A cell
// no deeper than 2.5 m keeps level 0; levels below 1e-5 in size become 0.
void mass_spher(const CellWindow& w, float dt, float dx, float dy, const float* coss, const float* cosn,
                const float* invcos, const float* hz, const float* upz, const float* z1, float* z2, const float* m1,
                const float* m_wst, const float* n1, const float* n_sth);

// Linear momentum on the sphere with the Coriolis terms,
// dM/dt = -(g h / (R cos phi)) dz/dlambda + f N, dN/dt = -(g h / R) dz/dphi - f M:
// fluxes of level 1 to level 2 from the new levels z2, over rows jsta..jnum and
// columns ista..inum. The Coriolis term takes the mean of the four opposite
// fluxes around the face (two in the first row or column of the grid). Faces
// no deeper than 2.5 m, the east edge and the north edge carry no flux.
void momentum_spher(const CellWindow& w, float dt, float dx, float dy, float loading_coef, const float* invcos,
                    const float* corim, const float* corin, const float* hm, const float* hn, const float* z2,
                    const float* m1, float* m2, const float* n1, float* n2);

// The same for region r of the run.
void mass_spher(Solver& s, int r);
void momentum_spher(Solver& s, int r);

}  // namespace surge
