// Work arrays of the dispersive steps, and the linear dispersive momentum
// and its system written once over a metric (metric.h): Cartesian
// (momentum_disp, poissoneq_disp) and latitude-longitude
// (momentum_disp_spher, poissoneq_disp_spher).
#include <algorithm>
#include <string>

#include "console/console.h"
#include "rules/wet_dry.h"
#include "state/alloc.h"
#include "state/constant.h"
#include "stepping/dispersive/dispersive_kernels.h"
#include "stepping/dispersive/metric.h"
#include "stepping/dispersive/rows.h"
#include "stepping/dispersive/sub_solve_bcg.h"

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

namespace {

// Calls guess(i, j) for the cells next to the system's edge, where the
// potential is not near 0 from the start: rows 2 and jnum and columns 2 and
// inum of the window, then the inner cells beside a cell outside the system.
template <class F>
void for_edge_cells(const RegionState& rg, const int32_t* imap, F&& guess) {
    const int inum = rg.inum, jnum = rg.jnum;
    for (int j : {2, jnum}) {
        if (j < rg.jsta || j > rg.jend || j < 2) continue;
        for (int i = std::max(rg.ista, 2); i <= rg.iend; ++i) guess(i, j);
    }
    for (int i : {2, inum}) {
        if (i < rg.ista || i > rg.iend || i < 2) continue;
        for (int j = std::max(rg.jsta, 2); j <= rg.jend; ++j) guess(i, j);
    }
    for_each_row(3, jnum - 1, inum, [&](int j) {
        for (int i = 3; i <= inum - 1; ++i) {
            const int k = (j - 1) * inum + i;
            if (imap[k - 1] == 0 || imap[k + 1] == 0 || imap[k - inum] == 0 || imap[k + inum] == 0) guess(i, j);
        }
    });
}

// Solves the region's system (bands and right side in its work arrays) for
// psi from the guess psi holds, with modification factor 0.95 and the run's
// tolerance and limit, writes " m1bcgs iter:", the outcome and the residual
// norm, and returns the outcome.
int solve_potential(std::ostream& out, RegionState& rg, const DispersiveSettings& set) {
    DispersiveWork& w = rg.disp;
    const FiveBands bands{w.ajk.data(), w.ajmk.data(), w.ajkm.data(), w.ajpk.data(), w.ajkp.data()};
    const BcgGrid grid{w.imap.data(), rg.inum, rg.jnum, rg.inum, rg.jnum};
    const BcgResult res =
        m1bcgs(out, grid, bands, w.br.data(), w.psi.data(),
               {.rel = set.conv_val, .abs = set.conv_val, .div_lim = 1.0e30, .max_iter = set.max_iter}, 0.95, 1, w.bcg);
    // The label carries its own leading blank after the line's.
    out << FreeLine().text(" m1bcgs iter:").i(res.iter).d(res.resnorm).str() << '\n';
    return res.iter;
}

// The potential's system over a metric: bands and right side at every cell
// (the system rows of the window's cells in the system beyond column 1 and
// row 1, the metric's diagonal on the window's other cells beyond them, 0
// everywhere else), the starting value next to the system's edge, then the
// solve. Returns the solver's outcome.
template <class Metric>
int poisson_system(std::ostream& out, RegionState& rg, const DispersiveSettings& set, const Metric& mt) {
    const int inum = rg.inum, jnum = rg.jnum;
    const int ista = rg.ista, iend = rg.iend, jsta = rg.jsta, jend = rg.jend;
    DispersiveWork& w = rg.disp;
    const int32_t* imap = w.imap.data();
    for_each_row(1, jnum, inum, [&](int j) {
        for (int i = 1; i <= inum; ++i) {
            const int k = (j - 1) * inum + i;
            FivePointRow a{0.0, 0.0, 0.0, 0.0, 0.0};
            double b = 0.0;
            if (i > 1 && j > 1 && i >= ista && i <= iend && j >= jsta && j <= jend) {
                a.centre = Metric::kOffMaskDiagonal;
                if (imap[k] == 1) {
                    a = mt.row(j, k);
                    b = mt.rhs(j, k);
                }
            }
            w.ajmk[k] = a.west;
            w.ajpk[k] = a.east;
            w.ajkm[k] = a.south;
            w.ajkp[k] = a.north;
            w.ajk[k] = a.centre;
            w.br[k] = b;
        }
    });

    // Starting value on the cells next to the system's edge: the potential
    // that the flux change of this step implies there.
    double* psi = w.psi.data();
    for_edge_cells(rg, imap, [&](int i, int j) {
        const int k = (j - 1) * inum + i;
        if (imap[k] == 1) psi[k] = mt.guess(j, k);
    });

    return solve_potential(out, rg, set);
}

// The dispersive momentum of a linear region over a metric: provisional
// fluxes from the forcing, the mask of the system and a zero potential, the
// system and its solve, then the corrected fluxes. A face on the last column
// or row, or no deeper than the wall depth, carries nothing.
template <class Metric>
void dispersive_step(std::ostream& out, RegionState& rg, const DispersiveSettings& set) {
    alloc_dispersive_work(out, rg, Metric::kKind);
    const Metric mt(rg, set);
    const int inum = rg.inum, jnum = rg.jnum;
    const int ista = rg.ista, iend = rg.iend, jsta = rg.jsta, jend = rg.jend;
    DispersiveWork& w = rg.disp;
    const float* hz = rg.hz.data();
    const float* hm = rg.hm.data();
    const float* hn = rg.hn.data();
    const float* m1 = rg.m[0].data();
    const float* n1 = rg.n[0].data();
    float* m2 = rg.m[1].data();
    float* n2 = rg.n[1].data();
    typename Metric::Forcing* f1 = Metric::f1(w);
    typename Metric::Forcing* f2 = Metric::f2(w);
    int32_t* imap = w.imap.data();
    const double* psi = w.psi.data();

    std::fill(w.imap.begin(), w.imap.end(), 0);
    std::fill(w.psi.begin(), w.psi.end(), 0.0);
    for_each_row(jsta, jend, inum, [&](int j) {
        for (int i = ista; i <= iend; ++i) {
            const int k = (j - 1) * inum + i;
            if (is_wet(hm[k], wall) && i < inum) {
                f1[k] = mt.east_forcing(i, j, k);
                m2[k] = mt.provisional(m1[k], f1[k]);
            } else {
                f1[k] = 0;
                m2[k] = 0.0f;
            }
            if (is_wet(hn[k], wall) && j < jnum) {
                f2[k] = mt.north_forcing(i, j, k);
                n2[k] = mt.provisional(n1[k], f2[k]);
            } else {
                f2[k] = 0;
                n2[k] = 0.0f;
            }
            imap[k] = hz[k] > set.min_depth ? 1 : 0;
        }
    });

    // A breakdown of the solve leaves the provisional fluxes uncorrected.
    const bool correct = poisson_system(out, rg, set, mt) != kBcgBreakdown;

    for_each_row(jsta, jend, inum, [&](int j) {
        for (int i = ista; i <= iend; ++i) {
            const int k = (j - 1) * inum + i;
            const bool solved = correct && imap[k] == 1;
            if (i < inum) {
                float v = 0.0f;
                if (is_wet(hm[k], wall)) {
                    v = mt.provisional(m1[k], f1[k]);
                    if (solved) v = mt.corrected_east(j, v, hm[k], psi[k + 1] - psi[k]);
                }
                m2[k] = v;
            }
            if (j < jnum) {
                float v = 0.0f;
                if (is_wet(hn[k], wall)) {
                    v = mt.provisional(n1[k], f2[k]);
                    if (solved) v = mt.corrected_north(j, v, hn[k], psi[k + inum] - psi[k]);
                }
                n2[k] = v;
            }
        }
    });
}

}  // namespace

int poissoneq_disp(std::ostream& out, RegionState& rg, const DispersiveSettings& set) {
    return poisson_system(out, rg, set, CartesianMetric(rg, set));
}

int poissoneq_disp_spher(std::ostream& out, RegionState& rg, const DispersiveSettings& set) {
    return poisson_system(out, rg, set, LatLonMetric(rg, set));
}

void momentum_disp(std::ostream& out, RegionState& rg, const DispersiveSettings& set) {
    dispersive_step<CartesianMetric>(out, rg, set);
}

void momentum_disp_spher(std::ostream& out, RegionState& rg, const DispersiveSettings& set) {
    dispersive_step<LatLonMetric>(out, rg, set);
}

}  // namespace surge
