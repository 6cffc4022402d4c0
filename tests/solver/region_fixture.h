// A region state filled by hand for kernel tests: every per-cell field sized
// for a grid of inum x jnum cells and the whole grid as the computed window.
#pragma once

#include "tsunami.h"

namespace fixture {

// All fields 0 but the depths: hz, hm, hn = depth; dz, dm, dn (both levels)
// = depth (still water everywhere wet). fm = 0 (no friction).
surge::RegionState flat_region(int inum, int jnum, float depth, float dt, float dx, float dy);

inline int cell(const surge::RegionState& rg, int i, int j) { return (j - 1) * rg.inum + i; }

}  // namespace fixture
