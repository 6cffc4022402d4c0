// The whole step of a linear Cartesian top-level region without children,
// row by row: the new level of row j (continuity, sponge and open boundary),
// then the new fluxes of row j-1 (momentum and sponge) folded with its levels
// into the extremes, so a band of a few rows stays in cache instead of every
// field being streamed once per pass. Each cell is computed by the same
// arithmetic from the same inputs as in the pass-by-pass order. The region
// keeps one time level (RegionState::single_level): every new level and flux
// is written over its old value, so nothing is copied from level 2 to level
// 1 and level 2 is not held.
#pragma once

namespace surge {

struct Solver;
struct RegionState;

// True when region r may take the row-pipelined step in this step: linear,
// Cartesian, not dispersive, top-level, due in every step (step multiple 1),
// without children, its window the whole region, no calculation control,
// and the plain order not requested.
bool row_pipeline_fits(const Solver& s, int r);

// Mass, boundary, momentum and level change of region r in one sweep:
// row_pipeline_prepare, then row_pipeline_rows.
// `raised`: an initial-height increment arrived in this step (else upz is 0).
void row_pipeline_step(Solver& s, int r, bool raised);
// Outside any parallel region: at the region's first such step, the switch
// to one time level.
void row_pipeline_prepare(RegionState& rg);
// The sweep. Rows are shared among threads in contiguous blocks; the last
// row of each block waits for the block above (its momentum reads that
// block's first new level, and its new fluxes must wait for that block's
// continuity, which reads their old values). Inside a parallel region every
// thread of the team must call it (it holds a barrier).
void row_pipeline_rows(Solver& s, int r, bool raised);

}  // namespace surge
