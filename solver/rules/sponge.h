// The sponge bands of a top-level region, shared by the CPU solver and the
// device kernels: within `width` cells of an edge a level or a flux is
// divided in every step by a divisor that grows toward the edge.
#pragma once

#include "rules/host_device.h"
#include "rules/wet_dry.h"

namespace surge {

// Divides v, in place, by the divisor of every band that cell (i, j) of an
// inum x jnum region lies in: west, east, south, north, in this order. Columns and rows
// count from 1 here (the device passes its own plus one). coef(d) is the
// divisor of the d-th cell from the edge (1 the outermost, `width` the
// innermost) in the precision the division is taken in (double on the CPU,
// float on the device); each quotient is rounded to single precision, and
// one below `cut` in magnitude becomes 0 (a cut of 0 keeps every value).
template <class Coef>
SURGE_HD inline void sponge_divide(float& v, int i, int j, int inum, int jnum, int width, Coef coef, float cut) {
    const auto divide = [&](int d) {
        using Precision = decltype(coef(d));
        v = static_cast<float>(static_cast<Precision>(v) / coef(d));
        round_zero(cut, v);
    };
    if (i <= width) divide(i);
    if (i > inum - width) divide(inum + 1 - i);
    if (j <= width) divide(j);
    if (j > jnum - width) divide(jnum + 1 - j);
}

}  // namespace surge
