// A solver state built by hand for tests of the result writers: regions of
// a few cells with every field the writers read, and a project directory
// with its OUTPUT folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "error.h"
#include "solver.h"
#include "test_support.h"

namespace recfix {

struct Outputs {
    testsupport::TempDir dir;
    std::ostringstream console;
    surge::Solver s{console};

    Outputs();
    // Appends a region of inum x jnum cells: still-water depth 10 m, sea
    // everywhere, levels and fluxes 0, every window the whole grid.
    surge::RegionState& add_region(int inum, int jnum, float dx = 10.0f, float dt = 1.0f, int rt = 1, int nl = 0);
    // Sizes and presets the arrival and maximum records as set-up leaves them
    // (-9999 on the coastal records; -999 on sea cells, 0 and -99 on land).
    void presets();

    std::filesystem::path output(const std::string& name) const { return dir.path() / "OUTPUT" / name; }
    bool has(const std::string& name) const { return std::filesystem::exists(output(name)); }
    // The names in OUTPUT, sorted.
    std::vector<std::string> files() const;
};

// A result grid read by byte offsets: header fields and the values.
struct ResultGrid {
    double x0 = 0, y0 = 0;
    int32_t nx = 0, ny = 0;
    float cell = 0;
    std::vector<float> v;  // 0-based: v[k-1] is cell k
    std::size_t bytes = 0;
};
ResultGrid read_result(const std::filesystem::path& p);

// Runs f, which must end the run; returns its exit status and what it wrote
// to standard error.
struct Stop {
    int status = -1;
    std::string err;
};
template <class F>
Stop expect_stop(F&& f);

}  // namespace recfix

#include <iostream>

template <class F>
recfix::Stop recfix::expect_stop(F&& f) {
    std::ostringstream err;
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    Stop st;
    try {
        f();
    } catch (const surge::SolverExit& e) {
        st.status = e.status;
    }
    std::cerr.rdbuf(old);
    st.err = err.str();
    return st;
}
