// Device kernels of the dispersive correction of a latitude-longitude region
// (linear): the mask of the cells in the system, the provisional fluxes and
// their forcing terms, the five-band system for the potential psi in
// compressed rows with its right side and starting values, and the fluxes
// corrected by the differences of psi. Cosines and sines are evaluated per
// thread in double precision. Launched by the dispersive part (deRariruv_dispersive.cu).
#pragma once

#include "deRariruvKernel.cuh"
#include "rules/five_point.h"
#include "rules/gravity.h"
#include "rules/nl_disp.h"
#include "rules/spherical.h"
#include "rules/wet_dry.h"

// The latitudes of row j in double precision: the single-precision centre
// widened, the faces half a spacing away.
struct RowLatitudes8 {
    double centre, north, south;
};

__device__ __forceinline__ RowLatitudes8 row_latitudes8(int r, int j) {
    const double phi = static_cast<double>(c_oyrad[r] + static_cast<float>(j) * c_dyrad[r]);
    const double half = static_cast<double>(c_dyrad[r]) * 0.5;
    return {phi, phi + half, phi - half};
}

// 1 / (R dlambda): the product in single precision, inverted in double.
__device__ __forceinline__ double inverse_arc(int r) { return 1.0 / static_cast<double>(c_gr * c_dxrad[r]); }

// Cells off the first row and column deeper than min_depth take part.
__global__ void MomentumDisp_SetIMAP_Kernel(int r, int* imap, const float* hz) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    if (i < 1 || j < 1) return;
    imap[k] = hz[k] > c_min_depth ? 1 : 0;
}

// First pass: the forcing terms f1, f2 (pressure gradient and Coriolis force
// of the old cross fluxes) and the provisional new fluxes old - dt f. Faces
// no deeper than the dry limit get neither; the last column's f1 and m and the
// last row's f2 and n are not written.
__global__ void MomentumDispSpher_SetForcing_Kernel(int r, float* const* z, float* const* m, float* const* n,
                                                    double* f1, double* f2, const float* hm, const float* hn) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    const float dt = c_dt[r];
    const float ga =
        static_cast<float>(static_cast<double>(surge::effective_gravity(c_gg, c_loading_coef)) * inverse_arc(r));
    const double two_omega = 2.0 * static_cast<double>(c_gomg);
    const RowLatitudes8 phi = row_latitudes8(r, j);
    if (i <= inum - 2) {
        if (surge::is_wet(hm[k], c_wall)) {
            const float nbar = surge::north_flux_mean(n[0], k, inum, j == 0);
            const float f = static_cast<float>(static_cast<double>(ga) / cos(phi.centre) * static_cast<double>(hm[k]) *
                                                   (static_cast<double>(z[1][k + 1]) - static_cast<double>(z[1][k])) -
                                               two_omega * sin(phi.centre) * static_cast<double>(nbar));
            m[1][k] = m[0][k] - dt * f;
            f1[k] = f;
        } else {
            m[1][k] = 0.0f;
            f1[k] = 0.0;
        }
    }
    if (j <= c_jnum[r] - 2) {
        if (surge::is_wet(hn[k], c_wall)) {
            const float mbar = surge::east_flux_mean(m[0], k, inum, i == 0);
            const float slope = ga * hn[k] * (z[1][k + inum] - z[1][k]);
            const float f =
                static_cast<float>(static_cast<double>(slope) + two_omega * sin(phi.north) * static_cast<double>(mbar));
            n[1][k] = n[0][k] - dt * f;
            f2[k] = f;
        } else {
            n[1][k] = 0.0f;
            f2[k] = 0.0;
        }
    }
}

// Second pass, after the first has finished over the whole region (it reads
// the west and south neighbours' results): the row of cell k of
//   psi - (alpha h / (R^2 cos phi)) [d/dlambda (hm / cos phi dpsi/dlambda) + d/dphi (hn cos phi dpsi/dphi)] = br,
// written in the pattern's order south, west, centre, east, north, a unit row
// outside the mask; the right side from the divergence of the forcing; psi 0
// but for starting values on the cells next to the system's edges, from the
// provisional change of the fluxes, the north and south fluxes weighted with
// their faces' cosines as in the right side.
__global__ void MomentumDispSpher_SetEquationCoef_Kernel(int r, float* const* m, float* const* n, const double* f1,
                                                         const double* f2, double* val, double* psi, double* br,
                                                         const float* hz, const float* hm, const float* hn,
                                                         const int* imap, const int* row_ptr) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r], jnum = c_jnum[r];
    const RowLatitudes8 phi = row_latitudes8(r, j);
    const double a = inverse_arc(r);
    const double cosc = cos(phi.centre), cosn = cos(phi.north), coss = cos(phi.south);
    const double h = static_cast<double>(hz[k]);
    const double c0 = c_alp * h * a * a / cosc;
    const double aw = i >= 1 ? -c0 * static_cast<double>(hm[k - 1]) / cosc : 0.0;
    // No flux crosses the east edge or the north edge, whatever depth the
    // face holds there (the device's face depths give those faces the
    // cell's own): no coupling through them.
    const double ae = i <= inum - 2 ? -c0 * static_cast<double>(hm[k]) / cosc : 0.0;
    const double as = j >= 1 ? -c0 * static_cast<double>(hn[k - inum]) * coss : 0.0;
    const double an = j <= jnum - 2 ? -c0 * static_cast<double>(hn[k]) * cosn : 0.0;
    const bool in = imap[k] == 1;
    int e = row_ptr[k];
    if (j >= 1) val[e++] = in ? as : 0.0;
    if (i >= 1) val[e++] = in ? aw : 0.0;
    val[e++] = in ? 1.0 - (aw + ae + as + an) : 1.0;
    if (i <= inum - 2) val[e++] = in ? ae : 0.0;
    if (j <= jnum - 2) val[e] = in ? an : 0.0;

    psi[k] = 0.0;
    br[k] = 0.0;
    if (!in) return;
    const bool edge_band = ((i == 1 || i == inum - 2) && j >= 1) || ((j == 1 || j == jnum - 2) && i >= 1);
    const bool inner_edge = i >= 4 && i <= inum - 2 && j >= 4 && j <= jnum - 2 &&
                            (imap[k - 1] == 0 || imap[k + 1] == 0 || imap[k - inum] == 0 || imap[k + inum] == 0);
    if (edge_band || inner_edge) {
        const float dm = (m[1][k] - m[0][k]) - (m[1][k - 1] - m[0][k - 1]);
        const float dnk = n[1][k] - n[0][k];
        const float dns = n[1][k - inum] - n[0][k - inum];
        psi[k] = c_alp * h * a / (cosc * static_cast<double>(c_dt[r])) *
                 (static_cast<double>(dm) + (static_cast<double>(dnk) * cosn - static_cast<double>(dns) * coss));
    }
    br[k] = -(c_alp * h * a / cosc) * ((f1[k] - f1[k - 1]) + (cosn * f2[k] - coss * f2[k - inum]));
}

// The fluxes from the forcing and, with `correct` (the solve did not break
// down), the potential: old - dt f, plus dt h / (R cos phi) dpsi/dlambda on
// x faces and dt h / R dpsi/dphi on y faces of cells in the mask. Faces no
// deeper than the dry limit carry no flux; the last column's m and the last
// row's n are not written.
__global__ void MomentumDispSpher_AddDispersiveTerms_Kernel(int r, float* const* /*z*/, float* const* m,
                                                            float* const* n, const double* f1, const double* f2,
                                                            const double* psi, const float* /*hz*/, const float* hm,
                                                            const float* hn, const int* imap, bool correct) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    const double dt = static_cast<double>(c_dt[r]);
    const double b = static_cast<double>(c_dt[r] / (c_gr * c_dxrad[r]));
    const bool in = correct && imap[k] == 1;
    if (i <= inum - 2) {
        float v = 0.0f;
        if (surge::is_wet(hm[k], c_wall)) {
            v = static_cast<float>(static_cast<double>(m[0][k]) - dt * f1[k]);
            if (in)
                v = static_cast<float>(static_cast<double>(v) + b / cos(row_latitudes8(r, j).centre) *
                                                                    static_cast<double>(hm[k]) * (psi[k + 1] - psi[k]));
        }
        m[1][k] = v;
    }
    if (j <= c_jnum[r] - 2) {
        float v = 0.0f;
        if (surge::is_wet(hn[k], c_wall)) {
            v = static_cast<float>(static_cast<double>(n[0][k]) - dt * f2[k]);
            if (in)
                v = static_cast<float>(static_cast<double>(v) +
                                       b * static_cast<double>(hn[k]) * (psi[k + inum] - psi[k]));
        }
        n[1][k] = v;
    }
}

// ---- Cartesian regions ------------------------------------------------------
// The dispersive correction of a linear Cartesian region with the CPU
// solver's arithmetic (rules/five_point.h): the mask covers every cell deeper
// than min_depth, the system the masked cells off the first row and column,
// and the correction every face whose cell is in the mask.

// First pass: the mask, the forcing terms (pressure gradient) and the
// provisional new fluxes old - dt f. Faces no deeper than the dry limit, the
// last column's east faces and the last row's north faces get neither.
__global__ void MomentumDisp_SetForcing_Kernel(int r, float* const* z, float* const* m, float* const* n, double* f1,
                                               double* f2, int* imap, const float* hz, const float* hm, const float* hn,
                                               float dx, float dy) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    const float dt = c_dt[r];
    const float g = surge::effective_gravity(c_gg, c_loading_coef);
    const float* z2 = z[1];
    if (surge::is_wet(hm[k], c_wall) && i < inum - 1) {
        const float f = surge::cartesian_disp_forcing(hm[k], g / dx, z2[k + 1], z2[k]);
        f1[k] = f;
        m[1][k] = surge::provisional_flux(m[0][k], f, dt);
    } else {
        f1[k] = 0.0;
        m[1][k] = 0.0f;
    }
    if (surge::is_wet(hn[k], c_wall) && j < c_jnum[r] - 1) {
        const float f = surge::cartesian_disp_forcing(hn[k], g / dy, z2[k + inum], z2[k]);
        f2[k] = f;
        n[1][k] = surge::provisional_flux(n[0][k], f, dt);
    } else {
        f2[k] = 0.0;
        n[1][k] = 0.0f;
    }
    imap[k] = hz[k] > c_min_depth ? 1 : 0;
}

// Whether the potential of cell (i, j) starts from the flux change rather
// than 0: cells of the system's first and last rows and columns, and inner
// cells beside a cell outside the mask.
__device__ __forceinline__ bool starts_from_flux_change(const int* imap, int k, int i, int j, int inum, int jnum) {
    if (((j == 1 || j == jnum - 1) && i >= 1) || ((i == 1 || i == inum - 1) && j >= 1)) return true;
    return i >= 2 && i <= inum - 2 && j >= 2 && j <= jnum - 2 &&
           (imap[k - 1] == 0 || imap[k + 1] == 0 || imap[k - inum] == 0 || imap[k + inum] == 0);
}

// Second pass, after the first has finished over the whole region: the row
// of cell k in the pattern's order (a unit row for a masked-out cell off the
// first row and column, zeros on the first row and column), the right side,
// and psi 0 but for starting values next to the system's edges.
__global__ void MomentumDisp_SetEquationCoef_Kernel(int r, float* const* m, float* const* n, const double* f1,
                                                    const double* f2, double* val, double* psi, double* br,
                                                    const float* hz, const float* hm, const float* hn, const int* imap,
                                                    const int* row_ptr, float dx, float dy) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r], jnum = c_jnum[r];
    const bool in = i >= 1 && j >= 1 && imap[k] == 1;
    surge::FivePointRow a{i >= 1 && j >= 1 ? 1.0 : 0.0, 0.0, 0.0, 0.0, 0.0};
    double b = 0.0;
    if (in) {
        // No flux crosses the east edge or the north edge: see the
        // latitude-longitude rows.
        const float hm_e = i < inum - 1 ? hm[k] : 0.0f, hn_n = j < jnum - 1 ? hn[k] : 0.0f;
        a = surge::cartesian_disp_row(hz[k], hm[k - 1], hm_e, hn[k - inum], hn_n, dx * dx, dy * dy);
        b = surge::cartesian_disp_rhs(hz[k], static_cast<float>(f1[k]), static_cast<float>(f1[k - 1]),
                                      static_cast<float>(f2[k]), static_cast<float>(f2[k - inum]), dx, dy);
    }
    int e = row_ptr[k];
    if (j >= 1) val[e++] = a.south;
    if (i >= 1) val[e++] = a.west;
    val[e++] = a.centre;
    if (i <= inum - 2) val[e++] = a.east;
    if (j <= jnum - 2) val[e] = a.north;
    br[k] = b;
    psi[k] = 0.0;
    if (in && starts_from_flux_change(imap, k, i, j, inum, jnum)) {
        const float dm = surge::flux_change_difference(m[1][k], m[0][k], m[1][k - 1], m[0][k - 1]);
        const float dn = surge::flux_change_difference(n[1][k], n[0][k], n[1][k - inum], n[0][k - inum]);
        psi[k] = surge::cartesian_disp_guess(hz[k], dm, dn, dx * c_dt[r]);
    }
}

// The fluxes from the forcing and, with `correct` (the solve did not break
// down), the potential: old - dt f, plus dt h / dx dpsi on the faces of
// cells in the mask. Faces no deeper than the dry limit carry no flux; the
// last column's m and the last row's n keep the first pass's 0.
__global__ void MomentumDisp_AddDispersiveTerms_Kernel(int r, float* const* m, float* const* n, const double* f1,
                                                       const double* f2, const double* psi, const float* hm,
                                                       const float* hn, const int* imap, float dx, float dy,
                                                       bool correct) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    const float dt = c_dt[r];
    const bool solved = correct && imap[k] == 1;
    if (i < inum - 1) {
        float v = 0.0f;
        if (surge::is_wet(hm[k], c_wall)) {
            v = surge::provisional_flux(m[0][k], static_cast<float>(f1[k]), dt);
            if (solved) v = surge::disp_corrected_flux(v, hm[k] * dt / dx, psi[k + 1] - psi[k]);
        }
        m[1][k] = v;
    }
    if (j < c_jnum[r] - 1) {
        float v = 0.0f;
        if (surge::is_wet(hn[k], c_wall)) {
            v = surge::provisional_flux(n[0][k], static_cast<float>(f2[k]), dt);
            if (solved) v = surge::disp_corrected_flux(v, hn[k] * dt / dy, psi[k + inum] - psi[k]);
        }
        n[1][k] = v;
    }
}

// ---- Non-linear Cartesian regions -----------------------------------------
// The provisional fluxes of the non-linear momentum (run-up face depths,
// upwind advection, explicit Manning friction) with the CPU solver's
// arithmetic (rules/nl_disp.h), the Cartesian system and solve above, the
// corrected fluxes with the cut-off and the limits; the wall treatment
// follows (WallFacesNL_Kernel). The face depths dm, dn are this step's.

// The work arrays of a non-linear region's step.
struct DispNLWork {
    float *mm, *nn, *msq, *nsq, *ddm, *ddn;
};

// Both orientations of face of a non-linear region, and its cells. The
// device numbers the north face of cell k 2k and its east face 2k + 1, the
// rule 2k - 1 and 2k: it reads ir one entry on.
struct DispNLFaces {
    surge::DispFace<double> east, north;
    surge::DispCells cells;
};

__device__ __forceinline__ DispNLFaces disp_nl_faces(int r, float* const* z, float* const* m, float* const* n,
                                                     float* const* dz, float* const* dm, float* const* dn, double* f1,
                                                     double* f2, const DispNLWork& w, const float* hz, const float* hm,
                                                     const float* hn, const float* fm, const int* ir, float dx,
                                                     float dy) {
    const int inum = c_inum[r];
    const float g = surge::effective_gravity(c_gg, c_loading_coef);
    return {{1, inum, 0, false, dx, dy, g / dx, hm, dm[0], dm[1], m[0], m[1], w.msq, w.nn, f1, w.ddm},
            {inum, 1, 1, true, dy, dx, g / dy, hn, dn[0], dn[1], n[0], n[1], w.nsq, w.mm, f2, w.ddn},
            {hz, z[1], dz[1], fm, ir + 1, c_dt[r]}};
}

// Sums and squares of the old fluxes; forcing terms and flux depths cleared.
__global__ void MomentumDispNL_Prepare_Kernel(int r, float* const* m, float* const* n, double* f1, double* f2,
                                              DispNLWork w) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    const float* m1 = m[0];
    const float* n1 = n[0];
    const bool inner = j < c_jnum[r] - 1 && i < inum - 1;
    w.mm[k] = inner ? m1[k] + m1[k + inum] : 0.0f;
    w.nn[k] = inner ? n1[k] + n1[k + 1] : 0.0f;
    w.msq[k] = m1[k] * m1[k];
    w.nsq[k] = n1[k] * n1[k];
    f1[k] = f2[k] = 0.0;
    w.ddm[k] = w.ddn[k] = 0.0f;
}

// The provisional fluxes and forcing of cells not below the never-wet
// depth, and the mask: cells whose still-water and total depths both exceed
// min_depth. Reads the first launch's sums of the neighbours.
__global__ void MomentumDispNL_SetForcing_Kernel(int r, float* const* z, float* const* m, float* const* n,
                                                 float* const* dz, float* const* dm, float* const* dn, double* f1,
                                                 double* f2, DispNLWork w, int* imap, const float* hz, const float* hm,
                                                 const float* hn, const float* fm, const int* ir, float dx, float dy) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r], jnum = c_jnum[r];
    const DispNLFaces f = disp_nl_faces(r, z, m, n, dz, dm, dn, f1, f2, w, hz, hm, hn, fm, ir, dx, dy);
    if (!surge::never_wets(hz[k], c_hmax)) {
        if (i < inum - 1) surge::provisional_disp_face(f.east, f.cells, k, i + 1, inum, j + 1, jnum);
        if (j < jnum - 1) surge::provisional_disp_face(f.north, f.cells, k, j + 1, jnum, i + 1, inum);
    }
    imap[k] = hz[k] > c_min_depth && dz[1][k] > c_min_depth ? 1 : 0;
}

// The corrected fluxes (with `correct`: the solve did not break down), the
// cut-off and the limits. The last column's m and the last row's n are not
// written.
__global__ void MomentumDispNL_AddDispersiveTerms_Kernel(int r, float* const* z, float* const* m, float* const* n,
                                                         float* const* dz, float* const* dm, float* const* dn,
                                                         double* f1, double* f2, DispNLWork w, const double* psi,
                                                         const float* hz, const float* hm, const float* hn,
                                                         const float* fm, const int* ir, const int* imap, float dx,
                                                         float dy, bool correct) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    const float dt = c_dt[r];
    const DispNLFaces f = disp_nl_faces(r, z, m, n, dz, dm, dn, f1, f2, w, hz, hm, hn, fm, ir, dx, dy);
    const bool solved = correct && imap[k] == 1;
    if (i < inum - 1)
        m[1][k] = surge::corrected_disp_face(f.east, c_flow_lim, c_froude_lim, k, dt, solved,
                                             solved ? psi[k + 1] - psi[k] : 0.0);
    if (j < c_jnum[r] - 1)
        n[1][k] = surge::corrected_disp_face(f.north, c_flow_lim, c_froude_lim, k, dt, solved,
                                             solved ? psi[k + inum] - psi[k] : 0.0);
}
