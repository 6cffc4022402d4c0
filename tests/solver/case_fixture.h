// A small CalcParameter case written as the case builder writes it, with
// its grids and side files, for tests of the solver.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "solver.h"
#include "test_support.h"

namespace fixture {

struct RegionBlock {
    int number = 1;
    std::string name = "outer";
    int base = 0;
    int tsr = 1;
    int epsg = 2451;
    int nl = 0;
    std::string cep;   // coastal extract points file
    std::string tpg;   // topography file
    std::string vrt, iwh, lm, fm, ir, wbh;
};

struct CaseText {
    std::string project = "proj";
    std::string total = "3600.000000";
    std::string dtmin = "0.20000000000000";
    std::string tide = "0.000000";
    std::string upztype = "1";
    std::string loading = "0.0000";
    std::string sponge = "0";
    std::string flow = "20.0000";
    std::string froude = "2.0000";
    std::string calctrl = "0";
    std::string ctrlzth = "0.010000";
    std::string station_file;
    std::string monolithic = "1";
    std::vector<std::string> settings = {"1 0.000 60.000", "0 0.000 60.000", "0 0.000 60.000",
                                         "1 0.000 600.000", "0 0.000 600.000", "1 0.000 60.000"};
    std::string arrival1 = "0 ";
    std::string crh_setting = "0 0.000 60.000";
    std::string arrival2 = "0 ";
    std::string li_setting = "0 0.000 60.000";
    std::string arrival3 = "0 ";
    std::string na;  // empty: the number of blocks
    std::vector<RegionBlock> regions;

    std::string render() const;
    // Switches every output off (for cases that only step).
    void outputs_off() {
        settings = {"0 0.000 60.000",  "0 0.000 60.000",  "0 0.000 60.000",
                    "0 0.000 600.000", "0 0.000 600.000", "0 0.000 60.000"};
    }
};

// Writes the case text to `file` and, beside it, the project's empty OUTPUT
// directory, as the case builder leaves them.
void write_case(const std::filesystem::path& file, const CaseText& t);

// Writes a flat topography grid of nx x ny cells (ground level `level`, m).
void flat_grid(const std::filesystem::path& p, int nx, int ny, float cell, float level, double x0 = 1000.0,
               double y0 = 2000.0);

// Runs the solver in-process in directory `dir` on `file`; returns the
// status and the console text.
struct Outcome {
    int status;
    std::string out;
    std::vector<std::string> lines;
};
Outcome run_solver(const std::filesystem::path& dir, const std::string& arg);

// Reads the case `file` in directory `dir` and runs the set-up in-process,
// keeping the solver state for inspection. status is 0, or the exit status
// of an error stop.
struct Loaded {
    std::ostringstream out;
    surge::Solver s{out};
    int status = 0;
    std::vector<std::string> lines() const { return testsupport::split_lines(out.str()); }
};
std::unique_ptr<Loaded> load_case(const std::filesystem::path& dir, const std::string& file);

}  // namespace fixture
