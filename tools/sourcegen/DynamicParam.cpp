/*
 * Adds a sub-fault's field into the window grid whose lag time and duration exactly equal the
 * sub-fault's, after checking the list and grid sizes.
 */
#include "DynamicParam.h"

#include <cstddef>

namespace sourcegen {

float DynamicParam::Weight(double t, double dt, const DYNAMIC_PARAM& window) {
    return (window.validTime == t && window.riseTime == dt) ? 1.0f : 0.0f;
}

bool DynamicParam::CalcDynamicAct(int nx, int ny, double t, double dt, const std::vector<float>& field,
                                  std::vector<InstantVal2d>& windows) const {
    // An empty window list counts as success, and nothing is added.
    if (params.empty()) return true;
    if (windows.size() != params.size()) return false;
    const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    if (field.size() < cells) return false;
    for (std::size_t w = 0; w < params.size(); ++w) {
        if (Weight(t, dt, params[w]) == 0.0f) continue;
        InstantVal2d& grid = windows[w];
        if (grid.size() < cells) return false;
        for (std::size_t k = 0; k < cells; ++k) grid[k] += field[k];
        // Only the first window matching the pair receives the field.
        return true;
    }
    return false;
}

}  // namespace sourcegen
