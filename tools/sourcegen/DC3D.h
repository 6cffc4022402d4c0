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

// The station: X, Y, Z in the frame above.
struct Station {
    float X, Y, Z;
};

// Finite rectangular fault occupying AL1..AL2 along the strike and AW1..AW2
// up the dip from the reference point at depth DEPTH, dip DIP; DISL1..DISL3
// are the strike-slip, dip-slip and tensile dislocations.
struct FiniteFault {
    float DEPTH, DIP, AL1, AL2, AW1, AW2, DISL1, DISL2, DISL3;
};

// Point source at depth DEPTH, dip DIP; POT1..POT4 are the strike, dip,
// tensile and inflation potencies (moment divided by rigidity).
struct PointSource {
    float DEPTH, DIP, POT1, POT2, POT3, POT4;
};

// The displacement at the station, its nine derivatives (not formed: 0) and
// IRET.
struct Displacement {
    float UX = 0.0f, UY = 0.0f, UZ = 0.0f;
    float UXX = 0.0f, UYX = 0.0f, UZX = 0.0f, UXY = 0.0f, UYY = 0.0f, UZY = 0.0f, UXZ = 0.0f, UYZ = 0.0f, UZZ = 0.0f;
    int IRET = 0;
};

Displacement DC3D(float ALPHA, const Station& at, const FiniteFault& fault);
Displacement DC3D0(float ALPHA, const Station& at, const PointSource& source);

}  // namespace sourcegen
