/*
 * Reads the numeric columns of one sub-fault line into a FaultLine and finds the first value that
 * fails a check. Column 1 fills org_y and column 2 fills org_x, and the name in column 11 is
 * skipped. The checks walk the fields in file order and return the 1-based column.
 */
#include "fault_line.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "text_input.h"

namespace tools {

bool read_fault_line(const std::vector<const char*>& col, FaultLine& f) {
    // With fewer than ten columns, f is left untouched.
    if (col.size() < kFaultColumns) return false;
    f.org_y = formats::to_double(col[0]);
    f.org_x = formats::to_double(col[1]);
    f.depth2 = formats::to_double(col[2]);
    f.depth = formats::to_double(col[3]);
    f.strike = formats::to_double(col[4]);
    f.dip = formats::to_double(col[5]);
    f.rake = formats::to_double(col[6]);
    f.length = formats::to_double(col[7]);
    f.width = formats::to_double(col[8]);
    f.slip = formats::to_double(col[9]);
    // With 11 or 12 columns, lagtime and duration keep whatever f already held.
    if (col.size() >= kFaultTimeColumns) {
        f.lagtime = formats::to_double(col[11]);
        f.duration = formats::to_double(col[12]);
    }
    return true;
}

namespace {

// The first column, in file order, whose value fails `ok`; 0 when none does.
template <class Ok>
std::size_t first_column(const FaultLine& f, Ok ok) {
    const std::pair<double, std::size_t> columns[] = {{f.org_y, 1},  {f.org_x, 2}, {f.depth2, 3},   {f.depth, 4},
                                                      {f.strike, 5}, {f.dip, 6},   {f.rake, 7},     {f.length, 8},
                                                      {f.width, 9},  {f.slip, 10}, {f.lagtime, 12}, {f.duration, 13}};
    for (const auto& [value, column] : columns)
        if (!ok(value)) return column;
    return 0;
}

}  // namespace

std::size_t non_finite_fault_column(const FaultLine& f) {
    return first_column(f, [](double v) { return std::isfinite(v); });
}

std::size_t beyond_float_fault_column(const FaultLine& f) {
    // NaN fails the comparison too, and a value of 1e39, beyond FLT_MAX of about 3.4e38, reports
    // its column.
    return first_column(f, [](double v) { return std::fabs(v) <= FLT_MAX; });
}

}  // namespace tools
