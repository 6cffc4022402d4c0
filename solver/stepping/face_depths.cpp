/*
 * Computes still-water depths on the east and north faces of each window cell. A face carrying a
 * wall (ir at least 1) takes the crest rule with its bt; any other face takes the mean of its two
 * cells. Rows are split among threads, and each cell writes only its own two faces.
 */
#include "stepping/face_depths.h"

#include "rules/face_depth.h"
#include "state/tsunami.h"

namespace surge {

void calhmn(const CellWindow& w, const float* hz, float* hm, float* hn, const int32_t* ir, const float* bt) {
    const int inum = w.inum, jnum = w.jnum;
    // A region without per-face arrays (a linear one) has no walls.
    const auto walled = [ir](int f) { return ir != nullptr && ir[f] >= 1; };
#pragma omp parallel for schedule(static)
    for (int j = w.jsta; j <= w.jend; ++j)
        for (int i = w.ista; i <= w.iend; ++i) {
            const int k = (j - 1) * inum + i;
            // The east face of cell k is face 2k, the north face 2k - 1.
            if (i < inum)
                hm[k] =
                    walled(2 * k) ? crest_face_depth(bt[2 * k], hz[k], hz[k + 1]) : mean_face_depth(hz[k], hz[k + 1]);
            if (j < jnum)
                hn[k] = walled(2 * k - 1) ? crest_face_depth(bt[2 * k - 1], hz[k], hz[k + inum])
                                          : mean_face_depth(hz[k], hz[k + inum]);
        }
}

void calhmn(RegionState& rs) {
    // Empty per-face arrays are passed as null, so every face of such a region takes the mean.
    calhmn(rs.window(), rs.hz.data(), rs.hm.data(), rs.hn.data(), rs.ir.empty() ? nullptr : rs.ir.data(),
           rs.bt.empty() ? nullptr : rs.bt.data());
}

}  // namespace surge
