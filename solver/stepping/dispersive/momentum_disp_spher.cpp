// Latitude-longitude dispersive momentum: the three stages of the Cartesian
// step with the metric of the sphere (cell widths shrinking with the cosine
// of the latitude) and Coriolis terms in the provisional fluxes.
#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "rules/gravity.h"
#include "state/constant.h"
#include "stepping/dispersive/dispersive_kernels.h"
#include "stepping/dispersive/rows.h"
#include "stepping/dispersive/system.h"

namespace surge {

namespace {

// Metres per degree on the sphere of radius gr.
double degree_length(float spacing) { return static_cast<double>(spacing) * static_cast<double>(gr) * M_PI / 180.0; }

}  // namespace

// Builds and solves the potential's system for a latitude-longitude region. A window cell outside
// the system keeps all five bands at 0, with no unit diagonal. Cells near the system's edge get a
// starting value. Returns the solver's outcome.
int poissoneq_disp_spher(std::ostream& out, RegionState& rg, const DispersiveSettings& set) {
    const int inum = rg.inum, jnum = rg.jnum;
    const int ista = rg.ista, iend = rg.iend, jsta = rg.jsta, jend = rg.jend;
    DispersiveWork& w = rg.disp;
    const float* hz = rg.hz.data();
    const float* hm = rg.hm.data();
    const float* hn = rg.hn.data();
    const double* f1 = w.f1g.data();
    const double* f2 = w.f2g.data();
    const double* invcos = rg.invcos8.data();
    const double* cosn = rg.cosn8.data();
    const int32_t* imap = w.imap.data();
    // The system uses the x spacing in metres, while the step uses the y spacing.
    const double L = degree_length(rg.dxy[0]);
    const double dt = rg.dt;

    // Bands and right side: the system rows of the solved cells, 0 elsewhere.
    for_each_row(1, jnum, inum, [&](int j) {
        for (int i = 1; i <= inum; ++i) {
            const int k = (j - 1) * inum + i;
            double am = 0.0, ap = 0.0, as = 0.0, an = 0.0, a0 = 0.0, b = 0.0;
            // Row 1 and column 1 are skipped because the stencil reads k - 1 and k - inum. Only
            // cells marked 1 in imap get a system row.
            if (i > 1 && j > 1 && i >= ista && i <= iend && j >= jsta && j <= jend && imap[k] == 1) {
                // Example: hz = 3, L = 1, invcos = 1, every face depth 2 and cosn = 1 give h3 = 1.
                // Then am = ap = as = an = -2 and a0 = 1 + 8 = 9.
                const double h3 = hz[k] * (1.0 / 3.0) / (L * L) * invcos[j];
                am = -h3 * hm[k - 1] * invcos[j];
                ap = -h3 * hm[k] * invcos[j];
                as = -h3 * hn[k - inum] * cosn[j - 1];
                an = -h3 * hn[k] * cosn[j];
                // The row sums to 1, so a constant psi maps to itself.
                a0 = 1.0 - (am + ap + as + an);
                // The right side is the divergence of the provisional forcing. The north and south
                // faces are weighted by cosn at each face.
                b = -(hz[k] * (1.0 / 3.0) / L * invcos[j]) *
                    (f1[k] - f1[k - 1] + f2[k] * cosn[j] - f2[k - inum] * cosn[j - 1]);
            }
            w.ajmk[k] = am;
            w.ajpk[k] = ap;
            w.ajkm[k] = as;
            w.ajkp[k] = an;
            w.ajk[k] = a0;
            w.br[k] = b;
        }
    });

    // Initial guess on the cells next to the system's edge.
    const float* m1 = rg.m[0].data();
    const float* m2 = rg.m[1].data();
    const float* n1 = rg.n[0].data();
    const float* n2 = rg.n[1].data();
    double* psi = w.psi.data();
    // The guess is the potential implied by this step's flux change (m2 - m1, n2 - n1).
    auto guess = [&](int i, int j) {
        const int k = (j - 1) * inum + i;
        if (imap[k] != 1) return;
        const float dM = (m2[k] - m1[k]) - (m2[k - 1] - m1[k - 1]);
        const float dNk = n2[k] - n1[k];
        const float dNs = n2[k - inum] - n1[k - inum];
        psi[k] = hz[k] * (1.0 / 3.0) / (L * dt) * invcos[j] * (dM + dNk * cosn[j] - dNs * cosn[j - 1]);
    };
    // Only cells next to the system's edge get a guess. All others keep the 0 that
    // momentum_disp_spher filled in before the call.
    for_edge_cells(rg, imap, guess);

    return solve_potential(out, rg, set);
}

void momentum_disp_spher(std::ostream& out, RegionState& rg, const DispersiveSettings& set) {
    // Sizes the work arrays for this kind on the first call. Later calls find them already sized
    // and return.
    alloc_dispersive_work(out, rg, DispersiveKind::Spherical);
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
    double* f1 = w.f1g.data();
    double* f2 = w.f2g.data();
    int32_t* imap = w.imap.data();
    double* psi = w.psi.data();
    const double* invcos = rg.invcos8.data();
    const double* corim = rg.corim8.data();
    const double* corin = rg.corin8.data();
    const double dt = rg.dt;
    const double L = degree_length(rg.dxy[1]);
    // Gravity divided by the metres of one y degree.
    const double G = static_cast<double>(effective_gravity(gg, set.loading_coef)) / L;

    // Provisional fluxes: pressure gradient and Coriolis force of the
    // neighbouring cross fluxes (old level).
    std::fill(w.imap.begin(), w.imap.end(), 0);
    std::fill(w.psi.begin(), w.psi.end(), 0.0);
    for_each_row(jsta, jend, inum, [&](int j) {
        // The east-west gradient scales with 1/cos of the row's latitude, because a degree of
        // longitude is shorter there.
        const double Gx = G * invcos[j];
        for (int i = ista; i <= iend; ++i) {
            const int k = (j - 1) * inum + i;
            // An east face on the last column carries nothing, since k + 1 would fall in the next
            // row.
            if (hm[k] > wall && i < inum) {
                // nb averages the four north fluxes around the east face. Row 1 has no row to the
                // south, so it averages two.
                const float nb =
                    j > 1 ? (n1[k] + n1[k + 1] + n1[k + 1 - inum] + n1[k - inum]) / 4.0f : (n1[k] + n1[k + 1]) / 2.0f;
                f1[k] = Gx * ((z2[k + 1] - z2[k]) * hm[k]) - nb * corim[j];
                m2[k] = static_cast<float>(m1[k] - f1[k] * dt);
            } else {
                f1[k] = 0.0;
                m2[k] = 0.0f;
            }
            if (hn[k] > wall && j < jnum) {
                const float mb = i > 1 ? (m1[k] + m1[k + inum] + m1[k - 1] + m1[k - 1 + inum]) / 4.0f
                                       : (m1[k] + m1[k + inum]) / 2.0f;
                // Coriolis enters with the opposite sign to the east face's term.
                f2[k] = G * ((z2[k + inum] - z2[k]) * hn[k]) + mb * corin[j];
                n2[k] = static_cast<float>(n1[k] - f2[k] * dt);
            } else {
                f2[k] = 0.0;
                n2[k] = 0.0f;
            }
            imap[k] = hz[k] > set.min_depth ? 1 : 0;
        }
    });

    // A breakdown of the solve leaves the provisional fluxes uncorrected.
    const bool correct = poissoneq_disp_spher(out, rg, set) != kBcgBreakdown;

    const double T = dt / L;
    for_each_row(jsta, jend, inum, [&](int j) {
        for (int i = ista; i <= iend; ++i) {
            const int k = (j - 1) * inum + i;
            const bool solved = correct && imap[k] == 1;
            if (i < inum) {
                float v = 0.0f;
                if (hm[k] > wall) {
                    // The provisional flux is recomputed from the stored forcing, matching the
                    // first pass.
                    v = static_cast<float>(m1[k] - f1[k] * dt);
                    // Adds h dt/L times the potential difference across the face. The east faces
                    // carry the extra 1/cos factor.
                    if (solved) v = static_cast<float>(v + hm[k] * T * invcos[j] * (psi[k + 1] - psi[k]));
                }
                m2[k] = v;
            }
            if (j < jnum) {
                float v = 0.0f;
                if (hn[k] > wall) {
                    v = static_cast<float>(n1[k] - f2[k] * dt);
                    if (solved) v = static_cast<float>(v + hn[k] * T * (psi[k + inum] - psi[k]));
                }
                n2[k] = v;
            }
        }
    });
}

}  // namespace surge
