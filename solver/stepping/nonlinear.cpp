// Entry points of the non-linear Cartesian kernels for region r: they hand
// the kernels the region's arrays and the run settings.
#include "stepping/nonlinear.h"

#include "state/solver.h"
#include "stepping/nl_continuity.h"
#include "stepping/nl_momentum.h"
#include "stepping/walls.h"

namespace surge {

void nlmass(Solver& s, int r, bool raised) {
    RegionState& rg = s.ts.region(r);
    nlmass(rg.window(), rg.z[0].data(), rg.z[1].data(), rg.m[0].data(), rg.m_wst.data(), rg.n[0].data(),
           rg.n_sth.data(), raised ? rg.upz.data() : nullptr, rg.dz[1].data(), rg.hz.data(), rg.dt / rg.dxy[0],
           rg.dt / rg.dxy[1]);
}

void caldmn(Solver& s, int r) {
    RegionState& rg = s.ts.region(r);
    caldmn(rg.window(), rg.hm.data(), rg.hn.data(), rg.ir.data(), rg.z, rg.dz, rg.dm, rg.dn);
}

void nlmomentum(Solver& s, int r) {
    RegionState& rg = s.ts.region(r);
    nlmomentum(rg, {s.common.loading_coef, s.common.flow_lim, s.common.froude_lim});
}

void overflow(Solver& s, int r) { overflow(s.ts.region(r), s.ts.wall_changed); }

}  // namespace surge
