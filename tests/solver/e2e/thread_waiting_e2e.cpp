// How long the programs' threads spin before they sleep, as the OpenMP
// runtime itself reports it (OMP_DISPLAY_ENV=verbose): short unless the user
// chose otherwise, and the user's OMP_WAIT_POLICY or GOMP_SPINCOUNT wins.
// The short spin takes a second start of the program; a tool that runs the
// program (valgrind, a preloaded library, the dynamic loader started by
// hand) gets it started once, with the runtime's own spin, and sees the
// whole run.
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "case_fixture.h"
#include "test_support.h"

namespace {

using fixture::RegionBlock;
using testsupport::cell_grid;

// Sets or removes an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The dynamic loader this test runs under, which can also start a program
// by hand, or empty.
std::string dynamic_loader() {
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const std::filesystem::path p = info->dlpi_name;
            if (p.is_absolute() && p.filename().string().starts_with("ld-")) *static_cast<std::string*>(out) = p;
            return 0;
        },
        &found);
    return found;
}

// `name` found on PATH, or empty.
std::string on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    for (size_t from = 0; from <= dirs.size();) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        const std::filesystem::path p = std::filesystem::path(dirs.substr(from, to - from)) / name;
        if (to > from && access(p.c_str(), X_OK) == 0) return p;
        from = to + 1;
    }
    return "";
}

struct Waiting {
    std::string spin_count;  // the last GOMP_SPINCOUNT the runtime reported
    int starts;              // how many times the runtime reported: once per start of the program
    int usage_texts;         // how many times the program printed its usage
};

struct Case {
    const char* policy;   // OMP_WAIT_POLICY, or null for unset
    const char* spin;     // GOMP_SPINCOUNT, or null for unset
    const char* preload;  // LD_PRELOAD, or null for unset
    bool by_loader;       // started through the dynamic loader by hand
    const char* reported;
    int starts;
};

Waiting run_program(const char* exe, const Case& c) {
    const EnvVar p("OMP_WAIT_POLICY", c.policy), s("GOMP_SPINCOUNT", c.spin), l("LD_PRELOAD", c.preload),
        d("OMP_DISPLAY_ENV", "verbose");
    // Built with AddressSanitizer, the programs refuse a library loaded
    // before the sanitizer's runtime unless told to allow it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string allow = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    const EnvVar a("ASAN_OPTIONS", testsupport::kAddressSanitizer && c.preload != nullptr ? allow.c_str() : asan);
    std::vector<std::string> argv = {exe};
    if (c.by_loader) argv.insert(argv.begin(), dynamic_loader());
    const testsupport::RunResult r = testsupport::run(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    Waiting w{"", 0, 0};
    for (const std::string& line : testsupport::split_lines(r.err)) {
        const auto at = line.find("GOMP_SPINCOUNT = '");
        if (at == std::string::npos) continue;
        w.spin_count = line.substr(at + 18, line.find('\'', at + 18) - at - 18);
        ++w.starts;
    }
    for (size_t at = r.out.find("SYNOPSIS"); at != std::string::npos; at = r.out.find("SYNOPSIS", at + 1))
        ++w.usage_texts;
    return w;
}

TEST(ThreadWaiting, ShortSpinUnlessTheUserChose) {
    const Case cases[] = {
        // nothing set: the program's short spin, from its second start
        {nullptr, nullptr, nullptr, false, "10000", 2},
        {nullptr, "5", nullptr, false, "5", 1},  // the user's spin count
        // the user's policy: the runtime's own count for it
        {"active", nullptr, nullptr, false, "30000000000", 1},
        {"passive", nullptr, nullptr, false, "0", 1},
        // a preloaded library, kept in the environment or taken out as it
        // loads, and the loader started by hand: one start, the runtime's
        // default spin
        {nullptr, nullptr, "libm.so.6", false, "300000", 1},
        {nullptr, nullptr, DROPS_PRELOAD, false, "300000", 1},
        {nullptr, nullptr, nullptr, true, "300000", 1},
        {nullptr, "5", DROPS_PRELOAD, false, "5", 1},
    };
    ASSERT_NE(dynamic_loader(), "");
    for (const char* exe : {SURGESIM_EXE, SURGESIM_CUDA_HOST_EXE}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(exe) + " policy " + (c.policy ? c.policy : "unset") + ", spin " +
                         (c.spin ? c.spin : "unset") + ", preload " + (c.preload ? c.preload : "none") +
                         (c.by_loader ? ", by the loader" : ""));
            const Waiting w = run_program(exe, c);
            EXPECT_EQ(w.spin_count, c.reported);
            EXPECT_EQ(w.starts, c.starts);
            EXPECT_EQ(w.usage_texts, 1);
        }
    }
}

TEST(ThreadWaiting, ValgrindSeesTheWholeRun) {
    // A bore on a small beach, 10 steps with snapshots and extremes, run
    // under memcheck: valgrind's report and the run's console come from
    // one process, which stepped to the end with no error.
    const std::string valgrind = on_path("valgrind");
    if (valgrind.empty()) GTEST_SKIP() << "valgrind is not installed";
    if (testsupport::kAddressSanitizer) GTEST_SKIP() << "valgrind cannot run a program built with AddressSanitizer";
    const int nx = 24, ny = 16;
    for (const char* exe : {SURGESIM_EXE, SURGESIM_CUDA_HOST_EXE}) {
        SCOPED_TRACE(exe);
        fixture::OneRegionCase c(nx, ny, 10.0f, "2.0", "0.2");
        c.region.nl = 1;
        c.text.settings = {"0 0.000 60.000", "0 0.000 60.000", "0 0.000 60.000",
                           "1 0.000 1.000",  "1 0.000 1.000",  "0 0.000 60.000"};
        c.grid("tpg.bin", cell_grid(nx, ny, [](int i, int) { return -8.0f + 0.5f * float(i); }), &RegionBlock::tpg);
        c.grid("iwh.bin",
               cell_grid(nx, ny,
                         [](int i, int j) {
                             const float x = float(i - 6), y = float(j - 8);
                             return 2.0f * std::exp(-(x * x + y * y) / 20.0f);
                         }),
               &RegionBlock::iwh);
        c.write();
        // As a user starts it: no preload, no wait setting of the tests'.
        const EnvVar l("LD_PRELOAD", nullptr), p("OMP_WAIT_POLICY", nullptr), s("GOMP_SPINCOUNT", nullptr);
        const testsupport::RunResult r =
            testsupport::run({valgrind, "--error-exitcode=1", exe, "CalcParameter.txt"}, c.dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("CALC. TIME="), std::string::npos) << r.out;
        // Every line of valgrind's starts "==<process id>==": one process.
        std::set<std::string> processes;
        int summaries = 0;
        for (const std::string& line : testsupport::split_lines(r.err)) {
            const size_t end = line.starts_with("==") ? line.find("==", 2) : std::string::npos;
            if (end != std::string::npos) processes.insert(line.substr(2, end - 2));
            summaries += line.find("ERROR SUMMARY: 0 errors") != std::string::npos;
        }
        EXPECT_EQ(processes.size(), 1u) << r.err;
        EXPECT_EQ(summaries, 1) << r.err;
        EXPECT_EQ(r.err.find("cannot run"), std::string::npos) << r.err;
    }
}

}  // namespace
