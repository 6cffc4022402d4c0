#include "stepping/level_change.h"

#include <algorithm>

namespace surge {

void change_level(int cnum, const float* level2, float* level1, float* vmax, float* vmin) {
    if (vmax != nullptr && vmin != nullptr) {
        for (int k = 1; k <= cnum; ++k) {
            const float v = level2[k];
            level1[k] = v;
            vmax[k] = std::max(vmax[k], v);
            vmin[k] = std::min(vmin[k], v);
        }
    } else {
        std::copy(level2 + 1, level2 + cnum + 1, level1 + 1);
    }
}

ExtremePair region_extremes(const CellWindow& w, const float* v, const float* lm) {
    ExtremePair e;
    for (int j = w.jsta; j <= w.jnum; ++j) {
        const int row = (j - 1) * w.inum;
        for (int i = w.ista; i <= w.inum; ++i) {
            const int k = row + i;
            if (lm != nullptr && lm[k] != 0.0f) continue;
            e.offer(v[k], i, j);
        }
    }
    return e;
}

}  // namespace surge
