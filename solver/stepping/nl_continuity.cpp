#include "stepping/nl_continuity.h"

#include "rules/continuity.h"
#include "state/constant.h"
#include "threads/parallel.h"

namespace surge {

namespace {

// The flux differences' factors dt/dx and dt/dy.
struct FluxScale {
    float cx, cy;
};

// New level and total depth of one cell from its inflow mw through the west
// face; high ground takes -hz and no depth. The choices are selects, not
// branches, so the row loop vectorises. Without an increment in this step
// (Raised false) upz is not read: every entry is 0 then.
template <bool Raised>
inline void nlmass_cell(int i, float mw, const float* __restrict z1, float* __restrict z2, const float* __restrict m1,
                        const float* __restrict n1, const float* __restrict south, const float* __restrict upz,
                        float* __restrict dz2, const float* __restrict hz, FluxScale c) {
    const float v = continuity_level(z1[i], Raised ? upz[i] : 0.0f, m1[i], mw, n1[i], south[i], c.cx, c.cy);
    nl_cell_level(v, hz[i], hmax, gx, gy, z2[i], dz2[i]);
}

// The cells of columns i0..i1 of one row (row-based pointers, distinct
// arrays); `west` is the flux through the west face of column i0.
template <bool Raised>
[[gnu::noinline]] void nlmass_cells(int i0, int i1, float west, const float* __restrict z1, float* __restrict z2,
                                    const float* __restrict m1, const float* __restrict n1,
                                    const float* __restrict south, const float* __restrict upz, float* __restrict dz2,
                                    const float* __restrict hz, FluxScale c) {
    nlmass_cell<Raised>(i0, west, z1, z2, m1, n1, south, upz, dz2, hz, c);
    for (int i = i0 + 1; i <= i1; ++i) nlmass_cell<Raised>(i, m1[i - 1], z1, z2, m1, n1, south, upz, dz2, hz, c);
}

}  // namespace

void nlmass(const CellWindow& w, const float* z1, float* z2, const float* m1, const float* m_wst, const float* n1,
            const float* n_sth, const float* upz, float* dz2, const float* hz, float cx, float cy) {
    if (w.ista > w.iend) return;
    const FluxScale c{cx, cy};
    // Each cell writes only its own level and depth: rows go to the threads.
    for_rows(w.jsta, w.jend, w.cells(), [&](int j) {
        const int row = (j - 1) * w.inum;
        // Flux through the south faces of this row, indexed by column.
        const float* south = (j == w.jsta) ? n_sth : n1 + (row - w.inum);
        if (upz != nullptr)
            nlmass_cells<true>(w.ista, w.iend, m_wst[j], z1 + row, z2 + row, m1 + row, n1 + row, south, upz + row,
                               dz2 + row, hz + row, c);
        else
            nlmass_cells<false>(w.ista, w.iend, m_wst[j], z1 + row, z2 + row, m1 + row, n1 + row, south, nullptr,
                                dz2 + row, hz + row, c);
    });
}

void caldmnwb(float za, float zb, float dza, float dzb, float h, float& d1, float& d2) {
    d1 = wall_face_depth(za, zb, dza > 0.0f, dzb > 0.0f, h);
    d2 = d1;
}

void caldmn(const CellWindow& w, const float* hm, const float* hn, const int32_t* ir, const Field2& z, const Field2& dz,
            Field2& dm, Field2& dn) {
    const float* z1 = z[0].data();
    const float* z2 = z[1].data();
    const float* dz1 = dz[0].data();
    const float* dz2 = dz[1].data();
    float* dm1 = dm[0].data();
    float* dm2 = dm[1].data();
    float* dn1 = dn[0].data();
    float* dn2 = dn[1].data();
    const bool walls = ir != nullptr;  // null for a region without walls
    for_rows(w.jsta, w.jend, w.cells(), [&](int j) {
        const int row = (j - 1) * w.inum;
        for (int i = w.ista; i <= w.iend; ++i) {
            const int k = row + i;
            if (i < w.inum) {
                face_flux_depths(k, k + 1, walls && ir[2 * k] >= 1, hm[k], z1, z2, dz1, dz2, dm1[k], dm2[k]);
            } else {
                dm1[k] = 0.0f;
                dm2[k] = 0.0f;
            }
            if (j < w.jnum) {
                face_flux_depths(k, k + w.inum, walls && ir[2 * k - 1] >= 1, hn[k], z1, z2, dz1, dz2, dn1[k], dn2[k]);
            } else {
                dn1[k] = 0.0f;
                dn2[k] = 0.0f;
            }
        }
    });
}

}  // namespace surge
