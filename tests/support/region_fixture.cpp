/*
 * Builds region states for the stepping tests. flat_region sizes and fills every field of one
 * region for still water at a single depth. rough_coast starts from such a region and overwrites
 * its floor, levels, fluxes and face markers to give a sloping, rippled, partly dry coast. It then
 * derives the face depths and calls caldmn last, once everything it is passed has been set.
 */
#include "region_fixture.h"

#include <cmath>

#include "state/constant.h"
#include "stepping/nl_continuity.h"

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
    rg.nl = surge::LongWave::nonlinear;
    rg.dt = dt;
    rg.dxy = {dx, dy};
    // Cell arrays hold one entry more than cnum. For example, 4 x 3 cells give 13 entries;
    // rough_coast reaches index k up to cnum.
    const size_t c = static_cast<size_t>(rg.cnum) + 1;
    for (auto* f : {&rg.z, &rg.m, &rg.n})
        for (auto& level : *f) level.assign(c, 0.0f);
    for (auto* f : {&rg.dz, &rg.dm, &rg.dn})
        for (auto& level : *f) level.assign(c, depth);
    for (auto* f : {&rg.hz, &rg.hm, &rg.hn}) f->assign(c, depth);
    for (auto* f : {&rg.upz, &rg.vrt, &rg.fm, &rg.lm, &rg.zmax, &rg.zmin}) f->assign(c, 0.0f);
    // Face arrays hold two entries per cell, at 2k - 1 and 2k, plus index 0: that is 2c - 1 = 2
    // cnum + 1 entries.
    rg.ir.assign(2 * c - 1, 0);
    rg.bt.assign(2 * c - 1, 0.0f);
    // m_wst gets one entry per row and n_sth one per column, each plus one.
    rg.m_wst.assign(static_cast<size_t>(jnum) + 1, 0.0f);
    rg.n_sth.assign(static_cast<size_t>(inum) + 1, 0.0f);
    return rg;
}

surge::RegionState rough_coast(int inum, int jnum, bool still_faces) {
    using surge::gx;
    // Only the step of 0.5 s and the spacings of 10 m by 12 m survive from here. The 5 m depth is
    // replaced below for hz, dz and z, but dm and dn keep it until caldmn.
    surge::RegionState rg = flat_region(inum, jnum, 5.0f, 0.5f, 10.0f, 12.0f);
    for (int j = 1; j <= rg.jnum; ++j)
        for (int i = 1; i <= rg.inum; ++i) {
            const int k = cell(rg, i, j);
            // The floor falls 0.2 m per column from 8 m, with a ripple along j. For example, i = 1
            // and j = 1 give 7.8 + 0.5 sin 0.7, about 8.12 m.
            const float h = 8.0f - 0.2f * static_cast<float>(i) + 0.5f * std::sin(0.7f * static_cast<float>(j));
            const float z = 0.4f * std::sin(0.3f * static_cast<float>(i + 2 * j));
            rg.hz[k] = h;
            const float d = z + h;
            // A cell is wet only when the total depth exceeds gx. A dry cell gets depth 0 and
            // level -h, the surface sitting on the floor, at both time levels.
            rg.dz[0][k] = rg.dz[1][k] = d > gx ? d : 0.0f;
            rg.z[0][k] = rg.z[1][k] = d > gx ? z : -h;
            // With still_faces, cells where 3i + j is a multiple of 4 keep m at zero, and cells
            // where i + j is a multiple of 5 keep n at zero, even when wet.
            const bool still_m = still_faces && (i * 3 + j) % 4 == 0;
            const bool still_n = still_faces && (i + j) % 5 == 0;
            rg.m[0][k] = d > gx && !still_m ? 0.3f * std::cos(0.2f * static_cast<float>(i * j)) : 0.0f;
            rg.n[0][k] = d > gx && !still_n ? 0.2f * std::sin(0.5f * static_cast<float>(i - j)) : 0.0f;
            rg.fm[k] = 0.025f;
            // Marker 1 goes at index 2k in columns with i % 7 == 3. Marker 100 goes at index 2k -
            // 1 in rows with j % 5 == 2.
            if (i % 7 == 3) rg.ir[2 * k] = 1;
            if (j % 5 == 2) rg.ir[2 * k - 1] = 100;
        }
    // A second pass, because each face depth averages two cells' hz and every hz must already be
    // set.
    for (int j = 1; j <= rg.jnum; ++j)
        for (int i = 1; i <= rg.inum; ++i) {
            const int k = cell(rg, i, j);
            // The last column and the last row have no neighbour at k + 1 or k + inum and get 0.
            rg.hm[k] = i < rg.inum ? (rg.hz[k] + rg.hz[k + 1]) * 0.5f : 0.0f;
            rg.hn[k] = j < rg.jnum ? (rg.hz[k] + rg.hz[k + rg.inum]) * 0.5f : 0.0f;
        }
    surge::caldmn(rg.window(), rg.hm.data(), rg.hn.data(), rg.ir.data(), rg.z, rg.dz, rg.dm, rg.dn);
    return rg;
}

}  // namespace fixture
