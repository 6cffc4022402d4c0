// The per-step drivers of the region state and the monitor.
#pragma once

namespace surge {

struct Solver;

// Continuity step of every due region, with time-window input and feedback.
void tsunami_mass(Solver& s, int step);
// Momentum step of every due region, sponge and parent-to-child fluxes.
void tsunami_momentum(Solver& s, int step);
// Prints the monitor (step 1 and every 100 steps), then copies the new time
// level onto the old one and updates the extremes of the regions that stepped.
void tsunami_change(Solver& s, int step);
// The monitor lines of a step: the largest and smallest new level (sea
// cells) and fluxes of every region with their cells. A non-finite level or
// flux met by the scan, or else a level beyond what any sea holds (land
// cells included), ends the run (exit status 1) with a line naming the
// region, the step and the cell.
void tsunami_monitor(Solver& s, int step);
// The same scan without the lines.
void check_finite(Solver& s, int step);
// At step 1 and every 100 steps the monitor; at the last step of the run,
// when that is no monitor step, the scan alone, so that a run whose values
// went non-finite since the last monitor writes no end-of-run results.
void monitor_or_check(Solver& s, int step);
// Whether monitor_or_check reads the fields on `step`.
bool monitor_scans(const Solver& s, int step);

// Phases of the mass step that the device build's driver shares.
// The time windows of every due region, kind "V" then kind "Z", at the end
// time of the region step being computed; sets `deformed` / `raised` when a
// vertical-deformation / initial-height window was taken.
void time_window_input(Solver& s, int step, bool& deformed, bool& raised);
// After a window was taken: the increments of regions without lists of their
// own (an initial height that arrives without a deformation reaches them
// too, else they would silently lose it); after a deformation also the
// still-water depths and the depth joins (deepest first), then the Courant
// check of every region, which stops a run the deeper sea made unstable.
// Returns true when the still-water depths changed, so the face depths must
// follow.
bool hand_down_increments(Solver& s, bool deformed, bool raised);
// The increments are consumed: vrt after a deformation, upz after an initial height.
void clear_increments(Solver& s, bool deformed, bool raised);

// A region of step multiple rt steps at loop step `step` when rt is 1 or
// step mod rt equals rt/2 + 1 (so a multiple of 2 never steps).
inline bool region_due(int step, int rt) { return rt == 1 || (rt != 0 && step % rt == rt / 2 + 1); }

}  // namespace surge
