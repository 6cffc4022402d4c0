// Runs a CalcParameter case in-process through the same procedures as the
// solver's main loop, letting a test look at the region state after every
// step.
#pragma once

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "solver.h"

namespace fixture {

struct StepRun {
    std::ostringstream console;
    surge::Solver s{console};

    // Reads the case and sets up the regions (in directory dir).
    explicit StepRun(const std::filesystem::path& dir, const std::string& file = "CalcParameter.txt");
    // Steps from the next step up to `last`, calling after(step) after each.
    void run_to(int last, const std::function<void(int)>& after = {});

    int step = 0;
    std::filesystem::path dir;
};

}  // namespace fixture
