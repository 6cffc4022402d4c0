// The device build's program on a nested case against the CPU solver's:
// every output file of the run, and the step on which calculation control
// starts a waiting child.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "coastal_case.h"
#include "deRariruv.h"
#include "gpu_program.h"
#include "gpu_stepping.h"
#include "hostcuda/testing.h"
#include "input/parameter.h"
#include "main_program.h"
#include "state/solver.h"
#include "stepping/stepping.h"
#include "test_support.h"
#include "tsunami_gpu.h"

namespace fs = std::filesystem;
namespace ht = hostcuda::testing;
using testsupport::read_file;
using testsupport::split_lines;

namespace {

const char* const kParam = "CalcParameter_proj.txt";

// The two-region case of the case builder's tests (a linear 90 m parent and
// a non-linear 30 m child) with its window grids, built once.
class GpuNestedProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        built_ = new testsupport::TempDir();
        for (const auto& e : fs::directory_iterator(fs::path(CASEGEN_DATA) / "two_region"))
            fs::copy(e.path(), *built_ / e.path().filename().string());
        const auto cg = testsupport::run({CASEGEN, "case.xml"}, built_->path());
        ASSERT_EQ(cg.status, 0) << cg.out << cg.err;
        const auto sg = testsupport::run({SOURCEGEN, "IWHConf_proj.txt"}, built_->path());
        ASSERT_EQ(sg.status, 0) << sg.out << sg.err;
    }
    static void TearDownTestSuite() {
        delete built_;
        built_ = nullptr;
    }
    void SetUp() override { ht::reset(); }
    void TearDown() override { ht::reset(); }

    // A copy of the built case.
    static void copy_case(const testsupport::TempDir& to) {
        fs::copy(built_->path(), to.path(), fs::copy_options::recursive);
    }

    template <class F>
    static void in_dir(const fs::path& dir, F&& f) {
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

    static testsupport::TempDir* built_;
};
testsupport::TempDir* GpuNestedProgram::built_ = nullptr;

std::vector<float> floats(const std::string& bytes, size_t skip) {
    std::vector<float> v((bytes.size() - skip) / 4);
    std::memcpy(v.data(), bytes.data() + skip, v.size() * 4);
    return v;
}

// A result grid or series of the device build against the CPU's: the same
// size and header, no-data cells in the same places, and every value within
// 1e-4 of the file's largest magnitude (at least 1): the device's orders of
// the linear momentum coefficient, the flux means and the sponge division
// part the two builds by a few ulp per step.
::testing::AssertionResult close_grid(const std::string& name, const std::string& cpu, const std::string& gpu,
                                      size_t header) {
    if (cpu.size() != gpu.size()) return ::testing::AssertionFailure() << name << ": sizes differ";
    if (std::memcmp(cpu.data(), gpu.data(), header) != 0) return ::testing::AssertionFailure() << name << ": header";
    const std::vector<float> c = floats(cpu, header), g = floats(gpu, header);
    float scale = 1.0f;
    for (float v : c)
        if (std::fabs(v) < 1e30f && v != -9999.0f) scale = std::max(scale, std::fabs(v));
    for (size_t k = 0; k < c.size(); ++k) {
        const bool cn = c[k] == -9999.0f, gn = g[k] == -9999.0f;
        if (cn != gn) return ::testing::AssertionFailure() << name << ": no-data differs at " << k;
        if (std::fabs(double(c[k]) - g[k]) > 1e-4 * scale)
            return ::testing::AssertionFailure() << name << ": value " << k << " " << c[k] << " vs " << g[k];
    }
    return ::testing::AssertionSuccess();
}

// Every file the CPU run wrote below OUTPUT/, the device run wrote too, and
// each agrees.
void compare_outputs(const fs::path& cpu, const fs::path& gpu) {
    std::set<std::string> cpu_files, gpu_files;
    for (const auto& e : fs::directory_iterator(cpu)) cpu_files.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(gpu)) gpu_files.insert(e.path().filename().string());
    EXPECT_EQ(cpu_files, gpu_files);
    EXPECT_GT(cpu_files.size(), 4u);
    for (const std::string& f : cpu_files) {
        if (!gpu_files.count(f)) continue;
        const std::string c = read_file(cpu / f), g = read_file(gpu / f);
        if (f.ends_with(".csv")) {
            EXPECT_EQ(c, g) << f;
        } else if (f.starts_with("Dump1d")) {
            EXPECT_TRUE(close_grid(f, c, g, 0));
        } else {
            EXPECT_TRUE(close_grid(f, c, g, 28));
        }
    }
}

}  // namespace

TEST_F(GpuNestedProgram, NestedCaseWritesTheCpuFiles) {
    {
        testsupport::TempDir cpu_dir, gpu_dir;
        copy_case(cpu_dir);
        copy_case(gpu_dir);
        std::ostringstream cpu_out, gpu_out, gpu_err;
        in_dir(cpu_dir.path(), [&] { EXPECT_EQ(surge::tsunami_main({kParam}, cpu_out), 0); });
        in_dir(gpu_dir.path(), [&] { EXPECT_EQ(surge::tsunami_gpu_main({kParam}, gpu_out, gpu_err), 0); });
        EXPECT_EQ(gpu_err.str(), "");
        compare_outputs(cpu_dir / "proj/OUTPUT", gpu_dir / "proj/OUTPUT");
        // The monitor lines name each region's calculation state.
        const std::regex state("^region :.*");
        std::vector<std::string> cpu_states, gpu_states;
        for (const std::string& l : split_lines(cpu_out.str()))
            if (std::regex_match(l, state)) cpu_states.push_back(l);
        for (const std::string& l : split_lines(gpu_out.str()))
            if (std::regex_match(l, state)) gpu_states.push_back(l);
        EXPECT_EQ(cpu_states, gpu_states);
        EXPECT_GT(cpu_states.size(), 2u);
        EXPECT_EQ(ht::live_allocations(), 0u);
    }
}

TEST_F(GpuNestedProgram, CalculationControlStartsTheChildOnTheSameStep) {
    // The coastal case of the CPU solver's tests with calculation control:
    // the child waits for the parent's wave. Both builds in lock step: after
    // every step each region's calculation state is the same, and the child
    // does start within the run.
    testsupport::TempDir dir;
    fixture::CoastalCase c("150.0", true);
    c.text.outputs_off();
    c.write(dir.path());
    std::ostringstream cpu_out, gpu_out, gpu_err;
    surge::Solver cpu(cpu_out);
    surge::GpuSolver g(gpu_out, gpu_err);
    surge::deRariruvReset();
    in_dir(dir.path(), [&] {
        surge::parameter_read(cpu, "CalcParameter.txt");
        surge::tsunami_init(cpu);
        surge::parameter_read(g.s, "CalcParameter.txt");
        surge::tsunami_init_gpu(g);
    });
    ASSERT_EQ(cpu.ts.region(1).calc, 1);
    ASSERT_EQ(cpu.ts.region(2).calc, 0);
    int started = 0;
    for (int step = 1; step <= cpu.param.ke; ++step) {
        surge::tsunami_mass(cpu, step);
        surge::tsunami_momentum(cpu, step);
        surge::tsunami_change(cpu, step);
        surge::tsunami_mass_gpu(g, step);
        surge::tsunami_momentum_gpu(g, step);
        surge::tsunami_change_gpu(g, step);
        for (int r = 1; r <= cpu.ts.na; ++r)
            ASSERT_EQ(g.s.ts.region(r).calc, cpu.ts.region(r).calc) << step << " " << r;
        if (started == 0 && cpu.ts.region(2).calc != 0) started = step;
        if (started != 0 && step > started + 2) break;  // the child calculates: control is over
    }
    EXPECT_GT(started, 10);
    EXPECT_EQ(cpu.ts.region(2).calc, 1);
    EXPECT_EQ(g.s.common.calctrl, 0);
    EXPECT_EQ(cpu.common.calctrl, 0);
    surge::tsunami_destroy_gpu(g);
    surge::tsunami_destroy(cpu);
}
