#include "stepping/walls.h"

#include "rules/wet_dry.h"
#include "state/constant.h"
#include "threads/parallel.h"

namespace surge {

namespace {

// The overflow treatment of the face between cells a and b; a broken
// type-1 wall becomes type -1.
inline void wall_face(RegionState& rg, int a, int b, float h, int32_t& type, float& flux, bool& wall_changed) {
    const float* z2 = rg.z[1].data();
    if (wall_flux(type, z2[a], z2[b], h, rg.hz[a], rg.hz[b], rg.zmax[a], rg.zmax[b], flux)) {
        type = -1;
        wall_changed = true;
    }
}

}  // namespace

void overflow(RegionState& rg, bool& wall_changed) {
    if (rg.ir.empty()) return;  // a region without walls
    const int inum = rg.inum;
    // A face reads levels, depths and maxima and writes only its own flux and
    // type, so rows may be shared among threads without changing a result.
    const auto rows = [&](int j, bool& changed) {
        for (int i = rg.ista; i <= rg.iend; ++i) {
            const int k = (j - 1) * inum + i;
            // Walls are few: the wall types are looked at first, so that a
            // face without one reads nothing else.
            const bool east = i < inum && rg.ir[2 * k] > 0;
            const bool north = j < rg.jnum && rg.ir[2 * k - 1] > 0;
            if ((!east && !north) || never_wets(rg.hz[k], hmax)) continue;
            if (east && !never_wets(rg.hm[k], hmax))
                wall_face(rg, k, k + 1, rg.hm[k], rg.ir[2 * k], rg.m[1][k], changed);
            if (north && !never_wets(rg.hn[k], hmax))
                wall_face(rg, k, k + inum, rg.hn[k], rg.ir[2 * k - 1], rg.n[1][k], changed);
        }
    };
    // Each thread keeps its own flag and raises wall_changed at most once.
    for_blocks(rg.jsta, rg.jend, rg.window().cells(), [&](RowBlock b) {
        bool changed = false;
        for (int j = b.first; j <= b.last; ++j) rows(j, changed);
        if (changed) {
#pragma omp atomic write
            wall_changed = true;
        }
    });
}

}  // namespace surge
