// The device build's program against surgesim on a nested case whose
// windows arrive while it runs: a sea-floor deformation (one whole, one
// spread over two region steps) and initial heights of the parent and of a
// child, with a slower last region (step multiple 3) that records coastal
// arrival times. Both programs run as processes; every file the solver
// writes must come out of the device build too, agreeing as the builds do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "case_fixture.h"
#include "gpu_layer.h"
#include "gpu_stepping.h"
#include "hostcuda/testing.h"
#include "input/parameter_read.h"
#include "main_program.h"
#include "output_compare.h"
#include "setup/setup.h"
#include "stepping/stepping.h"
#include "test_support.h"
#include "tsunami_gpu.h"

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
    // Deformation: uplift growing eastward with a bulge over the deep child
    // at 3 s, subsidence spread from 6 s over 3 s. The bulge is not linear
    // over the footprint, so the children's depths joined into the parent's
    // footprint differ from the parent's own.
    parent("p_vrt0.bin", [](double x, double y) {
        return static_cast<float>(0.3 + 2e-4 * x) + hump(x, y, 1000.0, 1000.0, 200.0, 0.4);
    });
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

// Region 1 "west", 12 x 12 cells of 90 m (the sponge band enlarges it);
// region 2 "east", a second top-level region of 130 x 130 cells of 90 m
// whose own outer 50 cells are its sponge band, stepping every third loop
// step; region 3 "inner", its child of 30 x 30 cells of 30 m over its cells
// 61..70 x 61..70, stepping every loop step. All 50 m deep. A 0.5 m hump in
// region 2 at cell (52, 66) runs west into the band and east over the
// child; at 40 s the sea floor of region 2 rises by 0.3 m east of a line
// through the footprint, which the child takes from its parent: the child's
// depths joined into the footprint ring differ from the parent's own by
// centimetres on the cells beside the line. Station rows every loop
// step: on region 2's cells of the footprint ring, in its band and inside
// it, and in the child; the monitor's step 100 is no step of region 2.
constexpr double kEastX = 20000.0, kEastY = 2000.0;

void write_ring_case(const fs::path& dir) {
    fs::create_directories(dir / "grids");
    const auto east = [&](const std::string& name, auto&& f) {
        write_grid(dir / "grids" / name, kEastX, kEastY, 130, 130, 90.0f, cell_grid(130, 130, [&](int i, int j) {
                       return f(kEastX + (i - 1) * 90.0, kEastY + (j - 1) * 90.0);
                   }));
    };
    const auto flat = [](double, double) { return -50.0f; };
    write_grid(dir / "grids/w_tpg.bin", 1000.0, kEastY, 12, 12, 90.0f, std::vector<float>(144, -50.0f));
    east("e_tpg.bin", flat);
    const double cx = kEastX + 51 * 90.0, cy = kEastY + 65 * 90.0;  // cell (52, 66)
    const double step = kEastX + 65.5 * 90.0;                       // between columns 66 and 67
    east("e_iwh.bin", [&](double x, double y) { return hump(x, y, cx, cy, 250.0, 0.5); });
    east("e_vrt.bin", [&](double x, double) { return x > step ? 0.3f : 0.0f; });
    const double x0 = kEastX + 60 * 90.0 - 30.0, y0 = kEastY + 60 * 90.0 - 30.0;  // child cell (1, 1)
    write_grid(dir / "grids/i_tpg.bin", x0, y0, 30, 30, 30.0f, std::vector<float>(900, -50.0f));
    write_file(dir / "grids/e_vrt.txt", window_line(40.0, 0.0, "grids/e_vrt.bin"));
    write_file(dir / "stations.txt",
               "61, 64, RING_W, 2\n66, 70, RING_N, 2\n70, 62, RING_E, 2\n45, 66, BAND_W, 2\n52, 48, BAND_S, 2\n"
               "55, 66, OPEN, 2\n1, 10, CHILD_W, 3\n15, 15, CHILD, 3\n");

    fixture::CaseText t;
    t.total = "96.0";
    t.dtmin = "0.8";
    t.sponge = "1";
    t.station_file = "stations.txt";
    t.settings = {"1 0.000 0.800",  "1 0.000 0.800",  "1 0.000 0.800",
                  "0 0.000 60.000", "0 0.000 60.000", "0 0.000 60.000"};
    fixture::RegionBlock w;
    w.name = "west", w.tpg = "grids/w_tpg.bin";
    fixture::RegionBlock e;
    e.number = 2, e.name = "east", e.tpg = "grids/e_tpg.bin", e.iwh = "grids/e_iwh.bin", e.vrt = "grids/e_vrt.txt";
    fixture::RegionBlock i;
    i.number = 3, i.name = "inner", i.base = 2, i.tsr = 3, i.tpg = "grids/i_tpg.bin";
    t.regions = {w, e, i};
    fixture::write_case(dir / "CalcParameter.txt", t);
}

// The numbers of the main loop's monitor lines ("step=", " max z=", ...),
// line by line.
std::vector<std::vector<double>> monitor_numbers(const std::string& out) {
    std::vector<std::vector<double>> lines;
    const size_t loop = out.find("MAIN CALCULATION");
    for (const std::string& l : testsupport::split_lines(out.substr(loop == std::string::npos ? out.size() : loop))) {
        const size_t at = l.find_first_not_of(' ');
        if (at == std::string::npos ||
            !(l.starts_with("step=") || l.compare(at, 4, "max ") == 0 || l.compare(at, 4, "min ") == 0))
            continue;
        std::vector<double> v;
        const size_t eq = l.find('=');
        std::istringstream in(l.substr(eq + 1));
        for (double x; in >> x;) v.push_back(x);
        lines.push_back(v);
    }
    return lines;
}

// A case written by `write` run by surgesim in one scratch directory and by
// the device build in another.
struct BothRuns {
    testsupport::TempDir cpu_dir, gpu_dir;
    testsupport::RunResult cpu, gpu;
    explicit BothRuns(void (*write)(const fs::path&)) {
        write(cpu_dir.path());
        fs::copy(cpu_dir.path(), gpu_dir.path(), fs::copy_options::recursive);
        cpu = testsupport::run({SURGESIM_EXE, "CalcParameter.txt"}, cpu_dir.path());
        gpu = testsupport::run({SURGESIM_CUDA_HOST, "CalcParameter.txt"}, gpu_dir.path());
    }
    // Both ended with status 0, the device build reporting nothing on
    // standard error.
    ::testing::AssertionResult succeeded() const {
        if (cpu.status != 0) return ::testing::AssertionFailure() << cpu.out << cpu.err;
        if (gpu.status != 0 || !gpu.err.empty()) return ::testing::AssertionFailure() << gpu.out << gpu.err;
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

TEST(GpuProgram, StationsAndMonitorBetweenARegionsStepsReadTheDevicesFields) {
    const BothRuns both(write_ring_case);
    ASSERT_TRUE(both.succeeded());
    const auto& cpu = both.cpu;
    const auto& gpu = both.gpu;
    EXPECT_NE(cpu.out.find(" Start interpolate2d_C2C VRT"), std::string::npos);
    // The Z, M, N and D series of every station.
    EXPECT_EQ(testsupport::compare_outputs(both.cpu_dir / "proj/OUTPUT", both.gpu_dir / "proj/OUTPUT"), 4u);
    // Monitor lines of steps 1 and 100: the same cells, values within 1e-4
    // of the larger of the two and 1e-3.
    const auto c = monitor_numbers(cpu.out), g = monitor_numbers(gpu.out);
    ASSERT_EQ(c.size(), 2u * (1 + 3 * 6));
    ASSERT_EQ(g.size(), c.size());
    for (size_t l = 0; l < c.size(); ++l) {
        ASSERT_EQ(g[l].size(), c[l].size()) << l;
        for (size_t q = 0; q < c[l].size(); ++q) {
            const double bound = std::max(1e-3, std::fabs(c[l][q])) * 1e-4;
            EXPECT_NEAR(g[l][q], c[l][q], q == 0 ? bound : 0.0) << "line " << l;
        }
    }
}

TEST(GpuProgram, DeviceDepthsAfterADeformationDuringTheRunAreTheCpus) {
    // Both builds step the ring case in-process past the deformation (loop
    // step 50): every region's still-water depths on the device are the
    // CPU's bit for bit, the children's depths joined into the footprint
    // ring included, and so are the face depths between two cells.
    hostcuda::testing::reset();
    testsupport::TempDir dir;
    write_ring_case(dir.path());
    std::ostringstream cpu_out, gpu_out, gpu_err;
    surge::Solver cpu(cpu_out);
    surge::GpuSolver g(gpu_out, gpu_err);
    const auto here = fs::current_path();
    fs::current_path(dir.path());
    surge::parameter_read(cpu, "CalcParameter.txt");
    surge::tsunami_init(cpu);
    surge::parameter_read(g.s, "CalcParameter.txt");
    surge::tsunami_init_gpu(g);
    // The time-window lists name their grids from the case directory.
    for (int step = 1; step <= 51; ++step) gpulayer::step_both(cpu, g, step);
    fs::current_path(here);
    for (int r = 1; r <= 3; ++r) {
        const surge::RegionState& c = cpu.ts.region(r);
        const int inum = c.inum, jnum = c.jnum;
        EXPECT_TRUE(gpulayer::same_bits(gpulayer::read_device<float>(g.layer, r, surge::DeviceArray::hz),
                                        gpulayer::cells(c.hz, c.cnum)))
            << "region " << r;
        const std::vector<float> hm = gpulayer::read_device<float>(g.layer, r, surge::DeviceArray::hm),
                                 hn = gpulayer::read_device<float>(g.layer, r, surge::DeviceArray::hn);
        for (int j = 1; j <= jnum; ++j)
            for (int i = 1; i <= inum; ++i) {
                const size_t k = static_cast<size_t>((j - 1) * inum + i);
                if (i < inum) {
                    ASSERT_EQ(hm[k - 1], c.hm[k]) << "region " << r << " east face " << i << "," << j;
                }
                if (j < jnum) {
                    ASSERT_EQ(hn[k - 1], c.hn[k]) << "region " << r << " north face " << i << "," << j;
                }
            }
    }
    // The join moved the ring cell beside the line, (66, 70) of region 2,
    // off the 50 m of its own depth.
    EXPECT_LT(cpu.ts.region(2).hz[static_cast<size_t>(69 * 130 + 66)], 49.99f);
    surge::tsunami_destroy_gpu(g);
    surge::tsunami_destroy(cpu);
}

TEST(GpuProgram, WindowsArrivingDuringANestedRunAndASlowerLastRegion) {
    const BothRuns both(write_case);
    ASSERT_TRUE(both.succeeded());
    const auto& cpu = both.cpu;
    const auto& cpu_dir = both.cpu_dir;
    const auto& gpu_dir = both.gpu_dir;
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
