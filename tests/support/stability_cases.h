// Cases at and beyond the stability limit of the explicit step, with the
// lines a run ends with, for both solver programs: time steps refused at
// set-up or after a deformation, runs whose values go non-finite and runs
// whose levels pass what any sea holds.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fixture {

struct StabilityRun {
    const char* name;
    float cell;                     // spacing of region 1 (15 x 15 cells), m
    float depth;                    // its still water, m
    std::string dtmin;              // loop step, s
    std::string tide;               // tide level, cm
    std::string total;              // s
    float child_depth;              // 0: one region; else a child of 9 x 9 cells a third of the spacing, three steps to
                                    // each of region 1's, over region 1's cells 7..9, at this depth
    float deform;                   // 0: none; else a sea-floor rise of this many m (negative: subsidence) at the
                                    // centre cell, due at 1 s
    int status;                     // exit status
    std::vector<std::string> last;  // the run's last lines, as regular expressions
    float height = 0.0f;            // 0: none; else an initial height of this many m at the centre cell,
    float height_at = 0.0f;         // due at this time, s
    int stopped_at = 0;             // the loop step a run stops at while it steps; 0: none
};

// Hand-computed: the Courant number c dt sqrt(2) / dx with c = sqrt(9.8 h)
// and the longest stable step dx / (c sqrt(2)), in single precision, the
// step rounded down.
const std::vector<StabilityRun>& stability_runs();

// Writes case `c` into dir (CalcParameter.txt, its grids and lists, the
// output directory). Levels are written every 10 s.
void write_stability_case(const std::filesystem::path& dir, const StabilityRun& c);

// What the output directory of case c's run in dir holds against its end:
// a complete run writes its end-of-run grids; a stopped one none of them and
// no snapshot from its stop on, while a run stopped while stepping keeps the
// snapshot before its stop. One line per fault; none when all is well.
std::vector<std::string> output_faults(const std::filesystem::path& dir, const StabilityRun& c);

}  // namespace fixture
