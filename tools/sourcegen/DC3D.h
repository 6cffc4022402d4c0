// Surface displacement of an elastic half-space caused by a dislocation on a
// finite rectangular fault (DC3D) or by a point source (DC3D0), after Okada
// (1992). Only the terms that survive on the free surface are evaluated.
//
// Frame: X along the strike, Y horizontal to its left, Z upward; the medium
// lies at Z <= 0 and DEPTH is positive downward. DIP is in degrees.
// ALPHA = (lambda + mu) / (lambda + 2 mu).
//
// IRET: 0 normal, 1 singular (on an edge of the fault or at the point source),
// 2 a positive Z. With 1 or 2 every output is 0. The nine derivative outputs
// are always 0. For Z < 0 only the image-source (UB) part is returned.
//
// The work storage of a call lives on the caller's stack, so both routines
// are re-entrant and allocate nothing.
#pragma once

namespace sourcegen {

// Finite rectangular fault occupying AL1..AL2 along the strike and AW1..AW2
// up the dip from the reference point at depth DEPTH; DISL1..DISL3 are the
// strike-slip, dip-slip and tensile dislocations.
void DC3D(const float& ALPHA, const float& X, const float& Y, const float& Z, const float& DEPTH, const float& DIP,
          const float& AL1, const float& AL2, const float& AW1, const float& AW2, const float& DISL1,
          const float& DISL2, const float& DISL3, float& UX, float& UY, float& UZ, float& UXX, float& UYX, float& UZX,
          float& UXY, float& UYY, float& UZY, float& UXZ, float& UYZ, float& UZZ, int& IRET);

// Point source at depth DEPTH; POT1..POT4 are the strike, dip, tensile and
// inflation potencies (moment divided by rigidity).
void DC3D0(const float& ALPHA, const float& X, const float& Y, const float& Z, const float& DEPTH, const float& DIP,
           const float& POT1, const float& POT2, const float& POT3, const float& POT4, float& UX, float& UY, float& UZ,
           float& UXX, float& UYX, float& UZX, float& UXY, float& UYY, float& UZY, float& UXZ, float& UYZ, float& UZZ,
           int& IRET);

}  // namespace sourcegen
