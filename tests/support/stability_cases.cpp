#include "stability_cases.h"

#include <cmath>
#include <cstdio>
#include <regex>
#include <utility>

#include "case_fixture.h"
#include "test_support.h"

namespace fixture {

namespace {

const char* const kDiverged =
    R"(  Calculation diverged at step %: region 1, [zmn] = (NaN|-?Infinity) in cell \(\d+, \d+\))";

std::string diverged_at(int step) {
    std::string line = kDiverged;
    line.replace(line.find('%'), 1, std::to_string(step));
    return line;
}

// A regular expression matching `text` as it stands (its dots and brackets
// escaped).
std::string literal(const std::string& text) { return std::regex_replace(text, std::regex(R"([.()*\\])"), R"(\$&)"); }

// The set-up check's refusal of region r: its Courant number, step, depth
// and longest stable step as printed.
std::vector<std::string> unstable(int r, const std::string& name, const std::string& number, const std::string& dt,
                                  const std::string& depth, const std::string& stable) {
    return {
        literal("  *** Region Error ***"),
        literal("  Time step of region " + std::to_string(r) + " (" + name + ") is unstable: Courant number " + number +
                " > 1 at " + dt + " s over " + depth + " m of water; largest stable step " + stable + " s"),
        " Error Code: 100"};
}

// The scan's stop of region 1's level `value` (as printed) in cell (8, 8).
std::string beyond_bound(int step, const std::string& value) {
    return literal("  Calculation diverged at step " + std::to_string(step) + ": region 1, z = " + value +
                   " in cell (8, 8), beyond the level bound of 100000 m");
}

const std::vector<std::string> kComplete = {"TOTAL TIME=.*SEC"};

// A run over 50 m of water under 100 m cells with steps of 1 s: a
// sea-floor change `deform` at 1 s and an initial height `height` due at
// `at`; it stops at loop step `stopped_at` (0: it completes).
StabilityRun shallow(const char* name, const char* total, float deform, float height, float at, int stopped_at,
                     std::vector<std::string> last) {
    StabilityRun c{name, 100.0f, 50.0f, "1.0", "0.0", total, 0.0f, deform, stopped_at > 0 ? 1 : 0, std::move(last)};
    c.height = height;
    c.height_at = at;
    c.stopped_at = stopped_at;
    return c;
}

}  // namespace

const std::vector<StabilityRun>& stability_runs() {
    static const std::vector<StabilityRun> runs = {
        // 1240 m under 100 m cells: c = 110.236 m/s, C = 1.558974 at 1 s.
        {"DeepWater", 100.0f, 1240.0f, "1.0", "0.0", "10.0", 0.0f, 0.0f, 1,
         unstable(1, "outer", "1.558974", "1.0", "1240.0", "0.6414475")},
        // A tide of 1000 m over 50 m: h = 1050 m, C = 1.4345732, 0.69707143 s.
        {"TideOfAThousandMetres", 100.0f, 50.0f, "1.0", "100000.0", "10.0", 0.0f, 0.0f, 1,
         unstable(1, "outer", "1.4345732", "1.0", "1050.0", "0.69707143")},
        // A child of 6000 m (which region 1 takes under it) on a third of
        // region 1's spacing at the same step of 3 s: region 1 is stable
        // (C = 0.343), the child's cells of 1000 m are not: C = 1.0287857,
        // 2.916059 s.
        {"DeepChild", 3000.0f, 100.0f, "3.0", "0.0", "30.0", 6000.0f, 0.0f, 1,
         unstable(2, "child", "1.0287857", "3.0", "6000.0", "2.916059")},
        // Just beyond the limit (C = 1.0000819) and just below it (0.9977).
        {"JustBeyondTheLimit", 100.0f, 1240.0f, "0.6415", "0.0", "6.415", 0.0f, 0.0f, 1,
         unstable(1, "outer", "1.0000819", "0.6415", "1240.0", "0.6414475")},
        {"JustBelowTheLimit", 100.0f, 1240.0f, "0.64", "0.0", "6.4", 0.0f, 0.0f, 0, kComplete},
        // Values that leave single precision: an initial height of 3e38 m
        // at 50 s gives fluxes beyond it at once; the monitor of step 100
        // finds them non-finite.
        shallow("DivergedByTheMonitor", "150.0", 0.0f, 3.0e38f, 50.0f, 100, {"step=       100", diverged_at(100)}),
        // The same run ending at step 60, no monitor step: the last step's
        // scan finds them before any end-of-run result is written.
        shallow("DivergedAtTheLastStep", "60.0", 0.0f, 3.0e38f, 50.0f, 60,
                {"STEP=        60/        60", diverged_at(60)}),
        // A rise of 20 m under 50 m of water, beneath a 1 m initial height,
        // stays stable.
        shallow("DeformedButStable", "60.0", 20.0f, 1.0f, 0.0f, 0, kComplete),
        // 50 m of water sinking by 20 km at 1 s: 20050 m, C = 6.2688117,
        // 0.15951986 s. The check after the deformation stops the run in its
        // first step, before the values leave every bound.
        shallow("DeepenedPastTheLimit", "60.0", -20000.0f, 1.0f, 0.0f, 1,
                unstable(1, "outer", "6.2688117", "1.0", "20050.0", "0.15951985")),
        // Sinking by 461 m: 511 m, C = 1.0007797, 0.99922090 s (0.99922085 in
        // single precision, rounded down); by 460 m: 510 m, C = 0.9998, which
        // runs.
        shallow("DeepenedJustBeyondTheLimit", "60.0", -461.0f, 1.0f, 0.0f, 1,
                unstable(1, "outer", "1.0007797", "1.0", "511.0", "0.99922085")),
        shallow("DeepenedJustBelowTheLimit", "60.0", -460.0f, 1.0f, 0.0f, 0, kComplete),
        // Region 1 sinking by 1000 m at its cell (8, 8), which region 2 of
        // 5000 m (C = 0.939) takes as its own increment, interpolated: the
        // child cell at that cell's centre sinks by all of it, to 6000 m, and
        // the child stops the run as DeepChild does at set-up. Region 1 takes
        // the child's depths, below 5700 m: C < 0.34.
        {"DeepenedChild", 3000.0f, 100.0f, "3.0", "0.0", "30.0", 5000.0f, -1000.0f, 1,
         unstable(2, "child", "1.0287857", "3.0", "6000.0", "2.916059"), 1.0f, 0.0f, 1},
        // Levels that no sea holds but still finite: an initial height of
        // 250 km at 100 s, the level of cell (8, 8) in that step's monitor.
        shallow("LevelBeyondAnySeaByTheMonitor", "150.0", 0.0f, 250000.0f, 100.0f, 100,
                {"step=       100", beyond_bound(100, "250000.0")}),
        // Just beyond the bound, below the datum, at the last step's scan;
        // a level of the bound itself runs.
        shallow("LevelBeyondAnySeaAtTheLastStep", "60.0", 0.0f, -100010.0f, 60.0f, 60,
                {"STEP=        60/        60", beyond_bound(60, "-100010.0")}),
        shallow("LevelAtTheBound", "60.0", 0.0f, 100000.0f, 60.0f, 0, kComplete),
    };
    return runs;
}

void write_stability_case(const std::filesystem::path& dir, const StabilityRun& c) {
    constexpr int n = 15, centre = 8;
    std::filesystem::create_directories(dir / "grids");
    flat_grid(dir / "grids/r1.bin", n, n, c.cell, -c.depth, 0.0, 0.0);
    CaseText t;
    t.total = c.total;
    t.dtmin = c.dtmin;
    t.tide = c.tide;
    t.outputs_off();
    t.settings[3] = "1 0.000 10.000";
    RegionBlock r1;
    r1.tpg = "grids/r1.bin";
    const auto at_centre = [](float v) {
        return testsupport::cell_grid(n, n, [v](int i, int j) { return i == centre && j == centre ? v : 0.0f; });
    };
    if (c.deform != 0.0f) {
        testsupport::write_grid(dir / "grids/vrt.bin", 0.0, 0.0, n, n, c.cell, at_centre(c.deform));
        testsupport::write_file(dir / "vrt.txt", "1.000000        0.000000        grids/vrt.bin\n");
        r1.vrt = "vrt.txt";
    }
    if (c.height != 0.0f) {
        testsupport::write_grid(dir / "grids/iwh.bin", 0.0, 0.0, n, n, c.cell, at_centre(c.height));
        char line[64];
        std::snprintf(line, sizeof line, "%-16f%-16f%s\n", static_cast<double>(c.height_at), 0.0, "grids/iwh.bin");
        testsupport::write_file(dir / "iwh.txt", line);
        r1.iwh = "iwh.txt";
    }
    t.regions = {r1};
    if (c.child_depth != 0.0f) {
        const float cc = c.cell / 3.0f;
        const double x0 = (5.5 + 1.0 / 6.0) * c.cell;  // the child's first cell in region 1's cell 7
        flat_grid(dir / "grids/r2.bin", 9, 9, cc, -c.child_depth, x0, x0);
        RegionBlock child = child_block("grids/r2.bin");
        child.tsr = 1;  // the step of region 1 on a third of its spacing
        t.regions.push_back(child);
    }
    write_case(dir / "CalcParameter.txt", t);
}

std::vector<std::string> output_faults(const std::filesystem::path& dir, const StabilityRun& c) {
    std::vector<std::string> faults;
    const std::filesystem::path out = dir / "proj/OUTPUT";
    if (std::filesystem::exists(out / "ZMAX01.bin") != (c.status == 0))
        faults.push_back(c.status == 0 ? "no ZMAX01.bin" : "ZMAX01.bin after the stop");
    if (c.status == 0) return faults;
    // Snapshots every 10 s; the stop's time is its step's end.
    const double stop = c.stopped_at * std::stod(c.dtmin);
    for (const auto& e : std::filesystem::directory_iterator(out)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("Z01_t", 0) == 0 && std::stoi(name.substr(5, 6)) >= stop)
            faults.push_back(name + " from the stop on");
    }
    const int before = (static_cast<int>(std::ceil(stop)) - 1) / 10 * 10;
    char last[32];
    std::snprintf(last, sizeof last, "Z01_t%06d.bin", before);
    if (c.stopped_at > 0 && before > 0 && !std::filesystem::exists(out / last))
        faults.push_back(std::string("no ") + last + " before the stop");
    return faults;
}

}  // namespace fixture
