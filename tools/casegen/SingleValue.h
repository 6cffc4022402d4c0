// Values casegen stores in single precision: every cell of the grids it
// writes, a grid's uniform value and its cell size.
#pragma once

#include <cmath>

namespace casegen {

// True when `v` is a finite number in single precision: it rounds to a
// finite float. Half a unit of the last place above the largest float
// (2^128 - 2^104) rounds to infinity.
inline bool IsSingleValue(double v) { return std::fabs(v) < 0x1.ffffffp+127; }

}  // namespace casegen
