// How long the programs' threads spin before they sleep, as the OpenMP
// runtime itself reports it (OMP_DISPLAY_ENV=verbose): short unless the user
// chose otherwise, and the user's OMP_WAIT_POLICY or GOMP_SPINCOUNT wins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "test_support.h"

namespace {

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

struct Waiting {
    std::string spin_count;  // the last GOMP_SPINCOUNT the runtime reported
    int usage_texts;         // how many times the program printed its usage
};

Waiting run_program(const char* exe, const char* policy, const char* spin) {
    const EnvVar p("OMP_WAIT_POLICY", policy), c("GOMP_SPINCOUNT", spin), d("OMP_DISPLAY_ENV", "verbose");
    const testsupport::RunResult r = testsupport::run({exe});
    EXPECT_EQ(r.status, 0) << r.err;
    Waiting w{"", 0};
    for (const std::string& line : testsupport::split_lines(r.err)) {
        const auto at = line.find("GOMP_SPINCOUNT = '");
        if (at != std::string::npos) w.spin_count = line.substr(at + 18, line.find('\'', at + 18) - at - 18);
    }
    for (size_t at = r.out.find("SYNOPSIS"); at != std::string::npos; at = r.out.find("SYNOPSIS", at + 1))
        ++w.usage_texts;
    return w;
}

struct Case {
    const char* policy;  // OMP_WAIT_POLICY, or null for unset
    const char* spin;    // GOMP_SPINCOUNT, or null for unset
    const char* reported;
};

TEST(ThreadWaiting, ShortSpinUnlessTheUserChose) {
    const Case cases[] = {
        {nullptr, nullptr, "10000"},         // nothing set: the program's short spin
        {nullptr, "5", "5"},                 // the user's spin count
        {"active", nullptr, "30000000000"},  // the user's policy: the runtime's own count for it
        {"passive", nullptr, "0"},
    };
    for (const char* exe : {SURGESIM_EXE, SURGESIM_CUDA_HOST_EXE}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(exe) + " policy " + (c.policy ? c.policy : "unset") + ", spin " +
                         (c.spin ? c.spin : "unset"));
            const Waiting w = run_program(exe, c.policy, c.spin);
            EXPECT_EQ(w.spin_count, c.reported);
            EXPECT_EQ(w.usage_texts, 1);
        }
    }
}

}  // namespace
