// Plane geometry of nested regions: guarded differences, edge slopes and
// lengths, bilinear weights in a general quadrilateral, cell numbers and
// window extents.
#pragma once

#include <array>
#include <ostream>

#include "state/region_kind.h"

namespace surge {

// A point of the plane (metres, or degrees before projection).
struct Point {
    float x, y;
};

// The corners of a quadrilateral, south-west, south-east, north-east,
// north-west.
struct Quad {
    Point sw, se, ne, nw;
};

// Differences below 1e-5 in magnitude become -1e-5 (negative) or +1e-5, so
// that no slope or ratio divides by zero.
float guarded(float d);
// b - a under that guard.
float diff(float a, float b);

// The distance of two points (at least 1e-5) and its inverse.
struct Distance {
    float d, inverse;
};
Distance dist_inverse(Point a, Point b);

// The guarded x and y differences from a to b and the slope dy / dx.
struct Slope {
    float dx, dy, slope;
};
Slope line_slope(Point a, Point b);

// Weights of the point p in the quadrilateral q, one per corner in the
// order of Quad; a quadrilateral whose opposite edges meet the point's line
// at one place reports " bilinear_coef:ERROR" on out and weighs along one
// pair of edges only.
struct Weights {
    float sw, se, ne, nw;
};
Weights bilinear_coef(std::ostream& out, Point p, const Quad& q);

// Column and row of cell k of a region whose rows hold inum cells and whose
// first cell is `first`; (0, 0) for a cell before it.
struct CellIJ {
    int i, j;
};
CellIJ get_ij(int k, int inum, int first);

// The position of cell (i, j) of a grid of origin (x0, y0) and spacing
// (dx, dy), each offset formed in single precision.
std::array<double, 2> get_origin(float x0, float y0, float dx, float dy, int i, int j);

// The ratio of two spacings d2 / d1 as 3, 2 or 1 (first argument unused):
// 1 unless p is not 0 and both a and b are 0.
int calc_grid_ratio(int ignored, int a, float d1, int p, int b, float d2);

// A region's window: origin, coordinates, spacing and computed cells.
struct Window {
    double x0, y0;
    Coordinates coordinate;
    float dx, dy;
    int ista, iend, jsta, jend;
};
// Extents of a window: x and y from the least to the greatest (Cartesian:
// metres; latitude-longitude: degrees projected to UTM 54).
struct Extent {
    std::array<double, 2> x{}, y{};
};
Extent get_org_sw_ne(std::ostream& out, const Window& w);
// The extents of windows a and b, and whether a corner of a lies strictly
// inside b.
struct Inclusion {
    Extent a, b;
    bool inside = false;
};
Inclusion check_inclusion(std::ostream& out, const Window& a, const Window& b);

}  // namespace surge
