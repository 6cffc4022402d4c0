// The order of the work within a step must not change a single bit: a
// linear top-level region without children takes its whole step row by row
// (continuity, open boundary, momentum and level change in one sweep), and
// every per-cell loop shares its rows among threads. Each case here is run
// in the plain pass-by-pass order on one thread as the reference, then in
// the normal order on 3 threads with every loop's rows split among all of
// them, and on 8 threads where a loop takes one thread per 600 cells (the
// smaller regions run on part of the team while the rest go on to the next
// loop); the fields, the extremes and the monitor lines must be identical.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "case_fixture.h"
#include "coastal_case.h"
#include "step_run.h"
#include "stepping/row_pipeline.h"
#include "threads/parallel.h"

using fixture::CaseText;
using fixture::RegionBlock;
using fixture::StepRun;
using surge::RegionState;
using testsupport::TempDir;

namespace {

// One region of 80 x 60 cells of 500 m whose floor deepens eastward from
// 50 m to 1235 m (steep enough that the wave refracts and meets the open
// boundary at an angle), a 1.5 m hump off the centre and, with `sponge`, the
// 50-cell sponge band around it. With `rising`, the hump is the first window
// of a list whose second window, a trough of the same shape, spreads over
// steps 11 to 18, the floor of the western half rises by 0.75 m at step 6
// (depths and face depths change), and a dry islet of ground 1 m up lies in
// the wave's path. With `recording`, every output is on: two stations (one
// on the islet), coastal points with arrival thresholds, level and flux
// snapshots every 60 s and the end-of-run grids.
void write_single(const TempDir& dir, bool sponge, bool rising = false, bool recording = false) {
    const int nx = 80, ny = 60;
    const float cell = 500.0f;
    std::filesystem::create_directory(dir / "grids");
    std::vector<float> tpg, iwh;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const bool islet = rising && i >= 20 && i < 23 && j >= 24 && j < 27;
            tpg.push_back(islet ? 1.0f : -50.0f - 15.0f * static_cast<float>(i));
            const double dx = (i - 30) * 500.0, dy = (j - 25) * 500.0;
            iwh.push_back(static_cast<float>(1.5 * std::exp(-(dx * dx + dy * dy) / (2 * 3000.0 * 3000.0))));
        }
    testsupport::write_grid(dir / "grids/tpg.bin", 0.0, 0.0, nx, ny, cell, tpg);
    testsupport::write_grid(dir / "grids/iwh.bin", 0.0, 0.0, nx, ny, cell, iwh);
    if (rising) {
        std::vector<float> trough(iwh.size());
        for (size_t k = 0; k < iwh.size(); ++k) trough[k] = -0.5f * iwh[k];
        testsupport::write_grid(dir / "grids/trough.bin", 0.0, 0.0, nx, ny, cell, trough);
        std::vector<float> uplift(iwh.size());
        for (size_t k = 0; k < iwh.size(); ++k) uplift[k] = k % nx < nx / 2 ? 0.75f : 0.0f;
        testsupport::write_grid(dir / "grids/uplift.bin", 0.0, 0.0, nx, ny, cell, uplift);
        testsupport::write_file(dir / "vrt.txt", "5.000000        0.000000        grids/uplift.bin\n");
        testsupport::write_file(dir / "iwh.txt",
                                "0.000000        0.000000        grids/iwh.bin\n"
                                "10.000000       8.000000        grids/trough.bin\n");
    }
    CaseText t;
    t.total = "300.0";
    t.dtmin = "1.0";
    t.sponge = sponge ? "1" : "0";
    t.outputs_off();
    RegionBlock r;
    if (recording) {
        testsupport::write_file(dir / "stations.txt", "31, 26, HUMP, 1\n21, 25, ISLET, 1\n70, 40, EAST, 1\n");
        testsupport::write_file(dir / "cep.txt", "40, 25, C1\n75, 10, C2\n");
        testsupport::write_file(dir / "thr.txt", "-20\n10\n30\n");
        t.station_file = "stations.txt";
        t.settings = {"1 0.000 10.000", "1 0.000 10.000", "1 0.000 10.000",
                      "1 0.000 60.000", "1 0.000 60.000", "1 0.000 60.000"};
        t.arrival1 = "1 thr.txt";
        t.crh_setting = "1 0.000 60.000";
        t.arrival2 = "1 thr.txt";
        r.cep = "cep.txt";
    }
    r.tpg = "grids/tpg.bin";
    r.iwh = rising ? "iwh.txt" : "grids/iwh.bin";
    if (rising) r.vrt = "vrt.txt";
    t.regions = {r};
    fixture::write_case(dir / "CalcParameter.txt", t);
}

// The coastal case with every region of kind nl; with `zero_walls`, the
// parent is given wall types and crest heights that are all 0.
void write_coastal(const TempDir& dir, bool calctrl, int nl, bool zero_walls = false) {
    using fixture::CoastalCase;
    CoastalCase c("150.0", calctrl);
    c.text.outputs_off();
    for (RegionBlock& r : c.text.regions) r.nl = nl;
    if (zero_walls) {
        c.text.regions[0].ir = "grids/p_ir.bin";
        c.text.regions[0].wbh = "grids/p_wbh.bin";
    }
    c.write(dir.path());
    if (zero_walls) {
        const size_t faces = 2 * static_cast<size_t>(CoastalCase::pnx) * CoastalCase::pny;
        const float cell = static_cast<float>(CoastalCase::pcell);
        testsupport::write_grid_int(dir / "grids/p_ir.bin", 0.0, 0.0, CoastalCase::pnx, CoastalCase::pny, cell,
                                    std::vector<int32_t>(faces, 0));
        testsupport::write_grid(dir / "grids/p_wbh.bin", 0.0, 0.0, CoastalCase::pnx, CoastalCase::pny, cell,
                                std::vector<float>(faces, 0.0f));
    }
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// The first field of the region state that differs between two runs, or "".
std::string first_difference(const surge::Solver& a, const surge::Solver& b) {
    for (int r = 1; r <= a.ts.na; ++r) {
        const RegionState& x = a.ts.region(r);
        const RegionState& y = b.ts.region(r);
        const std::pair<surge::Field2 RegionState::*, const char*> two[] = {
            {&RegionState::z, "z"},   {&RegionState::m, "m"},   {&RegionState::n, "n"},
            {&RegionState::dz, "dz"}, {&RegionState::dm, "dm"}, {&RegionState::dn, "dn"}};
        for (const auto& [f, name] : two)
            for (int level = 0; level < 2; ++level) {
                // A region stepped in place holds in level 1 what the
                // other order holds in both levels after a step.
                const bool kept = f == &RegionState::z || f == &RegionState::m || f == &RegionState::n;
                const int lx = kept && x.single_level ? 0 : level, ly = kept && y.single_level ? 0 : level;
                if (!same_bits((x.*f)[lx], (y.*f)[ly]))
                    return "region " + std::to_string(r) + " " + name + " level " + std::to_string(level + 1);
            }
        const std::pair<surge::Field RegionState::*, const char*> one[] = {
            {&RegionState::zmax, "zmax"},   {&RegionState::zmin, "zmin"},  {&RegionState::mmax, "mmax"},
            {&RegionState::mmin, "mmin"},   {&RegionState::nmax, "nmax"},  {&RegionState::nmin, "nmin"},
            {&RegionState::hz, "hz"},       {&RegionState::hm, "hm"},      {&RegionState::hn, "hn"},
            {&RegionState::m_wst, "m_wst"}, {&RegionState::n_sth, "n_sth"}};
        for (const auto& [f, name] : one)
            if (!same_bits(x.*f, y.*f)) return "region " + std::to_string(r) + " " + name;
        if (x.ir != y.ir) return "region " + std::to_string(r) + " ir";
        if (x.calc != y.calc) return "region " + std::to_string(r) + " calc";
    }
    return "";
}

struct OrderCase {
    const char* name;
    std::function<void(const TempDir&)> write;
    int steps;
    bool row_by_row;  // region 1 takes the row-pipelined step
};

}  // namespace

TEST(StepOrder, FusedAndThreadedStepsGiveThePlainOrdersBits) {
    const OrderCase cases[] = {
        {"single linear region", [](const TempDir& d) { write_single(d, false); }, 60, true},
        {"single linear region with sponge", [](const TempDir& d) { write_single(d, true); }, 30, true},
        {"single linear region, a window rising in steps 11-18, an uplift, an islet",
         [](const TempDir& d) { write_single(d, false, true); }, 40, true},
        {"nested linear", [](const TempDir& d) { write_coastal(d, false, 0); }, 100, false},
        {"nested non-linear", [](const TempDir& d) { write_coastal(d, false, 1); }, 100, false},
        {"calculation control, non-linear", [](const TempDir& d) { write_coastal(d, true, 1); }, 240, false},
    };
    const int saved = omp_get_max_threads();
    const long long saved_share = surge::cells_per_thread();
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.write(dir);
        omp_set_num_threads(1);
        StepRun plain(dir.path());
        plain.s.ts.plain_order = true;
        plain.run_to(c.steps);
        EXPECT_EQ(surge::row_pipeline_fits(plain.s, 1), false);
        // The wave has moved: the comparison is not between two still seas.
        float moved = 0.0f;
        for (float v : plain.s.ts.region(1).mmax) moved = std::max(moved, v);
        ASSERT_GT(moved, 0.01f);
        for (const int threads : {3, 8}) {
            omp_set_num_threads(threads);
            surge::set_cells_per_thread(threads == 3 ? 1 : 600);
            StepRun run(dir.path());
            EXPECT_EQ(surge::row_pipeline_fits(run.s, 1), c.row_by_row) << threads;
            run.run_to(c.steps);
            // Stepped in place, the region holds no second level.
            const RegionState& rg = run.s.ts.region(1);
            EXPECT_EQ(rg.single_level, c.row_by_row) << threads;
            if (c.row_by_row) {
                EXPECT_TRUE(rg.z[1].empty() && rg.m[1].empty() && rg.n[1].empty()) << threads;
            }
            EXPECT_EQ(first_difference(plain.s, run.s), "") << threads << " threads";
            EXPECT_EQ(plain.console.str(), run.console.str()) << threads << " threads";
        }
        surge::set_cells_per_thread(saved_share);
    }
    omp_set_num_threads(saved);
}

// Through the program's loop with every output on, the region stepped row
// by row in place writes the plain order's files, byte for byte: the
// snapshots, station series, coastal records and end-of-run grids all read
// the step's new level.
TEST(StepOrder, RowSteppedRegionWritesThePlainOrdersFiles) {
    const int saved = omp_get_max_threads();
    std::map<std::string, std::string> files[2];
    for (const bool plain : {true, false}) {
        TempDir dir;
        write_single(dir, false, true, true);
        omp_set_num_threads(plain ? 1 : 3);
        StepRun run(dir.path());
        run.s.ts.plain_order = plain;
        run.run_program();
        EXPECT_EQ(run.s.ts.region(1).single_level, !plain);
        for (const auto& e : std::filesystem::directory_iterator(dir / "proj/OUTPUT"))
            files[plain ? 0 : 1][e.path().filename().string()] = testsupport::read_file(e.path());
    }
    omp_set_num_threads(saved);
    for (const char* name : {"Z01_t000060.bin", "M01_t000300.bin", "ZMAX01.bin", "Dump1dUni_Z.bin", "Dump1dUni_M.bin",
                             "Coastal-MaxAbsHeight.csv"})
        EXPECT_EQ(files[0].count(name), 1u) << name;
    ASSERT_EQ(files[0].size(), files[1].size());
    for (const auto& [name, bytes] : files[0]) {
        ASSERT_EQ(files[1].count(name), 1u) << name;
        EXPECT_TRUE(files[1].at(name) == bytes) << name;
    }
}

// A non-linear region given no wall types or crest heights holds no per-face
// arrays, and steps to the same bits as when given files of zeros (no face
// with a wall): the face depths, the momentum's wall tests and the overflow
// all take "no wall" without them.
TEST(StepOrder, NonLinearRegionWithoutWallsHoldsNoFaceArrays) {
    TempDir bare_dir, zeros_dir;
    write_coastal(bare_dir, false, 1);
    write_coastal(zeros_dir, false, 1, true);
    StepRun bare_run(bare_dir.path()), zeros_run(zeros_dir.path());
    bare_run.run_to(100);
    zeros_run.run_to(100);
    const RegionState& bare = bare_run.s.ts.region(1);
    EXPECT_TRUE(!bare.walls && bare.ir.empty() && bare.wbh.empty() && bare.bt.empty());
    EXPECT_FALSE(bare_run.s.ts.region(2).ir.empty());  // the child keeps its sea wall
    RegionState& zeros = zeros_run.s.ts.region(1);
    ASSERT_EQ(zeros.ir.size(), 2 * static_cast<size_t>(zeros.cnum) + 1);
    EXPECT_EQ(std::count(zeros.ir.begin(), zeros.ir.end(), 0), static_cast<long>(zeros.ir.size()));
    zeros.ir.clear();  // all 0: the rest must match
    float moved = 0.0f;
    for (float v : bare.mmax) moved = std::max(moved, v);
    ASSERT_GT(moved, 0.01f);
    EXPECT_EQ(first_difference(bare_run.s, zeros_run.s), "");
    // The echo of the case names the files; from the set-up on the lines agree.
    const auto from_init = [](const std::string& text) { return text.substr(text.find("TSUNAMI INIT")); };
    EXPECT_EQ(from_init(bare_run.console.str()), from_init(zeros_run.console.str()));
}
