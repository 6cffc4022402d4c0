/*
 * Runs a case in-process through the solver's read, set-up and step procedures, with the case
 * directory as the working directory during each phase. Each step runs mass, then momentum, then
 * change, then the optional callback, and step counts the steps done.
 */
#include "step_run.h"

#include "parameter.h"
#include "stepping.h"

namespace fixture {

namespace {

// Runs fn with dir as the working directory, as the solver is run.
template <class Fn>
void in_dir(const std::filesystem::path& dir, Fn&& fn) {
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    try {
        fn();
    } catch (...) {
        // The caller's directory is restored before rethrowing, so a failing case leaves later
        // tests unaffected.
        std::filesystem::current_path(here);
        throw;
    }
    std::filesystem::current_path(here);
}

}  // namespace

StepRun::StepRun(const std::filesystem::path& d, const std::string& file) : dir(d) {
    in_dir(dir, [&] {
        surge::parameter_read(s, file);
        surge::tsunami_init(s);
    });
}

void StepRun::run_to(int last, const std::function<void(int)>& after) {
    in_dir(dir, [&] {
        while (step < last) {
            ++step;
            surge::tsunami_mass(s, step);
            surge::tsunami_momentum(s, step);
            surge::tsunami_change(s, step);
            if (after) after(step);
        }
    });
}

}  // namespace fixture
