/*
 * Builds a still-water region for kernel tests. Each per-cell array gets cnum + 1 entries so that
 * 1-based cell numbers index it directly. The depth arrays take the given depth and every other
 * field is zero.
 */
#include "region_fixture.h"

namespace fixture {

surge::RegionState flat_region(int inum, int jnum, float depth, float dt, float dx, float dy) {
    surge::RegionState rg;
    rg.inum = inum;
    rg.jnum = jnum;
    rg.nxye = {inum, jnum};
    rg.ista = 1;
    rg.iend = inum;
    rg.jsta = 1;
    rg.jend = jnum;
    rg.cnum = inum * jnum;
    rg.nl = 1;
    rg.dt = dt;
    rg.dxy = {dx, dy};
    const size_t c = static_cast<size_t>(rg.cnum) + 1;
    for (auto* f : {&rg.z, &rg.m, &rg.n})
        for (auto& level : *f) level.assign(c, 0.0f);
    for (auto* f : {&rg.dz, &rg.dm, &rg.dn})
        for (auto& level : *f) level.assign(c, depth);
    for (auto* f : {&rg.hz, &rg.hm, &rg.hn}) f->assign(c, depth);
    for (auto* f : {&rg.upz, &rg.vrt, &rg.fm, &rg.lm, &rg.zmax, &rg.zmin}) f->assign(c, 0.0f);
    // Face arrays hold two faces per cell (2k east, 2k-1 north), so 2 * c - 1 = 2 * cnum + 1
    // entries reach index 2 * cnum.
    rg.ir.assign(2 * c - 1, 0);
    rg.bt.assign(2 * c - 1, 0.0f);
    rg.m_wst.assign(static_cast<size_t>(jnum) + 1, 0.0f);
    rg.n_sth.assign(static_cast<size_t>(inum) + 1, 0.0f);
    return rg;
}

}  // namespace fixture
