// surgesim on a nested non-linear coastal case: the run completes, and one
// thread and all cores give byte-identical console output (timings aside)
// and output files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "coastal_case.h"
#include "test_support.h"

namespace {

struct Result {
    int status;
    std::string console;                       // without the timing lines
    std::map<std::string, std::string> files;  // OUTPUT files by name
};

Result run_with_threads(const std::string& threads) {
    testsupport::TempDir dir;
    fixture::CoastalCase c("150.0", true);
    // Snapshots of levels and fluxes every 30 s and the land inundation.
    c.text.settings[3] = "1 0.000 30.000";
    c.text.settings[4] = "1 0.000 30.000";
    c.text.li_setting = "1 0.000 30.000";
    c.write(dir.path());
    setenv("OMP_NUM_THREADS", threads.c_str(), 1);
    const testsupport::RunResult r = testsupport::run({SURGESIM_EXE, "CalcParameter.txt"}, dir.path());
    unsetenv("OMP_NUM_THREADS");
    Result out{r.status, "", {}};
    for (const std::string& line : testsupport::split_lines(r.out))
        if (line.find("TIME=") == std::string::npos) out.console += line + "\n";
    for (const auto& e : std::filesystem::directory_iterator(dir / "proj/OUTPUT"))
        out.files[e.path().filename().string()] = testsupport::read_file(e.path());
    return out;
}

}  // namespace

TEST(NonlinearRun, NestedCaseIsIndependentOfTheThreadCount) {
    const Result one = run_with_threads("1");
    const Result all = run_with_threads(std::to_string(std::max(3L, sysconf(_SC_NPROCESSORS_ONLN))));
    ASSERT_EQ(one.status, 0) << one.console;
    EXPECT_NE(one.console.find("MAIN CALCULATION"), std::string::npos);
    EXPECT_NE(one.console.find("FREE VEC"), std::string::npos);
    // The monitor shows both regions calculating by step 200.
    EXPECT_NE(one.console.find("step=       200"), std::string::npos);
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(one.console, all.console);
    EXPECT_GT(one.files.size(), 20u);
    EXPECT_EQ(one.files.size(), all.files.size());
    for (const auto& [name, bytes] : one.files) {
        auto it = all.files.find(name);
        ASSERT_NE(it, all.files.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name;
    }
}
