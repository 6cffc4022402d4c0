// Work arrays of the dispersive steps, the Cartesian system builder and the
// linear Cartesian dispersive momentum.
#include <algorithm>
#include <string>

#include "console/console.h"
#include "rules/five_point.h"
#include "rules/gravity.h"
#include "state/constant.h"
#include "state/util.h"
#include "stepping/dispersive/dispersive_kernels.h"
#include "stepping/dispersive/rows.h"
#include "stepping/dispersive/system.h"

namespace surge {

void alloc_dispersive_work(std::ostream& out, RegionState& rg, DispersiveKind kind) {
    DispersiveWork& w = rg.disp;
    const long long c = static_cast<long long>(rg.inum) * rg.jnum + 1;
    if (static_cast<long long>(w.br.size()) == c) return;
    const std::string mod =
        kind == DispersiveKind::NonLinear ? "tsunami::nlmomentum_disp::" : "tsunami::momentum_disp::";
    if (kind == DispersiveKind::NonLinear) {
        alloc_checked(out, w.ddm, c, "tsunami::nlmomentum::ddm(cmax)", 0.0f);
        alloc_checked(out, w.ddn, c, "tsunami::nlmomentum::ddn(cmax)", 0.0f);
    }
    alloc_checked(out, w.imap, c, mod + "imap", 0);
    if (kind == DispersiveKind::Spherical) {
        alloc_checked(out, w.f1g, c, mod + "f1", 0.0);
        alloc_checked(out, w.f2g, c, mod + "f2", 0.0);
    } else {
        alloc_checked(out, w.f1, c, mod + "f1", 0.0f);
        alloc_checked(out, w.f2, c, mod + "f2", 0.0f);
    }
    alloc_checked(out, w.psi, c, mod + "psi", 0.0);
    const std::string sys =
        kind == DispersiveKind::Spherical ? "tsunami::poissoneq_disp_spher::" : "tsunami::poissoneq_disp::";
    alloc_checked(out, w.ajk, c, sys + "ajk", 0.0);
    alloc_checked(out, w.ajmk, c, sys + "ajmk", 0.0);
    alloc_checked(out, w.ajkm, c, sys + "ajkm", 0.0);
    alloc_checked(out, w.ajpk, c, sys + "ajpk", 0.0);
    alloc_checked(out, w.ajkp, c, sys + "ajkp", 0.0);
    alloc_checked(out, w.br, c, sys + "br", 0.0);
    size_bcg_work(w.bcg, rg.inum, rg.jnum);
}

int solve_potential(std::ostream& out, RegionState& rg, const DispersiveSettings& set) {
    DispersiveWork& w = rg.disp;
    double r0norm = 0.0, resnorm = 0.0;
    int iter = 0;
    const FiveBands bands{w.ajk.data(), w.ajmk.data(), w.ajkm.data(), w.ajpk.data(), w.ajkp.data()};
    m1bcgs(out, bands, w.br.data(), w.psi.data(), 0.95, set.conv_val, set.conv_val, 1.0e30, r0norm, resnorm,
           w.imap.data(), rg.inum, rg.jnum, rg.inum, rg.jnum, 1, set.max_iter, iter, w.bcg);
    out << FreeLine().text("m1bcgs iter:").i(iter).d(resnorm).str() << '\n';
    return iter;
}

int poissoneq_disp(std::ostream& out, RegionState& rg, const DispersiveSettings& set) {
    const int inum = rg.inum, jnum = rg.jnum;
    const int ista = rg.ista, iend = rg.iend, jsta = rg.jsta, jend = rg.jend;
    DispersiveWork& w = rg.disp;
    const float* hz = rg.hz.data();
    const float* hm = rg.hm.data();
    const float* hn = rg.hn.data();
    const float* f1 = w.f1.data();
    const float* f2 = w.f2.data();
    const int32_t* imap = w.imap.data();
    const float dx = rg.dxy[0], dy = rg.dxy[1];
    const float dx2 = dx * dx, dy2 = dy * dy;

    // Bands and right side at every cell: the system rows of the window's
    // cells beyond column 1 and row 1, a unit diagonal on the other window
    // rows, 0 everywhere else.
    for_each_row(1, jnum, inum, [&](int j) {
        for (int i = 1; i <= inum; ++i) {
            const int k = (j - 1) * inum + i;
            double am = 0.0, ap = 0.0, as = 0.0, an = 0.0, a0 = 0.0, b = 0.0;
            if (i > 1 && j > 1 && i >= ista && i <= iend && j >= jsta && j <= jend) {
                a0 = 1.0;
                if (imap[k] == 1) {
                    const FivePointRow a = cartesian_disp_row(hz[k], hm[k - 1], hm[k], hn[k - inum], hn[k], dx2, dy2);
                    am = a.west;
                    ap = a.east;
                    as = a.south;
                    an = a.north;
                    a0 = a.centre;
                    b = cartesian_disp_rhs(hz[k], f1[k], f1[k - 1], f2[k], f2[k - inum], dx, dy);
                }
            }
            w.ajmk[k] = am;
            w.ajpk[k] = ap;
            w.ajkm[k] = as;
            w.ajkp[k] = an;
            w.ajk[k] = a0;
            w.br[k] = b;
        }
    });

    // Initial guess on the cells next to the system's edge: the potential
    // that the flux change of this step implies there.
    const float* m1 = rg.m[0].data();
    const float* m2 = rg.m[1].data();
    const float* n1 = rg.n[0].data();
    const float* n2 = rg.n[1].data();
    double* psi = w.psi.data();
    const float dxdt = dx * rg.dt;
    auto guess = [&](int i, int j) {
        const int k = (j - 1) * inum + i;
        if (imap[k] != 1) return;
        const float dM = flux_change_difference(m2[k], m1[k], m2[k - 1], m1[k - 1]);
        const float dN = flux_change_difference(n2[k], n1[k], n2[k - inum], n1[k - inum]);
        psi[k] = cartesian_disp_guess(hz[k], dM, dN, dxdt);
    };
    for_edge_cells(rg, imap, guess);

    return solve_potential(out, rg, set);
}

void momentum_disp(std::ostream& out, RegionState& rg, const DispersiveSettings& set) {
    alloc_dispersive_work(out, rg, DispersiveKind::Linear);
    const int inum = rg.inum, jnum = rg.jnum;
    const int ista = rg.ista, iend = rg.iend, jsta = rg.jsta, jend = rg.jend;
    DispersiveWork& w = rg.disp;
    const float* hz = rg.hz.data();
    const float* hm = rg.hm.data();
    const float* hn = rg.hn.data();
    const float* z2 = rg.z[1].data();
    const float* m1 = rg.m[0].data();
    const float* n1 = rg.n[0].data();
    float* m2 = rg.m[1].data();
    float* n2 = rg.n[1].data();
    float* f1 = w.f1.data();
    float* f2 = w.f2.data();
    int32_t* imap = w.imap.data();
    double* psi = w.psi.data();
    const float dt = rg.dt, dx = rg.dxy[0], dy = rg.dxy[1];
    const float g = effective_gravity(gg, set.loading_coef);
    const float gdx = g / dx, gdy = g / dy;

    // Provisional fluxes from the pressure gradient alone; the mask of the
    // system and a zero potential.
    std::fill(w.imap.begin(), w.imap.end(), 0);
    std::fill(w.psi.begin(), w.psi.end(), 0.0);
    for_each_row(jsta, jend, inum, [&](int j) {
        for (int i = ista; i <= iend; ++i) {
            const int k = (j - 1) * inum + i;
            if (hm[k] > wall && i < inum) {
                f1[k] = cartesian_disp_forcing(hm[k], gdx, z2[k + 1], z2[k]);
                m2[k] = provisional_flux(m1[k], f1[k], dt);
            } else {
                f1[k] = 0.0f;
                m2[k] = 0.0f;
            }
            if (hn[k] > wall && j < jnum) {
                f2[k] = cartesian_disp_forcing(hn[k], gdy, z2[k + inum], z2[k]);
                n2[k] = provisional_flux(n1[k], f2[k], dt);
            } else {
                f2[k] = 0.0f;
                n2[k] = 0.0f;
            }
            imap[k] = hz[k] > set.min_depth ? 1 : 0;
        }
    });

    // A breakdown of the solve leaves the provisional fluxes uncorrected.
    const bool correct = poissoneq_disp(out, rg, set) != kBcgBreakdown;

    for_each_row(jsta, jend, inum, [&](int j) {
        for (int i = ista; i <= iend; ++i) {
            const int k = (j - 1) * inum + i;
            const bool solved = correct && imap[k] == 1;
            if (i < inum) {
                float v = 0.0f;
                if (hm[k] > wall) {
                    v = provisional_flux(m1[k], f1[k], dt);
                    if (solved) {
                        v = disp_corrected_flux(v, hm[k] * dt / dx, psi[k + 1] - psi[k]);
                    }
                }
                m2[k] = v;
            }
            if (j < jnum) {
                float v = 0.0f;
                if (hn[k] > wall) {
                    v = provisional_flux(n1[k], f2[k], dt);
                    if (solved) {
                        v = disp_corrected_flux(v, hn[k] * dt / dy, psi[k + inum] - psi[k]);
                    }
                }
                n2[k] = v;
            }
        }
    });
}

}  // namespace surge
