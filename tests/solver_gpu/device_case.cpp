/*
 * Builds hand-made regions for GPU tests and puts them on a device layer. region() sizes every
 * record at cnum + 1 entries and fills them for still water. nest() links a child to a parent at a
 * third of its spacing. Case::set_regions() installs the regions and derives the run's counts.
 * Case::to_device() then runs the device set-up on the solver state that set_regions left.
 */
#include "device_case.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/error.h"

namespace devcase {

surge::RegionState region(int inum, int jnum, surge::LongWave nl, float depth, float dx) {
    surge::RegionState rg;
    rg.inum = rg.iend = inum;
    rg.jnum = rg.jend = jnum;
    rg.nxye = {inum, jnum};
    rg.ista = rg.jsta = rg.csta = 1;
    rg.cnum = inum * jnum;
    rg.nl = nl;
    rg.dt = 0.5f;
    rg.rt = 1;
    rg.calc = surge::CalcState::calculate;
    rg.dxy = {dx, dx};
    rg.origin = {1000.0, 2000.0};
    // One entry more than the cell count, since cells count from 1: a 4 x 3 region gets 13
    // entries.
    const size_t c = static_cast<size_t>(rg.cnum) + 1;
    for (auto* f : {&rg.z, &rg.m, &rg.n})
        for (auto& level : *f) level.assign(c, 0.0f);
    for (auto* f : {&rg.hz, &rg.hini}) f->assign(c, depth);
    for (auto* f : {&rg.upz, &rg.vrt, &rg.lm, &rg.zmax, &rg.zmin}) f->assign(c, 0.0f);
    // Running maxima start at -1e38 and minima at 1e38, so the first recorded value replaces them.
    for (auto* f : {&rg.mmax, &rg.nmax}) f->assign(c, -1e38f);
    for (auto* f : {&rg.mmin, &rg.nmin}) f->assign(c, 1e38f);
    rg.m_wst.assign(static_cast<size_t>(jnum) + 1, 0.0f);
    rg.n_sth.assign(static_cast<size_t>(inum) + 1, 0.0f);
    if (nl == surge::LongWave::nonlinear) {
        for (auto* f : {&rg.dz, &rg.dm, &rg.dn})
            for (auto& level : *f) level.assign(c, depth);
        rg.fm.assign(c, 0.0f);
        rg.ir.assign(2 * c - 1, 0);
        rg.bt.assign(2 * c - 1, 0.0f);
        rg.maxsd.assign(c, 0.0f);
        rg.maxsdarrt.assign(c, -99.0f);
    }
    return rg;
}

void nest(surge::RegionState& child, int base, const surge::RegionState& parent, const std::array<int, 4>& jt) {
    child.base = base;
    child.jt = jt;
    // A 90 m parent gives a 30 m child.
    child.dxy = {parent.dxy[0] / 3.0f, parent.dxy[1] / 3.0f};
    // The control edge: the footprint widened by one cell, inside the parent.
    child.jtctrl = {std::max(jt[0] - 1, 1), std::max(jt[1] - 1, 1), std::min(jt[2] + 1, parent.inum),
                    std::min(jt[3] + 1, parent.jnum)};
}

void Case::set_regions(std::vector<surge::RegionState> regions) {
    surge::Tsunami& ts = g.s.ts;
    ts.regions = std::move(regions);
    // cmax and maxnep become the largest cnum and nep over all regions; an empty list leaves na,
    // cmax and maxnep at 0.
    ts.na = static_cast<int>(ts.regions.size());
    ts.cmax = 0;
    ts.maxnep = 0;
    for (const auto& rg : ts.regions) {
        ts.cmax = std::max(ts.cmax, rg.cnum);
        ts.maxnep = std::max(ts.maxnep, rg.nep);
    }
    g.s.param.na = ts.na;
}

void Case::to_device() {
    // A fresh runtime and a fresh layer: an earlier case's registrations of
    // host arrays that are gone must not meet this case's arrays at the same
    // addresses.
    hostcuda::testing::reset();
    g.layer = surge::DeviceLayer(err);
    g.s.ts.host_face_depths = false;
    try {
        surge::tsunami_init_device(g);
    } catch (const surge::SolverExit& e) {
        ADD_FAILURE() << "device set-up stopped with status " << e.status << "\n" << out.str() << err.str();
        // Rethrown after the failure is recorded, so the calling test does not go on past the
        // failed set-up.
        throw;
    }
}

}  // namespace devcase
