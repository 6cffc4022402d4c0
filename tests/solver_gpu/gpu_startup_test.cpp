// The GPU build's start-up and whole runs through the host runtime: its
// console on a case built by casegen and sourcegen, the device arrays
// against the CPU solver's set-up, face depths on hand-computed walls, run
// constants, the error stops, an empty ledger after teardown, the nested
// case's output files against the CPU solver's and the step on which
// calculation control starts a waiting child.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "coastal_case.h"
#include "deRariruv.h"
#include "gpu_layer.h"
#include "gpu_program.h"
#include "gpu_stepping.h"
#include "hostcuda/testing.h"
#include "input/parameter_read.h"
#include "main_program.h"
#include "output_compare.h"
#include "setup/setup.h"
#include "state/solver.h"
#include "stepping/face_depths.h"
#include "stepping/linear.h"
#include "stepping/nl_continuity.h"
#include "stepping/stepping.h"
#include "test_support.h"
#include "tsunami_gpu.h"

// Constant symbols of the device layer (plain globals in the host build).
extern float c_hthres[20];
// Each of the twenty threshold slots matches the limit that CasesBeyondTheDeviceTables enforces: a
// 21st coastal height threshold is refused with "(21 / 20)" before any device call.
extern float c_dthres[20];
extern int c_hthresnum;
// Four footprint entries for each of ten regions. RunConstantsAndLaunchGeometry expects a
// top-level region to hold -1 in all four. A nested region's input values come back one lower: 4,
// 7, 10, 12 become 3, 6, 9, 11.
extern int c_jt[10][4];
extern int c_nl[10];
// Region 1's slot is expected to equal 0.5f / 30.0f, the same ratio as cx = dt / dx in the
// continuity test. A slot for a region the case does not have stays 0.
extern float c_rx[10];
// The device copy is 0-based while the host table is 1-based, so c_spocoef[49] must equal
// sponge_coef[50] cast to float.
extern float c_spocoef[50];

namespace fs = std::filesystem;
namespace ht = hostcuda::testing;
using testsupport::read_file;
using testsupport::split_lines;

using namespace gpulayer;

namespace {

// The full-length case file. Its total time line reads 60 s, and SetUpTestSuite copies it into
// kShort with that line rewritten to 1 s.
const char* const kParam = "CalcParameter_proj.txt";
// The same case ended after two steps, for the tests of start-up and arguments:
// a whole run through the host runtime takes minutes under the sanitizers.
const char* const kShort = "CalcParameter_short.txt";

// The two-region case (a linear 90 m parent, a non-linear 30 m child) built
// by casegen and given its window grids by sourcegen, once for all tests.
class GpuCase : public ::testing::Test {
protected:
    // Builds the case once for the whole suite. It copies the two_region inputs into a fresh
    // temporary directory, runs casegen and then sourcegen there, and requires both to exit with
    // 0. Each ASSERT returns early, so a failed tool stops the remaining setup steps.
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir();
        for (const auto& e : fs::directory_iterator(fs::path(CASEGEN_DATA) / "two_region"))
            fs::copy(e.path(), *dir_ / e.path().filename().string());
        // Both tools run with the temporary directory as their working directory, so every file
        // they write lands beside the copied inputs.
        const auto cg = testsupport::run({CASEGEN, "case.xml"}, dir_->path());
        ASSERT_EQ(cg.status, 0) << cg.out << cg.err;
        const auto sg = testsupport::run({SOURCEGEN, "IWHConf_proj.txt"}, dir_->path());
        ASSERT_EQ(sg.status, 0) << sg.out << sg.err;
        // Only the first occurrence of the exact two-line total time block is replaced. The
        // ASSERT_NE guards the replace, which would throw if the position were npos.
        std::string text = read_file(*dir_ / kParam);
        const std::string total = "# Total Time[sec]\n60.000000\n";
        const size_t at = text.find(total);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, total.size(), "# Total Time[sec]\n1.000000\n");
        testsupport::write_file(*dir_ / kShort, text);
    }
    // The pointer is cleared after the delete so that a later suite derived from this fixture,
    // such as GpuErrors, starts from a fresh allocation in its own SetUpTestSuite.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Each test starts and ends with ht::reset. Device tables, injected call failures and block
    // orders set by one test therefore do not reach the next, and ht::calls and the ledgers count
    // from zero.
    void SetUp() override { ht::reset(); }
    void TearDown() override { ht::reset(); }

    // Exit status plus everything the program wrote to its two streams; lines() splits standard
    // output.
    struct Run {
        int status;
        std::string out, err;
        std::vector<std::string> lines() const { return split_lines(out); }
    };
    // Switches to the case directory so that tsunami_gpu_main finds the parameter file and writes
    // its outputs by relative path, then restores the previous directory. The program's status
    // comes back as a return value.
    static Run run_gpu(const std::vector<std::string>& args) {
        const auto here = fs::current_path();
        fs::current_path(dir_->path());
        std::ostringstream out, err;
        const int status = surge::tsunami_gpu_main(args, out, err);
        fs::current_path(here);
        return {status, out.str(), err.str()};
    }
    // Runs `f` in the case directory.
    template <class F>
    static void in_case(F&& f) {
        in_dir(dir_->path(), f);
    }
    // Runs `f` in directory `dir`.
    template <class F>
    static void in_dir(const fs::path& dir, F&& f) {
        // Restores the working directory both after a normal return and when f throws, then
        // rethrows. A failing step therefore leaves later tests in the original directory.
        const auto here = fs::current_path();
        fs::current_path(dir);
        try {
            f();
        } catch (...) {
            fs::current_path(here);
            throw;
        }
        fs::current_path(here);
    }

    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite. Every test
    // of the suite, and of GpuErrors, reads and writes files inside it.
    static testsupport::TempDir* dir_;
};
testsupport::TempDir* GpuCase::dir_ = nullptr;

// Runs the short case on the emulated device. It compares the console with the CPU solver's up to
// the level statistics, then checks the device block that follows, line by line.
TEST_F(GpuCase, StartUpConsoleFollowsTheCpuSetUpWithTheDeviceBlock) {
    const Run gpu = run_gpu({kShort});
    // The nested case runs to its end and releases everything.
    EXPECT_EQ(gpu.status, 0) << gpu.out << gpu.err;
    EXPECT_EQ(gpu.err, "");
    EXPECT_NE(gpu.out.find("TOTAL TIME="), std::string::npos);

    // Up to the level statistics the console is the CPU solver's, save the
    // program name in the banner.
    std::ostringstream cpu_out;
    // The CPU run goes through in_case so it reads the same short parameter file in the case
    // directory.
    in_case([&] { surge::tsunami_main({kShort}, cpu_out); });
    const auto cpu = split_lines(cpu_out.str());
    const auto lines = gpu.lines();
    size_t stats_end = 0;
    for (size_t i = 0; i < cpu.size(); ++i)
        if (cpu[i].starts_with("   max  z=")) stats_end = i + 1;
    // Requiring more than four lines keeps the comparison from passing on an almost empty console.
    ASSERT_GT(stats_end, 4u);
    ASSERT_GT(lines.size(), stats_end);
    EXPECT_EQ(lines[1], "      surgesim_cuda   version 1.1.938");
    for (size_t i = 2; i < stats_end; ++i) EXPECT_EQ(lines[i], cpu[i]) << i;

    // Every region gets the same information block. Grid size 1 1 1 with a 32 x 8 block means each
    // region of this case is at most 32 columns wide and 8 rows high.
    std::vector<std::string> device_block = {" Init. GPU Device ... Device Num: 1", " My Device : 0", " Complete.",
                                             " Copy data to Device ... tgpu_init complete"};
    for (const char* r : {"1", "2"}) {
        for (const std::string& l :
             {std::string(" ------------------- gpgpu infomation ------------------ "),
              std::string("  gpu device : Host CUDA Emulation"), std::string("  region no. : ") + r,
              std::string("  | dimension  |    x    |   y   |   z   |"),
              std::string("    block size         32       8       1"),
              std::string("    grid size           1       1       1"), " " + std::string(55, '-') + " ", std::string(),
              std::string("init device arrays complete.")})
            device_block.push_back(l);
    }
    ASSERT_GE(lines.size(), stats_end + device_block.size());
    for (size_t i = 0; i < device_block.size(); ++i) EXPECT_EQ(lines[stats_end + i], device_block[i]) << i;
    // The line right after the device block is the start-up timing.
    EXPECT_TRUE(lines[stats_end + device_block.size()].starts_with("TSUNAMI_INIT TIME="));
    // After a whole run, every emulated device allocation and every host registration has been
    // released.
    EXPECT_EQ(ht::live_allocations(), 0u);
    EXPECT_EQ(ht::live_registrations(), 0u);
}

// Builds a GPU solver and a CPU solver from the full parameter file in the case directory. It then
// compares every device array of both regions with the CPU state after set-up, and checks that
// teardown empties the ledgers.
TEST_F(GpuCase, DeviceArraysEqualTheCpuStateAfterSetUpAndTeardownEmptiesTheLedgers) {
    std::ostringstream out, err, cpu_out;
    // g carries the solver state g.s, read by parameter_read, alongside the device layer g.layer
    // and the per-region data g.gpu.
    surge::GpuSolver g(out, err);
    surge::Solver cpu(cpu_out);
    in_case([&] {
        surge::parameter_read(g.s, kParam);
        surge::tsunami_init_gpu(g);
        surge::parameter_read(cpu, kParam);
        surge::tsunami_init(cpu);
    });
    // The checks below iterate over exactly two regions, so the case must have two.
    ASSERT_EQ(g.s.ts.na, 2);
    for (int r = 1; r <= 2; ++r) {
        SCOPED_TRACE(r);
        const surge::RegionState& c = cpu.ts.region(r);
        const int cnum = c.cnum, inum = c.inum, jnum = c.jnum;
        using surge::DeviceArray;
        // Both levels hold the initial level.
        for (int level : {0, 1})
            EXPECT_TRUE(same_bits(read_device<float>(g.layer, r, DeviceArray::z, level), cells(c.z[0], cnum)));
        EXPECT_TRUE(same_bits(read_device<float>(g.layer, r, DeviceArray::hz), cells(c.hz, cnum)));
        EXPECT_TRUE(same_bits(read_device<float>(g.layer, r, DeviceArray::hini), cells(c.hini, cnum)));
        EXPECT_TRUE(same_bits(read_device<float>(g.layer, r, DeviceArray::lm), cells(c.lm, cnum)));
        for (DeviceArray a : {DeviceArray::m, DeviceArray::n})
            for (int level : {0, 1})
                EXPECT_EQ(read_device<float>(g.layer, r, a, level),
                          std::vector<float>(static_cast<size_t>(cnum), 0.0f));
        // The running extremes start as the CPU's: the level's at the initial
        // level, the fluxes' beyond any value.
        EXPECT_TRUE(same_bits(read_device<float>(g.layer, r, DeviceArray::zmax), cells(c.zmax, cnum)));
        // zmax is compared against two sources: the CPU's zmax and the initial level. This shows
        // that the CPU also starts its level maximum at the initial level.
        EXPECT_TRUE(same_bits(read_device<float>(g.layer, r, DeviceArray::zmin), cells(c.zmin, cnum)));
        EXPECT_TRUE(same_bits(read_device<float>(g.layer, r, DeviceArray::zmax), cells(c.z[0], cnum)));
        // Flux maxima start at -1e38 and minima at 1e38, so the first real value replaces them.
        for (DeviceArray a : {DeviceArray::mmax, DeviceArray::nmax})
            EXPECT_EQ(read_device<float>(g.layer, r, a), std::vector<float>(static_cast<size_t>(cnum), -1e38f));
        for (DeviceArray a : {DeviceArray::mmin, DeviceArray::nmin})
            EXPECT_EQ(read_device<float>(g.layer, r, a), std::vector<float>(static_cast<size_t>(cnum), 1e38f));
        EXPECT_TRUE(same_bits(read_device<float>(g.layer, r, DeviceArray::mmax), cells(c.mmax, cnum)));
        EXPECT_TRUE(same_bits(read_device<float>(g.layer, r, DeviceArray::nmin), cells(c.nmin, cnum)));
        // No coastal points: the placeholders hold 0.
        EXPECT_EQ(read_device<float>(g.layer, r, DeviceArray::maxah), std::vector<float>(1, 0.0f));
        // ext is compared as 32-bit integers; every cell starts at 0.
        EXPECT_EQ(read_device<int32_t>(g.layer, r, DeviceArray::ext),
                  std::vector<int32_t>(static_cast<size_t>(cnum), 0));

        // Face depths: interior faces bit for bit the CPU's; the last column's
        // east face and the last row's north face take the cell's own depth.
        const std::vector<float> hm = read_device<float>(g.layer, r, DeviceArray::hm),
                                 hn = read_device<float>(g.layer, r, DeviceArray::hn);
        for (int j = 1; j <= jnum; ++j)
            for (int i = 1; i <= inum; ++i) {
                const int k = (j - 1) * inum + i;
                // Device arrays are 0-based with one value per cell, while the CPU arrays are
                // 1-based, so cell k sits at index k - 1 on the device.
                const size_t d = static_cast<size_t>(k - 1);
                EXPECT_TRUE(
                    same_bits({hm[d]}, {i < inum ? c.hm[static_cast<size_t>(k)] : c.hz[static_cast<size_t>(k)]}))
                    << i << "," << j;
                EXPECT_TRUE(
                    same_bits({hn[d]}, {j < jnum ? c.hn[static_cast<size_t>(k)] : c.hz[static_cast<size_t>(k)]}))
                    << i << "," << j;
            }

        // Only a nonlinear region has dz, fm, ir, bt and the land list on the device. ir and bt
        // hold two faces per cell, hence 2 * cnum.
        if (c.nl == surge::LongWave::nonlinear) {
            for (int level : {0, 1})
                EXPECT_TRUE(same_bits(read_device<float>(g.layer, r, DeviceArray::dz, level), cells(c.dz[0], cnum)));
            EXPECT_TRUE(same_bits(read_device<float>(g.layer, r, DeviceArray::fm), cells(c.fm, cnum)));
            EXPECT_EQ(read_device<int32_t>(g.layer, r, DeviceArray::ir), faces(c.ir, 2 * cnum));
            EXPECT_TRUE(same_bits(read_device<float>(g.layer, r, DeviceArray::bt), faces(c.bt, 2 * cnum)));
            // Land points: land-map 1 or more, ground less than 100 m up, in cell order.
            const std::vector<int32_t> land = read_device<int32_t>(g.layer, r, DeviceArray::land);
            // Each land point gets its 1-based rank in cell order, and every other cell gets 0.
            // Example: lm {0, 1, 2} with hz {5, -50, -150} gives land {0, 1, 0}, because cell 3 is
            // too far below ground.
            int count = 0;
            for (int k = 1; k <= cnum; ++k) {
                const bool point = c.lm[static_cast<size_t>(k)] >= 1.0f && c.hz[static_cast<size_t>(k)] > -100.0f;
                EXPECT_EQ(land[static_cast<size_t>(k - 1)], point ? ++count : 0) << k;
            }
            EXPECT_EQ(g.gpu.region_points(r).nland, count);
        } else {
            // In a linear region the layer has no dz or ir array, so the lookup returns a null
            // pointer.
            size_t bytes = 1;
            EXPECT_EQ(g.layer.deRariruvArray(r, DeviceArray::dz, 0, bytes), nullptr);
            EXPECT_EQ(g.layer.deRariruvArray(r, DeviceArray::ir, 0, bytes), nullptr);
        }
    }
    // Kept host arrays stay registered until teardown, which releases all.
    EXPECT_GT(ht::live_registrations(), 0u);
    // Teardown must release both the device arrays and the host registrations counted just above.
    surge::tsunami_destroy_gpu(g);
    EXPECT_EQ(ht::live_allocations(), 0u);
    EXPECT_EQ(ht::live_registrations(), 0u);
}

// ---- Error stops ------------------------------------------------------------

struct ErrorCase {
    // Used as the test name suffix and printed in place of the whole case.
    const char* name;
    std::vector<std::string> extra_args;
    // Edits the emulated runtime before the run: a changed device table or an injected failing
    // call. nullptr leaves the defaults.
    void (*prepare)();
    // Every case with a runtime report ends with status 255. Every case stopped by the program's
    // own checks ends with 1.
    int status;
    std::vector<std::string> out_tail;  // last lines of standard output
    std::string err_detail;             // last line of the runtime report; empty: no report
    // Prints only the name, so failure messages stay short.
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

// Starts from a default device table and applies one edit, so each error case differs from the
// default in a single field.
ht::DeviceTable table_with(void (*edit)(ht::DeviceTable&)) {
    ht::DeviceTable t;
    edit(t);
    return t;
}

// Reuses the GpuCase case directory and run_gpu, parameterised over the table of ErrorCase rows.
class GpuErrors : public GpuCase, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(GpuErrors, ReportsItsLinesAndStatus) {
    const ErrorCase& c = GetParam();
    // The hook runs after SetUp's reset, so its edit applies to this run only.
    if (c.prepare != nullptr) c.prepare();
    // The full case is used because every stop here happens during start-up, at step 0, before any
    // long stepping.
    std::vector<std::string> args = {kParam};
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
    const Run run = run_gpu(args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    const auto lines = run.lines();
    // Only the last out_tail.size() lines of standard output are compared. Whatever comes earlier,
    // such as the CPU set-up console, is not checked.
    ASSERT_GE(lines.size(), c.out_tail.size());
    for (size_t i = 0; i < c.out_tail.size(); ++i)
        EXPECT_EQ(lines[lines.size() - c.out_tail.size() + i], c.out_tail[i]) << i;
    // Without an expected detail, the runtime's error line must be absent from standard error;
    // other text there is allowed.
    if (c.err_detail.empty()) {
        EXPECT_EQ(run.err.find("CUDA Runtime Library error"), std::string::npos) << run.err;
        return;
    }
    const auto err = split_lines(run.err);
    // A runtime report is exactly seven lines: blank, header, detail, file, line, step and
    // message. The line number can vary, so only its shape is matched.
    ASSERT_EQ(err.size(), 7u) << run.err;
    EXPECT_EQ(err[0], "");
    EXPECT_EQ(err[1], " Abnormal action in \"cu_tsunami\".");
    EXPECT_EQ(err[2], "   Error Detail : CUDA Runtime Library error in");
    EXPECT_EQ(err[3], "     file: deRariruv.cu");
    EXPECT_TRUE(std::regex_match(err[4], std::regex("     line: [0-9]+:"))) << err[4];
    EXPECT_EQ(err[5], "     step: 0:");
    EXPECT_EQ(err[6], "     -- " + c.err_detail);
}

// The closing rule of a region's information block: 55 dashes with one blank on each side.
const std::string kRule = " " + std::string(55, '-') + " ";

// The default table has one device, so the argument "1" is out of range and is refused by the
// program itself, while "-1" reaches the runtime. The fifth cudaMalloc fails after region 1's
// information block has been printed.
INSTANTIATE_TEST_SUITE_P(
    Table, GpuErrors,
    ::testing::Values(
        ErrorCase{"NoDevice",
                  {},
                  [] { ht::set_device_table(table_with([](ht::DeviceTable& d) { d.count = 0; })); },
                  255,
                  {"   max  z=      0.0292   min  z=      0.0227", " Init. GPU Device ..."},
                  "no CUDA-capable device is detected"},
        ErrorCase{"NoDriver",
                  {},
                  [] { ht::set_device_table(table_with([](ht::DeviceTable& d) { d.driver = false; })); },
                  255,
                  {" Init. GPU Device ..."},
                  "CUDA driver version is insufficient for CUDA runtime version"},
        ErrorCase{"DeviceNumberTooLarge", {"1"}, nullptr, 1, {" Init. GPU Device ...  GPU Device Setting Invalid"}, ""},
        ErrorCase{"NegativeDeviceNumber", {"-1"}, nullptr, 255, {" Init. GPU Device ..."}, "invalid device ordinal"},
        ErrorCase{"WarpSize16",
                  {},
                  [] { ht::set_device_table(table_with([](ht::DeviceTable& d) { d.warp_size = 16; })); },
                  1,
                  {" Init. GPU Device ... Device Num: 1", " My Device : 0", " GPU Error!", "  (cutlib_init_device)",
                   " Error Code: 1"},
                  ""},
        ErrorCase{
            "BlockWidthRefused",
            {},
            [] { ht::set_device_table(table_with([](ht::DeviceTable& d) { d.max_threads_dim[0] = 16; })); },
            1,
            {" Copy data to Device ... tgpu_init complete", " GPU Error!", "  (cutlib_set_params)", " Error Code: 1"},
            ""},
        ErrorCase{"AllocationFails",
                  {},
                  [] { ht::fail_call_of("cudaMalloc", 5, cudaErrorMemoryAllocation); },
                  255,
                  {" ------------------- gpgpu infomation ------------------ ", "  gpu device : Host CUDA Emulation",
                   "  region no. : 1", "  | dimension  |    x    |   y   |   z   |",
                   "    block size         32       8       1", "    grid size           1       1       1", kRule, ""},
                  "out of memory"},
        ErrorCase{"MalformedDeviceNumber",
                  {"zero"},
                  nullptr,
                  1,
                  {" Device Number is Incorrect: \"zero\"", " Error Code: 100"},
                  ""}),
    [](const ::testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// Cases larger than the device tables are refused before any device call.
TEST_F(GpuCase, CasesBeyondTheDeviceTablesAreRefusedBeforeTheDevice) {
    // Builds a parameter file with eleven regions by repeating region 1's block, and one with 21
    // coastal thresholds. Each must stop with its limit message before the first device call.
    const std::string text = testsupport::read_file(*dir_ / kParam);
    const size_t total = text.find("# Total Region Number\n");
    const size_t first = text.find("# Region No.\n"), second = text.find("# Region No.\n", first + 1);
    ASSERT_NE(second, std::string::npos);
    // The text between the first two "# Region No." headers is region 1's whole block.
    const std::string block = text.substr(first, second - first);  // region 1, top-level
    std::string eleven = text.substr(0, total) + "# Total Region Number\n11\n";
    for (int r = 1; r <= 11; ++r) {
        std::string b = block;
        // In each copy, the first line reading just 1 is taken as the region number and set to r.
        b.replace(b.find("\n1\n"), 3, "\n" + std::to_string(r) + "\n");
        eleven += b;
    }
    // Thresholds 10, 20, up to 210: one more than the twenty device slots.
    std::string thresholds;
    for (int t = 1; t <= 21; ++t) thresholds += std::to_string(10 * t) + "\n";
    testsupport::write_file(*dir_ / "thr21.txt", thresholds);
    std::string many = text;
    const std::string coastal = "# Coastal Height Arrival Time Output Setting\n0 \n";
    ASSERT_NE(many.find(coastal), std::string::npos);
    // Turns coastal output on with the threshold file named directly after the 1, as the parser is
    // given it.
    many.replace(many.find(coastal), coastal.size(), "# Coastal Height Arrival Time Output Setting\n1thr21.txt\n");

    struct Case {
        std::string file, text, message;
    };
    for (const Case& c :
         {Case{"CalcParameter_eleven.txt", eleven, " GPU Region Number is Over! (11 / 10)"},
          Case{"CalcParameter_thr.txt", many, " GPU CoastalHeight Threshold Number is Over! (21 / 20)"}}) {
        // Reset before each run so that ht::calls() counts only that run's device calls.
        ht::reset();
        testsupport::write_file(*dir_ / c.file, c.text);
        const Run run = run_gpu({c.file});
        const auto lines = run.lines();
        EXPECT_EQ(run.status, 1) << c.file;
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], c.message);
        EXPECT_EQ(lines.back(), " Error Code: 100");
        EXPECT_EQ(ht::calls(), 0) << c.file;
        // Removing the generated files keeps the shared case directory as later tests expect it.
        fs::remove(*dir_ / c.file);
    }
    fs::remove(*dir_ / "thr21.txt");
}

// The same warp size edit as the WarpSize16 row. Here the whole of standard error is checked: it
// names the expected value 32 and the device's 16, without a runtime library report.
TEST_F(GpuCase, WarpSizeMismatchExplainsItselfOnStandardError) {
    ht::set_device_table(table_with([](ht::DeviceTable& d) { d.warp_size = 16; }));
    const Run run = run_gpu({kShort});
    EXPECT_EQ(split_lines(run.err),
              (std::vector<std::string>{
                  "", " Abnormal action in \"cu_tsunami\".",
                  "   Error Detail : Warp size of Device and Definition at cuCommon is not equal.",
                  "     Please fix the value of \"WARP_SIZE\".", "     WARP_SIZE    = 32", "     Device Value = 16"}));
}

TEST_F(GpuCase, SecondArgumentSelectsTheDevice) {
    // List-directed: the number ends at a blank, comma or slash; later arguments are ignored.
    for (const std::string arg : {"1", " 1,2", "1 2", "1/"}) {
        ht::reset();
        ht::set_device_table(table_with([](ht::DeviceTable& d) { d.count = 2; }));
        const Run run = run_gpu({kShort, arg, "ignored"});
        const auto lines = run.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), " Init. GPU Device ... Device Num: 2"), lines.end()) << arg;
        EXPECT_NE(std::find(lines.begin(), lines.end(), " My Device : 1"), lines.end()) << arg;
        // The runtime's current device is the chosen ordinal, and the device flags must be exactly
        // cudaDeviceMapHost.
        EXPECT_EQ(ht::current_device(), 1) << arg;
        EXPECT_EQ(ht::device_flags(), cudaDeviceMapHost);
    }
}

// With no arguments the program prints its usage and exits with 0 without one device call.
TEST_F(GpuCase, UsageWithoutArgumentsTouchesNoDevice) {
    const Run run = run_gpu({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines(), (std::vector<std::string>{
                               std::string(56, '='), "      surgesim_cuda   version 1.1.938", std::string(56, '='), "",
                               "SYNOPSIS", "    Usage: surgesim_cuda <CalcParameter filename> <Device Number>", "",
                               "DESCRIPTION", "    surgesim_cuda calculates TSUNAMI propargation and run-up using GPU.",
                               "", "EXAMPLE", "    $./surgesim_cuda CalcParameter_EXAMPLE.txt 0", ""}));
    EXPECT_EQ(ht::calls(), 0);
}

// ---- The layer driven directly ---------------------------------------------

TEST_F(GpuCase, WallFaceDepthsOnHandComputedFaces) {
    // One row of three cells, depths 3, 1, 2, walls on both east faces.
    // Face 1|2: crest 0.5 -> 0.5; face 2|3: crest 4 -> the shallower cell, 1.
    Layer l({3}, {1}, 1);
    // Depths per cell; ir and bt hold two faces per cell. Cell 3's east face has wall type 100,
    // but as the last column it takes its own depth, 2.
    l.hz[0] = {3.0f, 1.0f, 2.0f};
    l.ir[0] = {0, 1, 0, 2, 0, 100};  // north, east per cell
    l.bt[0] = {9.0f, 0.5f, 9.0f, 4.0f, 9.0f, 0.1f};
    l.init(1, 1);
    // The third argument matches the nonlinear flag that Layer and init were given; false means no
    // host upload of depths.
    l.dev.deRariruvCalH(1, 3, 1, false);
    EXPECT_EQ(read_device<float>(l.dev, 1, surge::DeviceArray::hm), (std::vector<float>{0.5f, 1.0f, 2.0f}));
    // A single row: every north face takes its cell's depth, walls or not.
    EXPECT_EQ(read_device<float>(l.dev, 1, surge::DeviceArray::hn), (std::vector<float>{3.0f, 1.0f, 2.0f}));
    l.destroy(1, 1);

    // Without walls the mean, 2.0 between 3 and 1; a wall type of 0 or -1 is no wall.
    Layer m({2}, {2}, 1);
    m.hz[0] = {3.0f, 1.0f, 5.0f, 7.0f};
    m.ir[0] = {-1, 0, 0, 0, 0, 0, 0, 0};
    m.bt[0] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
    m.init(1, 1);
    m.dev.deRariruvCalH(1, 4, 1, false);
    EXPECT_EQ(read_device<float>(m.dev, 1, surge::DeviceArray::hm), (std::vector<float>{2.0f, 1.0f, 6.0f, 7.0f}));
    EXPECT_EQ(read_device<float>(m.dev, 1, surge::DeviceArray::hn), (std::vector<float>{4.0f, 4.0f, 5.0f, 7.0f}));
    m.destroy(1, 1);
    // Both layers destroyed: nothing may remain allocated or registered.
    EXPECT_EQ(ht::live_allocations(), 0u);
    EXPECT_EQ(ht::live_registrations(), 0u);
}

TEST_F(GpuCase, UploadGivesTheDeviceTheHostDepths) {
    // The host's depth pass lowered cell 1 by 0.3 m: the upload takes the
    // host's depths, the face depths follow them.
    Layer l({2}, {1}, 0);
    l.init(1, 0);
    l.host(1).hz[1] = 10.0f - 0.3f;
    l.dev.deRariruvCalH(1, 2, 0, true);
    EXPECT_EQ(read_device<float>(l.dev, 1, surge::DeviceArray::hz), (std::vector<float>{10.0f - 0.3f, 10.0f}));
    // Cell 1's east face takes the mean of 9.7 and 10, and cell 2, the last column, keeps its own
    // 10.
    EXPECT_EQ(read_device<float>(l.dev, 1, surge::DeviceArray::hm), (std::vector<float>{(9.7f + 10.0f) * 0.5f, 10.0f}));
    // Without the upload the device keeps its depths.
    l.host(1).hz[2] = 4.0f;
    // With the upload flag off, the host change to cell 2 never reaches the device, and the face
    // depths stay as before.
    l.dev.deRariruvCalH(1, 2, 0, false);
    EXPECT_EQ(read_device<float>(l.dev, 1, surge::DeviceArray::hz), (std::vector<float>{10.0f - 0.3f, 10.0f}));
    EXPECT_EQ(read_device<float>(l.dev, 1, surge::DeviceArray::hm), (std::vector<float>{(9.7f + 10.0f) * 0.5f, 10.0f}));
    l.destroy(1, 0);
}

TEST_F(GpuCase, FaceDepthsOfManyBlocksMatchTheCpuBitForBitInEveryBlockOrder) {
    // 70 x 19 cells: three blocks across, three down, random depths and walls.
    const int inum = 70, jnum = 19, cnum = inum * jnum;
    // Random order uses seed 11. The depth generator is reseeded with 5 for every order, so all
    // three orders see identical inputs.
    for (const ht::BlockOrder order : {ht::BlockOrder::Forward, ht::BlockOrder::Reverse, ht::BlockOrder::Random}) {
        ht::reset();
        ht::set_block_order(order, 11);
        Layer l({inum}, {jnum}, 1);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> depth(-20.0f, 60.0f);
        for (float& h : l.hz[0]) h = depth(rng);
        for (size_t f = 0; f < l.ir[0].size(); ++f) {
            // About one face in four gets a wall, with a random crest in the depth range.
            l.ir[0][f] = rng() % 4 == 0 ? 1 : 0;
            l.bt[0][f] = depth(rng);
        }
        l.init(1, 1);
        l.dev.deRariruvCalH(1, cnum, 1, false);
        // The CPU's face depths on the same region (1-based, faces 2k-1 north, 2k east).
        std::vector<float> hz(1, 0.0f), bt(1, 0.0f), hm(cnum + 1, 0.0f), hn(cnum + 1, 0.0f);
        std::vector<int32_t> ir(1, 0);
        hz.insert(hz.end(), l.hz[0].begin(), l.hz[0].end());
        for (int k = 0; k < cnum; ++k) {
            ir.push_back(l.ir[0][2 * static_cast<size_t>(k)]);
            ir.push_back(l.ir[0][2 * static_cast<size_t>(k) + 1]);
            bt.push_back(l.bt[0][2 * static_cast<size_t>(k)]);
            bt.push_back(l.bt[0][2 * static_cast<size_t>(k) + 1]);
        }
        // The window spans the whole region: columns 1 to inum and rows 1 to jnum.
        surge::calhmn({1, inum, inum, 1, jnum, jnum}, hz.data(), hm.data(), hn.data(), ir.data(), bt.data());
        const std::vector<float> dhm = read_device<float>(l.dev, 1, surge::DeviceArray::hm);
        const std::vector<float> dhn = read_device<float>(l.dev, 1, surge::DeviceArray::hn);
        for (int j = 1; j <= jnum; ++j)
            for (int i = 1; i <= inum; ++i) {
                const size_t k = static_cast<size_t>((j - 1) * inum + i);
                EXPECT_TRUE(same_bits({dhm[k - 1]}, {i < inum ? hm[k] : hz[k]})) << i << "," << j;
                EXPECT_TRUE(same_bits({dhn[k - 1]}, {j < jnum ? hn[k] : hz[k]})) << i << "," << j;
            }
        l.destroy(1, 1);
    }
}

// Three regions: column counts 1, 32 and 33 and row counts 8, 9 and 9. The grid is columns / 32
// and rows / 8, rounded up. Region 3 gets 2 x 2 = 4 blocks.
TEST_F(GpuCase, RunConstantsAndLaunchGeometry) {
    // Columns 1, 32, 33 give 1, 1, 2 blocks across; rows 8, 9 give 1, 2 down.
    Layer l({1, 32, 33}, {8, 9, 9}, 0, {150.0f, -20.0f}, {0, 0, 0, 0, 4, 7, 10, 12, 1, 1, 3, 3});
    struct Geometry {
        int r, gx, gy;
    };
    for (const Geometry& e : {Geometry{1, 1, 1}, Geometry{2, 1, 2}, Geometry{3, 2, 2}}) {
        int grid[3], block[3], blocks = 0;
        l.dev.deRariruvLaunchGeometry(e.r, grid, block, blocks);
        EXPECT_EQ(grid[0], e.gx);
        EXPECT_EQ(grid[1], e.gy);
        EXPECT_EQ(grid[2], 1);
        EXPECT_EQ(blocks, e.gx * e.gy);
        EXPECT_EQ((std::vector<int>{block[0], block[1], block[2]}), (std::vector<int>{32, 8, 1}));
    }
    // Slots 4 to 10 lie within the ten-region table but beyond this case, so their grid and block
    // count are all 0.
    for (int r = 4; r <= 10; ++r) {
        int grid[3], block[3], blocks = -1;
        l.dev.deRariruvLaunchGeometry(r, grid, block, blocks);
        EXPECT_EQ((std::vector<int>{grid[0], grid[1], grid[2], blocks}), (std::vector<int>{0, 0, 0, 0})) << r;
    }
    // Thresholds in metres; a top-level region's footprint becomes -1.
    EXPECT_EQ(c_hthresnum, 2);
    EXPECT_EQ(c_hthres[0], 1.5f);
    EXPECT_EQ(c_hthres[1], -0.2f);
    // The third threshold slot is unused and stays 0.
    EXPECT_EQ(c_hthres[2], 0.0f);
    EXPECT_EQ(c_dthres[0], 0.0f);
    EXPECT_EQ((std::vector<int>{c_jt[0][0], c_jt[0][1], c_jt[0][2], c_jt[0][3]}), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ((std::vector<int>{c_jt[1][0], c_jt[1][1], c_jt[1][2], c_jt[1][3]}), (std::vector<int>{3, 6, 9, 11}));
    EXPECT_EQ(c_rx[0], 0.5f / 30.0f);
    EXPECT_EQ(c_rx[3], 0.0f);
    EXPECT_EQ(c_spocoef[49], static_cast<float>(surge::sponge_coef[50]));
}

// One continuity step on identical inputs: the device's new levels (copied
// back to the host arrays) equal the CPU kernels' bit for bit, in every
// block order, with and without an increment and with edge inflows.
TEST_F(GpuCase, ContinuityMatchesTheCpuKernelsBitForBit) {
    const int inum = 70, jnum = 19, cnum = inum * jnum;
    // cx is passed to the CPU kernels as both the x and the y ratio.
    const float dt = 0.5f, dx = 30.0f, cx = dt / dx;
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f), flux(-5.0f, 5.0f), inc(-0.1f, 0.1f);
    std::uniform_real_distribution<float> depth(-150.0f, 60.0f);
    std::vector<float> z1(cnum), m1(cnum), n1(cnum), upz(cnum), hz(cnum), mwst(jnum), nsth(inum);
    for (int k = 0; k < cnum; ++k) {
        z1[k] = level(rng), m1[k] = flux(rng), n1[k] = flux(rng), upz[k] = inc(rng);
        // Depths around the dry limits: 2.5 m, the wet threshold and -100 m.
        const int kind = static_cast<int>(rng() % 5);
        // Five depth kinds: the 2.5 m dry limit, a depth just 5e-6 m deeper than the level, -100.5
        // m, and two chances of a random depth.
        hz[k] = kind == 0 ? 2.5f : kind == 1 ? -z1[k] + 5e-6f : kind == 2 ? -100.5f : depth(rng);
    }
    for (float& v : mwst) v = flux(rng);
    for (float& v : nsth) v = flux(rng);
    const surge::CellWindow w{1, inum, inum, 1, jnum, jnum};
    // Linear regions use deRariruvMassL against mass, nonlinear ones deRariruvMassNL against
    // nlmass. Each runs with and without the increment, in three block orders.
    for (const int nl : {0, 1})
        for (const bool with_upz : {true, false})
            for (const ht::BlockOrder order :
                 {ht::BlockOrder::Forward, ht::BlockOrder::Reverse, ht::BlockOrder::Random}) {
                SCOPED_TRACE(std::to_string(nl) + (with_upz ? " upz " : " no upz ") + std::to_string(int(order)));
                ht::reset();
                ht::set_block_order(order, 23);
                // A fresh layer for each combination, so no device state carries over between
                // runs.
                Layer l({inum}, {jnum}, nl);
                l.hz[0] = hz;
                l.init(1, nl);
                write_device(l.dev, 1, surge::DeviceArray::z, 0, z1);
                write_device(l.dev, 1, surge::DeviceArray::m, 0, m1);
                write_device(l.dev, 1, surge::DeviceArray::n, 0, n1);
                write_device(l.dev, 1, surge::DeviceArray::mwst, 0, mwst);
                write_device(l.dev, 1, surge::DeviceArray::nsth, 0, nsth);
                // The increment goes to the host's 1-based array. The step reads it only when
                // with_upz is true.
                std::copy(upz.begin(), upz.end(), l.host(1).upz.begin() + 1);
                const int step0 = l.dev.deRariruvStepCount();
                if (nl == 0)
                    l.dev.deRariruvMassL(1, cnum, with_upz, true);
                else
                    l.dev.deRariruvMassNL(1, cnum, with_upz, true);
                l.dev.bring_host_copies(1, surge::HostField::new_levels);
                EXPECT_EQ(l.dev.deRariruvStepCount(), step0 + 1);

                // Filled with 7, so any cell the CPU kernel left unwritten would show up as a
                // mismatch.
                std::vector<float> z2(cnum + 1, 7.0f), dz2(cnum + 1, 7.0f);
                // Without the increment the CPU kernels get zeros, matching the device's zero
                // increment for that step.
                const std::vector<float> u = with_upz ? one(upz) : std::vector<float>(cnum + 1, 0.0f);
                if (nl == 0)
                    surge::mass(w, one(z1).data(), z2.data(), one(m1).data(), one(mwst).data(), one(n1).data(),
                                one(nsth).data(), u.data(), one(hz).data(), cx, cx);
                else
                    surge::nlmass(w, one(z1).data(), z2.data(), one(m1).data(), one(mwst).data(), one(n1).data(),
                                  one(nsth).data(), u.data(), dz2.data(), one(hz).data(), cx, cx);
                EXPECT_TRUE(same_bits(cells(l.host(1).z[1], cnum), cells(z2, cnum)));
                EXPECT_TRUE(same_bits(cells(l.host(1).z[0], cnum), z1));  // level 1 comes back unchanged
                if (nl == 1) {
                    // The nonlinear kernel also writes dz, which is compared bit for bit as well.
                    EXPECT_TRUE(same_bits(cells(l.host(1).dz[1], cnum), cells(dz2, cnum)));
                }
                l.destroy(1, nl);
            }
}

}  // namespace

TEST_F(GpuCase, NestedCaseWritesTheCpuFiles) {
    {
        // Each build runs in its own copy of the case, so their output trees stay apart for
        // compare_outputs.
        testsupport::TempDir cpu_dir, gpu_dir;
        fs::copy(dir_->path(), cpu_dir.path(), fs::copy_options::recursive);
        fs::copy(dir_->path(), gpu_dir.path(), fs::copy_options::recursive);
        std::ostringstream cpu_out, gpu_out, gpu_err;
        in_dir(cpu_dir.path(), [&] { EXPECT_EQ(surge::tsunami_main({kParam}, cpu_out), 0); });
        in_dir(gpu_dir.path(), [&] { EXPECT_EQ(surge::tsunami_gpu_main({kParam}, gpu_out, gpu_err), 0); });
        EXPECT_EQ(gpu_err.str(), "");
        EXPECT_GT(testsupport::compare_outputs(cpu_dir / "proj/OUTPUT", gpu_dir / "proj/OUTPUT"), 4u);
        // The monitor lines name each region's calculation state.
        const std::regex state("^region :.*");
        std::vector<std::string> cpu_states, gpu_states;
        for (const std::string& l : split_lines(cpu_out.str()))
            if (std::regex_match(l, state)) cpu_states.push_back(l);
        for (const std::string& l : split_lines(gpu_out.str()))
            if (std::regex_match(l, state)) gpu_states.push_back(l);
        EXPECT_EQ(cpu_states, gpu_states);
        EXPECT_GT(cpu_states.size(), 2u);
        // The nested run through tsunami_gpu_main leaves no device allocation behind.
        EXPECT_EQ(ht::live_allocations(), 0u);
    }
}

TEST_F(GpuCase, CalculationControlStartsTheChildOnTheSameStep) {
    // The coastal case of the CPU solver's tests with calculation control:
    // the child waits for the parent's wave. Both builds in lock step: after
    // every step each region's calculation state is the same, and the child
    // does start within the run.
    testsupport::TempDir dir;
    // c.write puts the case, with its outputs turned off, into a fresh temporary directory, and
    // both solvers are initialised there.
    fixture::CoastalCase c("150.0", true);
    c.text.outputs_off();
    c.write(dir.path());
    std::ostringstream cpu_out, gpu_out, gpu_err;
    surge::Solver cpu(cpu_out);
    surge::GpuSolver g(gpu_out, gpu_err);
    in_dir(dir.path(), [&] {
        surge::parameter_read(cpu, "CalcParameter.txt");
        surge::tsunami_init(cpu);
        surge::parameter_read(g.s, "CalcParameter.txt");
        surge::tsunami_init_gpu(g);
    });
    // The parent calculates from the start and the child waits.
    ASSERT_EQ(cpu.ts.region(1).calc, surge::CalcState::calculate);
    ASSERT_EQ(cpu.ts.region(2).calc, surge::CalcState::not_yet);
    int started = 0;
    for (int step = 1; step <= cpu.param.ke; ++step) {
        // Each pass advances both builds by one step before their states are compared.
        step_both(cpu, g, step);
        for (int r = 1; r <= cpu.ts.na; ++r)
            ASSERT_EQ(g.s.ts.region(r).calc, cpu.ts.region(r).calc) << step << " " << r;
        // started records the first step on which the CPU child leaves not_yet. The loop stops two
        // steps later.
        if (started == 0 && cpu.ts.region(2).calc != surge::CalcState::not_yet) started = step;
        if (started != 0 && step > started + 2) break;  // the child calculates: control is over
    }
    // The child must wait more than ten steps. After it starts, both builds must have switched
    // calculation control off.
    EXPECT_GT(started, 10);
    EXPECT_EQ(cpu.ts.region(2).calc, surge::CalcState::calculate);
    EXPECT_EQ(g.s.common.calctrl, 0);
    EXPECT_EQ(cpu.common.calctrl, 0);
    surge::tsunami_destroy_gpu(g);
    surge::tsunami_destroy(cpu);
}
