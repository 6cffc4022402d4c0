// Child-to-parent feedback of still-water depths and new levels on the ring
// of parent cells along the border of a child's footprint.
#include "nesting/nesting.h"
#include "rules/nesting.h"
#include "state/constant.h"
#include "state/solver.h"

namespace surge {

namespace {

// Calls f(parent cell, first child column, first child row) for every ring
// cell and the R x R block of the child's window beneath it: bottom, top,
// left, right side. The corner cells come twice, with the same block.
template <class F>
void for_each_ring_block(const CellWindow& c, const Footprint& jt, int p_inum, int R, F f) {
    auto cell = [p_inum](int ip, int jp) { return static_cast<long long>(jp - 1) * p_inum + ip; };
    for (int i0 = c.ista, b = 0; i0 <= c.iend; i0 += R, ++b) f(cell(jt[0] + b, jt[1]), i0, c.jsta);
    for (int i0 = c.ista, b = 0; i0 <= c.iend; i0 += R, ++b) f(cell(jt[0] + b, jt[3]), i0, c.jend - R + 1);
    for (int j0 = c.jsta, b = 0; j0 <= c.jend; j0 += R, ++b) f(cell(jt[0], jt[1] + b), c.ista, j0);
    for (int j0 = c.jsta, b = 0; j0 <= c.jend; j0 += R, ++b) f(cell(jt[2], jt[1] + b), c.iend - R + 1, j0);
}

// Count and sum of the block whose first cell is column i0, row j0.
template <class Wet>
void block_sum(const CellWindow& c, int i0, int j0, int R, const float* value, Wet wet, int& n, float& sum) {
    feedback_block_sum(value, static_cast<long long>(j0 - c.jsta) * c.inum + i0, c.inum, R, wet, n, sum);
}

}  // namespace

void jointh(const RegionState& child, RegionState& parent, int R) {
    const CellWindow c = child.window();
    const float* c_hz = child.hz.data();
    const float* p_lm = parent.lm.data();
    float* p_hz = parent.hz.data();
    const int half = R * R / 2 + 1;
    for_each_ring_block(c, child.jt, parent.inum, R, [&](long long kp, int i0, int j0) {
        int n;
        float sum;
        block_sum(
            c, i0, j0, R, c_hz, [c_hz](long long k) { return c_hz[k] > 0.0f; }, n, sum);
        if (n >= half && p_lm[kp] == 0.0f) p_hz[kp] = sum / static_cast<float>(n);
    });
}

void jointz(const RegionState& child, RegionState& parent, int R) {
    const CellWindow c = child.window();
    const int c_nl = to_int(child.nl);
    const float *c_hz = child.hz.data(), *c_z2 = child.z[1].data(), *c_dz2 = child.dz[1].data();
    const float* p_hz = parent.hz.data();
    float *p_z2 = parent.z[1].data(), *p_dz2 = parent.dz[1].data();
    const bool linear_parent = parent.nl == LongWave::linear;
    const int block = R * R;
    for_each_ring_block(c, child.jt, parent.inum, R, [&](long long kp, int i0, int j0) {
        int n;
        float sum;
        block_sum(
            c, i0, j0, R, c_z2, [&](long long k) { return feedback_child_wet(c_nl, c_hz, c_dz2, k, wall, gx); }, n,
            sum);
        if (linear_parent) {
            p_z2[kp] = feedback_level_linear(n, sum, block, p_hz[kp], wall, gx);
        } else {
            feedback_level_nonlinear(n, sum, block, p_hz[kp], gx, gy, p_z2[kp], p_dz2[kp]);
        }
    });
}

namespace {
int spacing_ratio(const Solver& s, int r) { return s.ts.region(s.ts.region(r).base).rxy / s.ts.region(r).rxy; }
}  // namespace

void jointh(Solver& s, int r) {
    const RegionState& c = s.ts.region(r);
    jointh(c, s.ts.region(c.base), spacing_ratio(s, r));
}

void jointz(Solver& s, int r) {
    const RegionState& c = s.ts.region(r);
    jointz(c, s.ts.region(c.base), spacing_ratio(s, r));
}

}  // namespace surge
