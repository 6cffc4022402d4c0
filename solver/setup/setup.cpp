// Set-up of the region state for one run and its release at the end.
#include <algorithm>
#include <string>

#include "console/console.h"
#include "nesting/calc_control.h"
#include "nesting/nesting.h"
#include "nesting/sphere_nesting.h"
#include "setup/initial_state.h"
#include "setup/region_alloc.h"
#include "state/solver.h"
#include "stepping/boundary.h"
#include "stepping/spherical.h"
#include "stepping/stability.h"
#include "stepping/stepping.h"

namespace surge {

namespace {

// Output steps in units of the finest step; an interval that rounds to 0
// steps of an output that is on becomes 1, with a warning.
void output_steps(Solver& s) {
    const float dtmin = s.param.dtmin;
    for (dump_setting& d : s.common.dumps) {
        // nint rounds to the nearest step. With dtmin 0.5 s, an interval of 0.1 s gives nint(0.2)
        // = 0, which the next test raises to 1.
        d.startstep = nint(d.start / dtmin);
        d.intervalstep = nint(d.interval / dtmin);
        if (d.flag == 1 && d.intervalstep == 0) {
            std::string name = d.name;
            // The name is padded with blanks to kMaxName characters so the warning lines up in
            // fixed width.
            name.resize(kMaxName, ' ');
            s.out << "OUTPUT INTERVAL TIME SETTING WARNING:" << name << '\n';
            d.intervalstep = 1;
        }
    }
    // The 1D output schedule follows the Dump1d_Z setting.
    s.ts.o1dstartstep = s.common.dump(id_dump1d_z).startstep;
    s.ts.o1dintervalstep = s.common.dump(id_dump1d_z).intervalstep;
}

// Spacing ratios and step multiples, one "a=" line per region.
void ratios_and_multiples(Solver& s) {
    for (int r = 1; r <= s.ts.na; ++r) {
        RegionState& rs = s.ts.region(r);
        // With dx 270 and a finest spacing of 90, rxy is 3. rt uses ts.dtmin, so tsunami_init must
        // set that before this call.
        rs.rxy = nint(rs.dxy[0] / s.param.dxymin[0]);
        rs.rt = nint(rs.dt / s.ts.dtmin);
        output_line(s.out, "  a=" + fmt_i(r, 3) + "   rt=" + fmt_i(rs.rt, 3));
    }
}

// Footprints of the Cartesian children, children of higher numbers first.
void nesting_footprints(Solver& s) {
    // Only children in the same coordinates as their parent are handled here; setup_sphere_nesting
    // handles the latitude-longitude to Cartesian case.
    for (int r = s.ts.na; r >= 1; --r) {
        RegionState& c = s.ts.region(r);
        if (c.base == 0 || c.coordinate != s.ts.region(c.base).coordinate) continue;
        check_nesting_ratio(s, r);
        searchconnectpoint(s, c, s.ts.region(c.base), c.jt);
        check_nesting_margin(s, r);
    }
}

}  // namespace

void tsunami_init(Solver& s) {
    Tsunami& ts = s.ts;
    const int na = s.param.na;
    output_line(s.out, "TSUNAMI INIT");
    // The region list must exist before set_regional_param writes into it.
    alloc_region_params(s, na);
    output_steps(s);
    ts.dtmin = s.param.dtmin;
    for (int r = 1; r <= na; ++r) set_regional_param(s, r, r);

    // ijmax is taken after set_regional_param, so it includes region 1's sponge band; it sizes
    // every per-row field.
    ts.ijmax = 0;
    for (RegionState& rs : ts.regions) {
        ts.ijmax = std::max({ts.ijmax, rs.inum, rs.jnum});
        rs.ista = 1;
        rs.iend = rs.inum;
        rs.jsta = 1;
        rs.jend = rs.jnum;
        // With ista and jsta both 1, csta is always cell 1.
        rs.csta = (rs.jsta - 1) * rs.inum + rs.ista;
    }
    for (int r = 1; r <= na; ++r) check_open_boundary_size(s, r);

    output_line(s.out, "REGION ALLOCATE");
    ts.cmax = 0;
    for (RegionState& rs : ts.regions) {
        // cnum must be set before alloc_tsunami_array, which sizes the cell and face fields from
        // it; cmax sizes the nesting work arrays.
        rs.cnum = rs.inum * rs.jnum;
        ts.cmax = std::max(ts.cmax, rs.cnum);
    }
    alloc_tsunami_array(s);

    // Without calculation control every region computes from the start; with it, each waits until
    // it is started.
    for (RegionState& rs : ts.regions) rs.calc = s.common.calctrl == 0 ? CalcState::calculate : CalcState::not_yet;
    ratios_and_multiples(s);
    nesting_footprints(s);
    // Runs after alloc_tsunami_array, which sizes the row fields that the spherical constants
    // fill.
    for (RegionState& rs : ts.regions)
        if (rs.coordinate == Coordinates::latlon) calc_sph_const(rs);
    setup_sphere_nesting(s);
    if (s.common.calctrl == 1) {
        // Clear every region's control edges first, then fill them for each child from its parent
        // and its nesting footprint.
        for (RegionState& rs : ts.regions) rs.jtctrl = {0, 0, 0, 0};
        for (int r = 1; r <= na; ++r) {
            RegionState& rs = ts.region(r);
            if (rs.base != 0) set_ctrledge_pos(s, rs.base, r, rs.jt, rs.jtctrl);
        }
    }

    output_line(s.out, "REGION FILE READ");
    read_regions_and_initial_state(s);
    // Runs last, after the grids are read, and refuses a time step beyond the stable one.
    check_stability(s);
}

// Assigning a default Tsunami releases every region's vectors at once.
void tsunami_destroy(Solver& s) { s.ts = Tsunami{}; }

}  // namespace surge
