// The solver object: console, run settings, parsed case and region state of
// one run, passed by reference to every procedure.
#pragma once

#include <ostream>

#include "state/common.h"
#include "state/parameter.h"
#include "state/tsunami.h"

namespace surge {

struct Solver {
    explicit Solver(std::ostream& console) : out(console) {}
    std::ostream& out;  // standard output of the run
    Common common;      // run settings
    Parameter param;    // the parsed case
    Tsunami ts;         // region state
};

}  // namespace surge
