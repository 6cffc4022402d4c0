// Footprint of a child region in its parent, the checks of the nesting
// shapes, and parent-to-child interpolation.
#include <algorithm>
#include <cmath>
#include <string>

#include "console/console.h"
#include "console/error.h"
#include "nesting/nesting.h"
#include "state/constant.h"
#include "state/solver.h"
#include "threads/parallel.h"

namespace surge {

namespace {

// First parent column (or row) whose centre lies strictly beyond the
// child's first centre, walked in single precision; -1 when none is.
int first_cell_beyond(double p_origin, float p_d, int p_sta, int p_end, double c_origin) {
    // The walk accumulates in float. Example: parent origin 0, p_d 30, p_sta 1, child origin 40:
    // centres 0 and 30 fail the test, 60 passes, so the result is 3.
    float x = static_cast<float>(p_origin);
    for (int i = p_sta; i <= p_end; ++i) {
        if (static_cast<double>(x) > c_origin) return i;
        x = x + p_d;
    }
    return -1;
}

// Number of whole parent cells that nc child cells span.
int parent_cells(int nc, float p_d, float c_d) {
    // Example: 90 child cells at 10 m inside a 30 m parent give q = 3 and 30 parent cells. A count
    // that is not a multiple of q is truncated.
    const float q = p_d / c_d;
    return static_cast<int>(static_cast<float>(nc) / q);
}

// Writes the refusal text and then stops with the range code; control never returns to the caller.
[[noreturn]] void range_refusal(Solver& s, const FreeLine& line) {
    s.out << line.str() << '\n';
    er_stop(s.out, kCodeRange);
}

}  // namespace

// Columns and rows are searched independently. The end bound stays -1 when no start was found;
// otherwise it is start + covered cells - 1, for example 3 + 30 - 1 = 32.
void searchconnectpoint(Solver& s, const RegionState& c, const RegionState& p, Footprint& jt) {
    jt[0] = first_cell_beyond(p.origin[0], p.dxy[0], p.ista, p.iend, c.origin[0]);
    jt[2] = jt[0] < 0 ? -1 : jt[0] + parent_cells(c.iend - c.ista + 1, p.dxy[0], c.dxy[0]) - 1;
    jt[1] = first_cell_beyond(p.origin[1], p.dxy[1], p.jsta, p.jend, c.origin[1]);
    jt[3] = jt[1] < 0 ? -1 : jt[1] + parent_cells(c.jend - c.jsta + 1, p.dxy[1], c.dxy[1]) - 1;

    output_line(s.out, "Connect (i,j):" + fmt_i(jt[0], 7) + fmt_i(jt[1], 7) + fmt_i(jt[2], 7) + fmt_i(jt[3], 7));
    // All four bounds must lie within the parent's computed window. A start of -1 fails the first
    // test, so a child beginning beyond every parent centre is refused.
    if (jt[0] >= p.ista && jt[1] >= p.jsta && jt[2] <= p.iend && jt[3] <= p.jend) return;
    s.out << FreeLine().text(" *** Region Error ***").str() << '\n';
    range_refusal(s, FreeLine().text(" *** Inconsistency Region Input ***").i(jt[0]).i(jt[1]).i(jt[2]).i(jt[3]));
}

void check_nesting_ratio(Solver& s, int r) {
    const RegionState& c = s.ts.region(r);
    const int b = c.base;
    const RegionState& p = s.ts.region(b);
    // The spacing quotient must be 3 and so must the ratio of the rounded
    // spacing ratios, which sizes the feedback blocks.
    const float q = p.dxy[0] / c.dxy[0];
    // The 3e-6 tolerance absorbs float rounding in the quotient. A non-positive child rxy is
    // refused here as well, before any feedback divides by it.
    if (std::fabs(q - 3.0f) > 3.0e-6f || c.rxy <= 0 || p.rxy != 3 * c.rxy)
        range_refusal(s, FreeLine()
                             .text("Grid spacing of nested region")
                             .i(r)
                             .text(" must be one third of that of its parent region")
                             .i(b)
                             .text(":")
                             .r(c.dxy[0])
                             .text(" /")
                             .r(p.dxy[0]));
    // Each parent cell sits above a 3 x 3 child block. A child of, say, 91 columns would leave one
    // column with no whole block.
    if (c.inum % 3 != 0 || c.jnum % 3 != 0)
        range_refusal(s, FreeLine()
                             .text("Column and row counts of nested region")
                             .i(r)
                             .text(" must be multiples of 3:")
                             .i(c.inum)
                             .i(c.jnum));
}

void check_nesting_margin(Solver& s, int r) {
    const RegionState& c = s.ts.region(r);
    const RegionState& p = s.ts.region(c.base);
    const Footprint& jt = c.jt;
    // The bounds are strict. A footprint that starts at ista or ends at iend is refused, because
    // interpolate2d_c2c and jointmn read the parent cell just outside it.
    if (jt[0] > p.ista && jt[1] > p.jsta && jt[2] < p.iend && jt[3] < p.jend) return;
    range_refusal(s, FreeLine()
                         .text("Nested region")
                         .i(r)
                         .text(" must keep off the outermost cells of its parent region")
                         .i(c.base)
                         .text(": footprint")
                         .i(jt[0])
                         .i(jt[1])
                         .i(jt[2])
                         .i(jt[3])
                         .text(" in")
                         .i(p.inum)
                         .i(p.jnum));
}

void interpolate2d_c2c(int p_inum, int p_jsta, const CellWindow& c, const Footprint& jt, const float* parent,
                       float* child) {
    const int c_ista = c.ista, c_iend = c.iend, c_inum = c.inum, c_jsta = c.jsta, c_jend = c.jend;
    // The weights 4/9 + 2/9 + 2/9 + 1/9 sum to 1. A child cell in the middle third both ways (di =
    // dj = 0) reads only P(ip, jp) and so copies the parent value. A corner child cell leans
    // toward its diagonal neighbour.
    constexpr float W4 = 0.44444445f, W2 = 0.22222222f, W1 = 0.11111111f;
    // Parent rows are counted from p_jsta, so the parent field is addressed relative to its first
    // computed row.
    auto P = [&](int a, int b) { return parent[static_cast<long long>(b - p_jsta) * p_inum + a]; };
    // Each child cell is written once from the parent alone: rows go to the threads.
    const bool fork = static_cast<long long>(c_inum) * (c_jend - c_jsta + 1) >= kParallelMinCells;
#pragma omp parallel for schedule(static) if (fork)
    for (int j = c_jsta; j <= c_jend; ++j) {
        const int jj = j - c_jsta;
        // Three child rows map to each parent row. Offset jj = 4 gives parent row jt[1] + 1 with
        // dj = 0 (middle third); jj = 3 gives dj = -1, leaning south.
        const int jp = jt[1] + jj / 3, dj = jj % 3 - 1;
        for (int i = c_ista; i <= c_iend; ++i) {
            const int ii = i - c_ista;
            const int ip = jt[0] + ii / 3, di = ii % 3 - 1;
            child[static_cast<long long>(j - c_jsta) * c_inum + i] =
                W2 * (P(ip + di, jp) + P(ip, jp + dj)) + (W4 * P(ip, jp) + W1 * P(ip + di, jp + dj));
        }
    }
}

void increment_from_parent(Solver& s, int r, std::vector<float> RegionState::*field, const char* what) {
    RegionState& c = s.ts.region(r);
    std::vector<float>& f = c.*field;
    if (c.base == 0) {  // a top-level region has no parent to take an increment from
        // Entries 1 to cnum are cleared; entry 0 is not a cell in the 1-based layout.
        std::fill(f.begin() + 1, f.begin() + 1 + c.cnum, 0.0f);
        return;
    }
    const RegionState& p = s.ts.region(c.base);
    // A child whose coordinate type differs from its parent's keeps whatever the field already
    // holds.
    if (c.coordinate != p.coordinate) return;
    s.out << FreeLine().text(std::string(" Start interpolate2d_C2C ") + what).str() << '\n';
    interpolate2d_c2c(p.inum, p.jsta, c.window(), c.jt, (p.*field).data(), f.data());
}

}  // namespace surge
