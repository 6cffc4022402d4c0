// One sub-fault line of a fault parameter file, as the case builder and the
// initial-height generator both read it: ten numeric columns, an optional
// name in column 11 and the rupture's lag time and duration in columns 12
// and 13.
#pragma once

#include <cstddef>
#include <vector>

namespace tools {

struct FaultLine {
    double org_x = 0.0;     // x (m) or longitude (degrees) of the reference point
    double org_y = 0.0;     // y (m) or latitude (degrees)
    double depth2 = 0.0;    // m
    double depth = 0.0;     // m, depth of the reference point
    double strike = 0.0;    // degrees clockwise from north
    double dip = 0.0;       // degrees
    double rake = 0.0;      // degrees
    double length = 0.0;    // m, along the strike
    double width = 0.0;     // m, down the dip
    double slip = 0.0;      // m
    double lagtime = 0.0;   // s, start of the rupture
    double duration = 0.0;  // s, length of the rupture
};

inline constexpr std::size_t kFaultColumns = 10;      // fewer is a format error
inline constexpr std::size_t kFaultNameColumns = 11;  // the name is column 11
inline constexpr std::size_t kFaultTimeColumns = 13;  // lag time and duration are columns 12 and 13

// Fills the numeric columns of one split line (the tokenizer's atol/strtod
// reading); false when the line holds fewer than ten columns.
bool read_fault_line(const std::vector<const char*>& col, FaultLine& f);
// The 1-based column of the line's first value that is not a finite number,
// or 0 when every value read is one.
std::size_t non_finite_fault_column(const FaultLine& f);
// The 1-based column of the line's first value whose magnitude is beyond the
// largest single-precision number (the deformation is computed in single
// precision), or 0 when every value fits.
std::size_t beyond_float_fault_column(const FaultLine& f);

}  // namespace tools
