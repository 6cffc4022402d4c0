#include "nesting/nesting_flux.h"

#include <array>

#include "rules/nesting.h"

namespace surge {

namespace {

// The parent's level-1 and level-2 fluxes of one kind.
struct ParentFlux {
    const float* level1;
    const float* level2;
};

// Blends the level-2 value a with the level-1 value b by the child's phase.
struct TimeWeight {
    int rtr, ph, h, rc;
    float operator()(float a, float b) const { return nest_time_weight(a, b, rtr, ph, h, rc); }
};

// Walks `count` child cells along one side. For the k-th cell, the parent
// face A lies q cells beyond `first` (parent cell index) in steps of
// `stride`, B one step further; the value written to *target(k) is the
// spatial blend at fraction f, then the time blend.
template <class Target>
void side(int count, int rs, int first, int stride, ParentFlux p, const TimeWeight& tw, Target&& target) {
    for (int k = 0; k < count; ++k) {
        int q;
        const float f = nest_fraction(k, rs, q);
        const int a_cell = first + q * stride;
        const int b_cell = a_cell + stride;
        const float a = nest_blend(f, p.level2[a_cell], p.level2[b_cell]);
        const float b = nest_blend(f, p.level1[a_cell], p.level1[b_cell]);
        *target(k) = tw(a, b);
    }
}

}  // namespace

void jointmn(const RegionState& parent, RegionState& child, int rs, int rtr, int step, int rc) {
    if (!boundary_flux_step(step, rc)) return;
    const CellWindow w = child.window();
    const int parent_inum = parent.inum;
    const ParentFlux pm{parent.m[0].data(), parent.m[1].data()}, pn{parent.n[0].data(), parent.n[1].data()};
    float *m2 = child.m[1].data(), *n2 = child.n[1].data(), *m_wst = child.m_wst.data(), *n_sth = child.n_sth.data();
    const std::array<int, 4>& jt = child.jt;
    const int h = rc / 2 + 1;
    const TimeWeight tw{rtr, step % (3 * rc), h, rc};

    auto parent_cell = [&](int col, int row) { return (row - 1) * parent_inum + col; };
    const int ncols = w.iend - w.ista + 1;
    const int nrows = w.jend - w.jsta + 1;
    const int last_row = (w.jend - 1) * w.inum;

    // South and north sides walk eastward along parent rows.
    side(ncols, rs, parent_cell(jt[0] - 1, jt[1] - 1), 1, pn, tw, [&](int k) { return &n_sth[w.ista + k]; });
    side(ncols, rs, parent_cell(jt[0] - 1, jt[3]), 1, pn, tw, [&](int k) { return &n2[last_row + w.ista + k]; });
    // West and east sides walk northward along parent columns.
    side(nrows, rs, parent_cell(jt[0] - 1, jt[1] - 1), parent_inum, pm, tw, [&](int k) { return &m_wst[w.jsta + k]; });
    side(nrows, rs, parent_cell(jt[2], jt[1] - 1), parent_inum, pm, tw,
         [&](int k) { return &m2[(w.jsta + k - 1) * w.inum + w.iend]; });
}

}  // namespace surge
