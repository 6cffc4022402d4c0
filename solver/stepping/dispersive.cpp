// Entry points of the dispersive momentum for region r: they hand the
// kernels the region's arrays and the run settings.
#include "stepping/dispersive.h"

#include "state/solver.h"
#include "stepping/dispersive/dispersive_kernels.h"
#include "stepping/nl_momentum.h"

namespace surge {

namespace {

DispersiveSettings settings(const Solver& s) {
    const Common& c = s.common;
    return {c.loading_coef, c.flow_lim, c.froude_lim, c.conv_val, c.max_iter, c.min_depth};
}

}  // namespace

void momentum_disp(Solver& s, int r) { momentum_disp(s.out, s.ts.region(r), settings(s)); }

void nlmomentum_disp(Solver& s, int r) {
    RegionState& rg = s.ts.region(r);
    alloc_nlmomentum_work(s.out, rg);  // sized once, at the first call at the latest
    nlmomentum_disp(s.out, rg, settings(s));
}

void momentum_disp_spher(Solver& s, int r) { momentum_disp_spher(s.out, s.ts.region(r), settings(s)); }

}  // namespace surge
