// Until the nesting, control and recording kernels are on the device, the
// device build does not step nested cases and cases with calculation
// control, and records arrivals and maxima on the host from copies of the levels
// taken every step, so that every output it writes is that of the run.
#include "gpu_hooks.h"

#include <stdexcept>

#include "deRariruv.h"
#include "output/recording.h"

namespace surge {

namespace {

[[noreturn]] void not_on_device(const char* what) {
    throw std::logic_error(std::string(what) + " is not on the device in this build");
}

// Whether any arrival or maximum is recorded: the coastal results of the
// extract points, the land results of a non-linear last region.
bool records_arrivals(const Solver& s) {
    const Common& c = s.common;
    bool coastal = false;
    for (const RegionState& rs : s.ts.regions) coastal = coastal || rs.nep > 0;
    const bool land =
        s.ts.na >= 1 && s.ts.region(s.ts.na).nl == 1 && (c.dump(id_dumpli).flag == 1 || c.arrival(id_arrtli).flag == 1);
    return coastal || land;
}

}  // namespace

std::string gpu_case_gap(const GpuSolver& g) {
    for (const RegionState& rs : g.s.ts.regions)
        if (rs.base != 0) return "nested regions";
    if (g.s.common.calctrl == 1) return "calculation control";
    return "";
}

void gpu_update_cal_flag(GpuSolver&, int) { not_on_device("Calculating control"); }
void gpu_level_feedback(GpuSolver&, int) { not_on_device("Child-to-parent feedback"); }
void gpu_boundary_fluxes(GpuSolver&, int, int) { not_on_device("Parent-to-child boundary fluxes"); }

void tsunami_cal_arrivaltime_gpu(GpuSolver& g, int step) {
    Solver& s = g.s;
    if (!records_arrivals(s)) return;
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& rs = s.ts.region(r);
        deRariruvGetLevels(r, rs.cnum, rs.nl);
    }
    tsunami_cal_arrivaltime(s, step);
}

void tsunami_out_snapshot_gpu(GpuSolver& g, int step) { tsunami_out_snapshot(g.s, step); }

void tsunami_out_end_gpu(GpuSolver& g) {
    Solver& s = g.s;
    for (int r = 1; r <= s.ts.na; ++r) deRariruvGetMaxMin(r, s.ts.region(r).cnum);
    tsunami_out_end(s);
}

}  // namespace surge
