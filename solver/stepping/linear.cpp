#include "stepping/linear.h"

#include <algorithm>

#include "state/constant.h"
#include "state/util.h"
#include "stepping/continuity_rule.h"

namespace surge {

namespace {

inline void mass_cell(int k, float mw, float ns, const float* z1, float* z2, const float* m1, const float* n1,
                      const float* upz, const float* hz, float cx, float cy) {
    float v = continuity_level(z1[k], upz[k], m1[k], mw, n1[k], ns, cx, cy);
    check_hz(wall, hz[k], v);
    round_zero(gx, v);
    z2[k] = v;
}

}  // namespace

void mass_row(const CellWindow& w, int j, const float* z1, float* z2, const float* m1, const float* m_wst,
              const float* n1, const float* n_sth, const float* upz, const float* hz, float cx, float cy) {
    if (w.ista > w.iend) return;
    const int row = (j - 1) * w.inum;
    // Flux through the south faces of this row, indexed by column: the
    // edge inflow on the first row, the row below's north faces otherwise.
    const float* south = (j == w.jsta) ? n_sth : n1 + (row - w.inum);
    mass_cell(row + w.ista, m_wst[j], south[w.ista], z1, z2, m1, n1, upz, hz, cx, cy);
    for (int i = w.ista + 1; i <= w.iend; ++i) {
        const int k = row + i;
        mass_cell(k, m1[k - 1], south[i], z1, z2, m1, n1, upz, hz, cx, cy);
    }
}

void mass(const CellWindow& w, const float* z1, float* z2, const float* m1, const float* m_wst, const float* n1,
          const float* n_sth, const float* upz, const float* hz, float cx, float cy) {
    const bool fork = static_cast<long long>(w.inum) * w.jnum >= kParallelMinCells;
#pragma omp parallel for schedule(static) if (fork)
    for (int j = w.jsta; j <= w.jend; ++j) mass_row(w, j, z1, z2, m1, m_wst, n1, n_sth, upz, hz, cx, cy);
}

MomentumCoef momentum_coef(float dt, float dx, float dy, float loading_coef) {
    const float g = (1.0f - loading_coef) * gg;
    const float s = g * dt;
    return {s / dx, s / dy};
}

void momentum_row(const CellWindow& w, int j, MomentumCoef c, const float* hm, const float* hn, const float* z2,
                  const float* m1, float* m2, const float* n1, float* n2) {
    const int ilast = std::min(w.iend, w.inum - 1);  // last column with an inner east face
    const int row = (j - 1) * w.inum;
    for (int i = w.ista; i <= ilast; ++i) {
        const int k = row + i;
        const float v = m1[k] - (hm[k] * c.cx) * (z2[k + 1] - z2[k]);
        m2[k] = hm[k] > wall ? v : 0.0f;
    }
    if (w.iend >= w.inum) m2[row + w.inum] = 0.0f;
    if (j < w.jnum) {
        for (int i = w.ista; i <= w.iend; ++i) {
            const int k = row + i;
            const float v = n1[k] - (hn[k] * c.cy) * (z2[k + w.inum] - z2[k]);
            n2[k] = hn[k] > wall ? v : 0.0f;
        }
    } else {
        for (int i = w.ista; i <= w.iend; ++i) n2[row + i] = 0.0f;
    }
}

void momentum(const CellWindow& w, float dt, float dx, float dy, float loading_coef, const float* hm, const float* hn,
              const float* z2, const float* m1, float* m2, const float* n1, float* n2) {
    const MomentumCoef c = momentum_coef(dt, dx, dy, loading_coef);
    const bool fork = static_cast<long long>(w.inum) * w.jnum >= kParallelMinCells;
#pragma omp parallel for schedule(static) if (fork)
    for (int j = w.jsta; j <= w.jend; ++j) momentum_row(w, j, c, hm, hn, z2, m1, m2, n1, n2);
}

}  // namespace surge
