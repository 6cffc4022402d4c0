// The device build's program against surgesim on a nested case whose
// windows arrive while it runs: a sea-floor deformation (one whole, one
// spread over two region steps) and initial heights of the parent and of a
// child, with a slower last region (step multiple 3) that records coastal
// arrival times. Both programs run as processes; every file the solver
// writes must come out of the device build too, agreeing as the builds do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "case_fixture.h"
#include "output_compare.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testsupport::cell_grid;
using testsupport::write_file;
using testsupport::write_grid;

namespace {

// Parent of 40 x 30 cells of 90 m, ground rising from 50 m below the tide
// in the west to land in the east (the coast near x = 2900 m); a deep child
// of 30 m cells at step ratio 3 over parent cells 8..15 x 8..15 and a
// coastal child of 30 m cells at step ratio 1 over parent cells 27..36 x
// 10..19, so the parent and the coastal child step every third loop step.
double ground(double x, double y) { return -50.0 + 62.0 * x / 3600.0 + std::sin(y / 250.0); }

float hump(double x, double y, double x0, double y0, double sigma, double a) {
    const double dx = x - x0, dy = y - y0;
    return static_cast<float>(a * std::exp(-(dx * dx + dy * dy) / (2.0 * sigma * sigma)));
}

// South-west cell centre of a 30 m child whose footprint starts at parent
// cell (i0, j0) (parent cell 1 centred at 0).
double child_origin(int c0) { return (c0 - 1) * 90.0 - 45.0 + 15.0; }

std::string window_line(double valid, double rise, const std::string& file) {
    char head[40];
    std::snprintf(head, sizeof head, "%-16f%-16f", valid, rise);
    return head + file + "\n";
}

void write_case(const fs::path& dir) {
    fs::create_directories(dir / "grids");
    const auto parent = [&](const std::string& name, auto&& f) {
        write_grid(dir / "grids" / name, 0.0, 0.0, 40, 30, 90.0f,
                   cell_grid(40, 30, [&](int i, int j) { return f((i - 1) * 90.0, (j - 1) * 90.0); }));
    };
    const auto child = [&](const std::string& name, int i0, int j0, int n, auto&& f) {
        const double x0 = child_origin(i0), y0 = child_origin(j0);
        write_grid(dir / "grids" / name, x0, y0, n, n, 30.0f,
                   cell_grid(n, n, [&](int i, int j) { return f(x0 + (i - 1) * 30.0, y0 + (j - 1) * 30.0); }));
    };
    const auto topo = [](double x, double y) { return static_cast<float>(ground(x, y)); };
    parent("p_tpg.bin", topo);
    child("d_tpg.bin", 8, 8, 24, topo);
    child("c_tpg.bin", 27, 10, 30, topo);
    // Initial heights: a hump off the coast at the start, a second over the
    // deep child at 4.5 s, and one of the coastal child's own at 6 s.
    parent("p_iwh0.bin", [](double x, double y) { return hump(x, y, 2000.0, 1300.0, 250.0, 1.0); });
    parent("p_iwh1.bin", [](double x, double y) { return hump(x, y, 1000.0, 1000.0, 200.0, 0.5); });
    child("c_iwh.bin", 27, 10, 30, [](double x, double y) { return hump(x, y, 2600.0, 1200.0, 150.0, 0.4); });
    // Deformation: uplift growing eastward at 3 s, subsidence spread from
    // 6 s over 3 s. Each is linear in x and y: the device's depths take a
    // deformation without the host's join of the children's depths into
    // their parent's footprint, which a field linear over the footprints
    // leaves as it is.
    parent("p_vrt0.bin", [](double x, double) { return static_cast<float>(0.3 + 2e-4 * x); });
    parent("p_vrt1.bin", [](double, double y) { return static_cast<float>(-0.5 + 1e-4 * y); });
    write_file(dir / "grids/p_iwh.txt",
               window_line(0.0, 0.0, "grids/p_iwh0.bin") + window_line(4.5, 0.0, "grids/p_iwh1.bin"));
    write_file(dir / "grids/c_iwh.txt", window_line(6.0, 0.0, "grids/c_iwh.bin"));
    write_file(dir / "grids/p_vrt.txt",
               window_line(3.0, 0.0, "grids/p_vrt0.bin") + window_line(6.0, 3.0, "grids/p_vrt1.bin"));
    // Coastal points of the last region, a few metres deep; thresholds in cm.
    write_file(dir / "cep.txt", "12, 10, P1\n15, 15, P2\n12, 22, P3\n");
    write_file(dir / "thr.txt", "5\n20\n-10\n");

    fixture::CaseText t;
    t.total = "30.0";
    t.dtmin = "0.5";
    t.settings = {"0 0.000 60.000", "0 0.000 60.000", "0 0.000 60.000",
                  "1 0.000 5.000",  "1 0.000 5.000",  "1 0.000 60.000"};
    t.arrival1 = "1 thr.txt";
    fixture::RegionBlock p;
    p.tpg = "grids/p_tpg.bin";
    p.iwh = "grids/p_iwh.txt";
    p.vrt = "grids/p_vrt.txt";
    fixture::RegionBlock d;
    d.number = 2, d.name = "deep", d.base = 1, d.tsr = 3, d.nl = 1, d.tpg = "grids/d_tpg.bin";
    fixture::RegionBlock c;
    c.number = 3, c.name = "coast", c.base = 1, c.tsr = 1, c.nl = 1, c.tpg = "grids/c_tpg.bin";
    c.iwh = "grids/c_iwh.txt";
    c.cep = "cep.txt";
    t.regions = {p, d, c};
    fixture::write_case(dir / "CalcParameter.txt", t);
}

}  // namespace

TEST(GpuProgram, WindowsArrivingDuringANestedRunAndASlowerLastRegion) {
    testsupport::TempDir cpu_dir, gpu_dir;
    write_case(cpu_dir.path());
    fs::copy(cpu_dir.path(), gpu_dir.path(), fs::copy_options::recursive);
    const auto cpu = testsupport::run({SURGESIM_EXE, "CalcParameter.txt"}, cpu_dir.path());
    const auto gpu = testsupport::run({SURGESIM_CUDA_HOST, "CalcParameter.txt"}, gpu_dir.path());
    ASSERT_EQ(cpu.status, 0) << cpu.out << cpu.err;
    ASSERT_EQ(gpu.status, 0) << gpu.out << gpu.err;
    EXPECT_EQ(gpu.err, "");
    ASSERT_EQ(cpu.out.find("Error Code"), std::string::npos) << cpu.out;
    // The deformation reached the children during the run (they have no
    // lists of their own) and the last region's points were reached.
    EXPECT_NE(cpu.out.find(" Start interpolate2d_C2C VRT"), std::string::npos);
    const std::string arrivals = testsupport::read_file(cpu_dir / "proj/OUTPUT/Coastal-ArrivalTimeHeight.csv");
    EXPECT_NE(arrivals.find("P2"), std::string::npos) << arrivals;
    // Snapshots of Z, M and N of three regions at 0, 5, ..., 30 s, the
    // extremes and the coastal files.
    EXPECT_GT(testsupport::compare_outputs(cpu_dir / "proj/OUTPUT", gpu_dir / "proj/OUTPUT"), 3u * 3u * 7u);
}
