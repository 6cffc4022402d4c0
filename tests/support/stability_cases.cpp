#include "stability_cases.h"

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

}  // namespace

const std::vector<StabilityRun>& stability_runs() {
    static const std::vector<StabilityRun> runs = {
        // 1240 m under 100 m cells: c = 110.236 m/s, C = 1.558974 at 1 s.
        {"DeepWater",
         100.0f,
         1240.0f,
         "1.0",
         "0.0",
         "10.0",
         0.0f,
         0.0f,
         1,
         {R"(  \*\*\* Region Error \*\*\*)",
          R"(  Time step of region 1 \(outer\) is unstable: Courant number 1\.558974 > 1 at 1\.0 s over 1240\.0 m of )"
          R"(water; largest stable step 0\.6414475 s)",
          " Error Code: 100"}},
        // A tide of 1000 m over 50 m: h = 1050 m, C = 1.4345732, 0.69707143 s.
        {"TideOfAThousandMetres",
         100.0f,
         50.0f,
         "1.0",
         "100000.0",
         "10.0",
         0.0f,
         0.0f,
         1,
         {R"(  \*\*\* Region Error \*\*\*)",
          R"(  Time step of region 1 \(outer\) is unstable: Courant number 1\.4345732 > 1 at 1\.0 s over 1050\.0 m of )"
          R"(water; largest stable step 0\.69707143 s)",
          " Error Code: 100"}},
        // A child of 6000 m (which region 1 takes under it) on a third of
        // region 1's spacing at the same step of 3 s: region 1 is stable
        // (C = 0.343), the child's cells of 1000 m are not: C = 1.0287857,
        // 2.916059 s.
        {"DeepChild",
         3000.0f,
         100.0f,
         "3.0",
         "0.0",
         "30.0",
         6000.0f,
         0.0f,
         1,
         {R"(  \*\*\* Region Error \*\*\*)",
          R"(  Time step of region 2 \(child\) is unstable: Courant number 1\.0287857 > 1 at 3\.0 s over 6000\.0 m of )"
          R"(water; largest stable step 2\.916059 s)",
          " Error Code: 100"}},
        // Just beyond the limit (C = 1.0000819) and just below it (0.9977).
        {"JustBeyondTheLimit",
         100.0f,
         1240.0f,
         "0.6415",
         "0.0",
         "6.415",
         0.0f,
         0.0f,
         1,
         {R"(  \*\*\* Region Error \*\*\*)",
          R"(  Time step of region 1 \(outer\) is unstable: Courant number 1\.0000819 > 1 at 0\.6415 s over 1240\.0 m )"
          R"(of water; largest stable step 0\.6414475 s)",
          " Error Code: 100"}},
        {"JustBelowTheLimit", 100.0f, 1240.0f, "0.64", "0.0", "6.4", 0.0f, 0.0f, 0, {"TOTAL TIME=.*SEC"}},
        // 50 m of water sinking by 20 km at 1 s: C goes from 0.31 to 6.3 and
        // the values leave every bound; the monitor of step 100 finds them.
        {"DivergedByTheMonitor",
         100.0f,
         50.0f,
         "1.0",
         "0.0",
         "150.0",
         0.0f,
         -20000.0f,
         1,
         {"step=       100", diverged_at(100)}},
        // The same run ending at step 60, no monitor step: the last step's
        // scan finds them before any end-of-run result is written.
        {"DivergedAtTheLastStep",
         100.0f,
         50.0f,
         "1.0",
         "0.0",
         "60.0",
         0.0f,
         -20000.0f,
         1,
         {"STEP=        60/        60", diverged_at(60)}},
        // A rise of 20 m under 50 m of water stays stable.
        {"DeformedButStable", 100.0f, 50.0f, "1.0", "0.0", "60.0", 0.0f, 20.0f, 0, {"TOTAL TIME=.*SEC"}},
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
    if (c.deform != 0.0f) {
        const auto at_centre = [](float v) {
            return testsupport::cell_grid(n, n, [v](int i, int j) { return i == centre && j == centre ? v : 0.0f; });
        };
        testsupport::write_grid(dir / "grids/vrt.bin", 0.0, 0.0, n, n, c.cell, at_centre(c.deform));
        testsupport::write_grid(dir / "grids/iwh.bin", 0.0, 0.0, n, n, c.cell, at_centre(1.0f));
        testsupport::write_file(dir / "vrt.txt", "1.000000        0.000000        grids/vrt.bin\n");
        r1.vrt = "vrt.txt";
        r1.iwh = "grids/iwh.bin";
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

}  // namespace fixture
