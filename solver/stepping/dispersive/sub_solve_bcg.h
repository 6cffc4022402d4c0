// Masked five-point systems on a rectangular cell grid, solved by BiCGSTAB
// with a modified incomplete-LU preconditioner (module sub_solve_bcg).
//
// Grid arrays are 1-based like the per-cell fields: entry (i, j) of an array
// of leading extent ld is at (j-1)*ld + i, entry 0 unused, so an array holds
// ld*ny_alloc + 1 values. The system cells are those with 2 <= i <= nx,
// 2 <= j <= ny and mask(i, j) != 0; column 1, row 1 and masked-out cells are
// never solved and count as 0 in every product and sweep, as do neighbours
// beyond column nx or row ny. BcgGrid holds the mask and these extents.
//
// Row (i, j) reads
//   a0 x(i,j) + a1 x(i-1,j) + a2 x(i,j-1) + a3 x(i+1,j) + a4 x(i,j+1) = b(i,j).
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "state/bcg_work.h"
#include "stepping/dispersive/bcg_iteration.h"

namespace surge {

// The five bands: diagonal, west, south, east and north couplings.
struct FiveBands {
    const double* a0;
    const double* a1;
    const double* a2;
    const double* a3;
    const double* a4;
};

// The grid of a system: the mask (a grid array), the leading extent ld and
// the rows allocated ny_alloc of its arrays, and the last column nx and last
// row ny of the system.
struct BcgGrid {
    const int32_t* mask;
    int ld, ny_alloc, nx, ny;
};

// Sizes the work arrays for a grid of ld x ny_alloc cells (no-op when they
// already have that size).
void size_bcg_work(BcgWork& w, int ld, int ny_alloc);

// Solves the masked system from the initial guess in x with the settings
// `set`: stops when |r|^2 <= rel^2 |M^-1 b|^2 + abs^2 (r the preconditioned
// residual), after max_iter iterations, when |r| exceeds div_lim, or on a
// breakdown. The preconditioner is mzdcmp's with alpha and modify. Returns
// iter: the iteration that converged (1 when the guess already did), or
// max_iter + 1 at the limit (x then holds the last iterate), or one of the
// outcomes kBcgPivot, kBcgDiverged, kBcgBreakdown (bcg_iteration.h), which
// leave x untouched; r0norm = |M^-1 b|, resnorm = the last |r|. Every
// iteration writes one progress line to out. The vector operations run on
// all cores; inner products are summed row by row and the row sums in row
// order, so the result does not depend on the thread count.
BcgResult m1bcgs(std::ostream& out, const BcgGrid& g, const FiveBands& a, const double* b, double* x,
                 const BcgSettings& set, double alpha, int modify, BcgWork& w);

// Inverse pivots d of the incomplete LU factorisation; with modify != 0 the
// discarded fill-in is added to the pivot with weight alpha. Returns 1 when
// every pivot is positive and finite, 0 when one is 0 or negative,
// kBcgBreakdown when one is not finite. d is written at system cells and must
// hold 0 elsewhere.
int mzdcmp(const BcgGrid& g, const FiveBands& a, double* d, double alpha, int modify);
// Forward sweep y = (D^-1 + L)^-1 b, scaled: y = b - a1 d y(west) - a2 d y(south).
void mzfrwd(const BcgGrid& g, const double* d, const double* a1, const double* a2, double* y, const double* b);
// Backward sweep y = d (w - a3 y(east) - a4 y(north)); y and w may be one array.
void mzbkwd(const BcgGrid& g, const double* d, const double* a3, const double* a4, double* y, const double* w);
// y = M^-1 b: the forward sweep from b into y, then the backward sweep in place.
void mzminv(const BcgGrid& g, const double* d, const FiveBands& a, double* y, const double* b);
// y = A x at the system cells (y untouched elsewhere). x must hold 0 at the
// cells of column 1, row 1 and outside the mask.
void mzax(const BcgGrid& g, const FiveBands& a, const double* x, double* y);
// The sum of x y over the system cells.
double mzip(const BcgGrid& g, const double* x, const double* y);

}  // namespace surge
