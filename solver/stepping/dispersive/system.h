// What the Cartesian and the latitude-longitude system builders share: the
// cells that take an initial guess and the solve with its console line.
#pragma once

#include <algorithm>
#include <ostream>

#include "state/tsunami.h"
#include "stepping/dispersive/dispersive_kernels.h"
#include "stepping/dispersive/rows.h"

namespace surge {

// Calls guess(i, j) for the cells next to the system's edge, where the
// potential is not near 0 from the start: rows 2 and jnum and columns 2 and
// inum of the window, then the inner cells beside a cell outside the system.
template <class F>
void for_edge_cells(const RegionState& rg, const int32_t* imap, F&& guess) {
    const int inum = rg.inum, jnum = rg.jnum;
    for (int j : {2, jnum}) {
        if (j < rg.jsta || j > rg.jend || j < 2) continue;
        for (int i = std::max(rg.ista, 2); i <= rg.iend; ++i) guess(i, j);
    }
    for (int i : {2, inum}) {
        if (i < rg.ista || i > rg.iend || i < 2) continue;
        for (int j = std::max(rg.jsta, 2); j <= rg.jend; ++j) guess(i, j);
    }
    for_each_row(3, jnum - 1, inum, [&](int j) {
        for (int i = 3; i <= inum - 1; ++i) {
            const int k = (j - 1) * inum + i;
            if (imap[k - 1] == 0 || imap[k + 1] == 0 || imap[k - inum] == 0 || imap[k + inum] == 0) guess(i, j);
        }
    });
}

// Solves the region's system (bands and right side in its work arrays) for
// psi from the guess psi holds, with modification factor 0.95 and the run's
// tolerance and limit, writes " m1bcgs iter:", the outcome and the residual
// norm, and returns the outcome.
int solve_potential(std::ostream& out, RegionState& rg, const DispersiveSettings& set);

}  // namespace surge
