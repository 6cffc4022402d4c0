// Device kernels of the exchange between a latitude-longitude parent and its
// Cartesian child, with the per-cell arithmetic of the CPU solver (shared
// helpers). The tables hold parent cells for child cells (cell_S2C) and
// child cells for parent cells (cell_C2S, -1 where the parent cell takes no
// feedback), both from 0. Launched by the latitude-longitude part (deRariruv_spherical.cu).
#pragma once

#include "deRariruvKernel.cuh"
#include "rules/sphere_exchange.h"
#include "rules/wet_dry.h"

// The parent's new fluxes onto the child's edge: the y flux of the south row
// (n_sth) and the north row (new n), the x flux of the west column (m_wst) and
// the east column (new m); a corner cell takes both. Runs on the child's
// grid; an edge cell shallower than the dry limit keeps its flux.
__global__ void InterpolateS2CBound_Kernel(int r, int b, const int* cell, const float* c1, const float* c2,
                                           const float* c3, const float* c4, const float* smw2cm, const float* smw2cn,
                                           const float* sns2cm, const float* sns2cn, const float* sme2cm,
                                           const float* sme2cn, const float* snn2cm, const float* snn2cn,
                                           float* const* pm, float* const* pn, const float* hz, float* const* m,
                                           float* m_wst, float* const* n, float* n_sth) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r], jnum = c_jnum[r];
    const bool row_edge = j == 0 || j == jnum - 1;
    const bool column_edge = i == 0 || i == inum - 1;
    if (!row_edge && !column_edge) return;
    if (hz[k] < c_wall) return;
    const surge::CornerFluxes f = surge::corner_fluxes(pm[1], pn[1], cell[k], c_inum[b]);
    if (row_edge) {
        const float v = surge::s2c_component(f, c1[k], c2[k], c3[k], c4[k], smw2cn[k], sns2cn[k], sme2cn[k], snn2cn[k]);
        if (j == jnum - 1)
            n[1][k] = v;
        else
            n_sth[i] = v;
    }
    if (column_edge) {
        const float v = surge::s2c_component(f, c1[k], c2[k], c3[k], c4[k], smw2cm[k], sns2cm[k], sme2cm[k], snn2cm[k]);
        if (i == inum - 1)
            m[1][k] = v;
        else
            m_wst[j] = v;
    }
}

// The parent's new level at parent cell p from the child's new level: the
// four 2 x 2 corner means around its child cell over the wet cells (wet:
// wet[cell] above limit), weighted; 0 on a parent cell no deeper than the dry
// limit and below gx in magnitude.
__device__ __forceinline__ void c2s_feedback(int r, int b, float* const* pz, const float* phz, const float* cz,
                                             const float* wet, float limit, const int* cell, const float* c1,
                                             const float* c2, const float* c3, const float* c4) {
    int i, j, p;
    if (!region_cell(b, i, j, p)) return;
    const int kc = cell[p];
    if (kc < 0) return;
    const int ci = c_inum[r];
    const int sw = kc - ci - 1;  // south-west cell of the south-west block
    float v = surge::c2s_level(surge::wet_block_mean(cz, wet, limit, sw, ci),
                               surge::wet_block_mean(cz, wet, limit, sw + 1, ci),
                               surge::wet_block_mean(cz, wet, limit, sw + ci + 1, ci),
                               surge::wet_block_mean(cz, wet, limit, sw + ci, ci), c1[p], c2[p], c3[p], c4[p]);
    surge::check_hz(c_wall, phz[p], v);
    surge::round_zero(c_gx, v);
    pz[1][p] = v;
}

// Linear child: a child cell is wet when deeper than the dry limit.
__global__ void InterpolateC2SBoundL_Kernel(int r, int b, float* const* pz, const float* phz, float* const* cz,
                                            const float* chz, const int* cell, const float* c1, const float* c2,
                                            const float* c3, const float* c4) {
    c2s_feedback(r, b, pz, phz, cz[1], chz, c_wall, cell, c1, c2, c3, c4);
}

// Non-linear child: a child cell is wet when its new total depth exceeds gx.
__global__ void InterpolateC2SBoundNL_Kernel(int r, int b, float* const* pz, const float* phz, float* const* cz,
                                             const float* /*chz*/, float* const* cdz, const int* cell, const float* c1,
                                             const float* c2, const float* c3, const float* c4) {
    c2s_feedback(r, b, pz, phz, cz[1], cdz[1], c_gx, cell, c1, c2, c3, c4);
}

// Entry of child edge cell (i, j) in the control buffer of a child of a
// latitude-longitude parent, or -1 for an interior cell: the south row, the
// north row, then the west and east columns without their corners. A child
// of one row or one column numbers each cell once.
__device__ __forceinline__ int child_edge_entry(int r, int i, int j) {
    const int inum = c_inum[r], jnum = c_jnum[r];
    if (j == 0) return i;
    if (j == jnum - 1) return inum + i;
    if (i == 0) return 2 * inum + (j - 1);
    if (i == inum - 1) return 2 * inum + (jnum - 2) + (j - 1);
    return -1;
}

// Calculation control of a Cartesian child r in a latitude-longitude parent
// b, on the child's grid: each edge cell of the child stores in its own
// entry the largest |new level| over the sea cells (lm 0) among the 3 x 3
// parent cells around its enclosing parent cell (0 without one), as the CPU
// solver's control does.
__global__ void EdgeAbsMaxZSph_Kernel(int r, int b, float* const* z, const float* lm, const int* cell, float* edge) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int e = child_edge_entry(r, i, j);
    if (e < 0) return;
    float v = 0.0f;
    const int kp = cell[k];
    if (kp >= 0) {
        const int pinum = c_inum[b], pjnum = c_jnum[b];
        const int ip = kp % pinum, jp = kp / pinum;
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                const int x = ip + di, y = jp + dj;
                if (x < 0 || x >= pinum || y < 0 || y >= pjnum) continue;
                const int q = y * pinum + x;
                if (lm[q] == 0.0f) v = fmaxf(v, fabsf(z[1][q]));
            }
    }
    edge[e] = v;
}
