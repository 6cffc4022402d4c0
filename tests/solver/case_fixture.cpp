/*
 * Renders a CaseText into the label-line, value-line text of a case file and writes it, together
 * with the project's OUTPUT directory. Also writes flat grids, and runs either the whole solver or
 * only its read and set-up in-process. run_solver and load_case both switch the process-wide
 * working directory to the case directory, so that relative names resolve against it. They restore
 * the old directory on return and before rethrowing. Because the working directory belongs to the
 * whole process, two such calls must not overlap in different threads.
 */
#include "case_fixture.h"

#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "error.h"
#include "main_program.h"
#include "parameter.h"
#include "stepping.h"

namespace fixture {

// Each item is written as its label line followed by its value line, in the fixed order below;
// regions follow the header, one block each.
std::string CaseText::render() const {
    std::ostringstream o;
    auto item = [&](const char* label, const std::string& value) { o << label << '\n' << value << '\n'; };
    item("# Project Name", project);
    item("# Total Time[sec]", total);
    item("# Min. Time Increment[sec]", dtmin);
    item("# Tide Water Level[cm]", tide);
    item("# Rise Up Type (0:First Step 1:Each Time Step)", upztype);
    item("# Tsunami Loading Coefficient [-]", loading);
    item("# Offshore Sponge Boundary (0:Transparent boundary 1:Sponge Boundary)", sponge);
    item("# Flow Velocity Limit [m/s]", flow);
    item("# Froude Number Limit [-]", froude);
    item("# Calculating Control (1:Not calculate until max|Z| > Zth for the first time)", calctrl);
    item("# Control Threshold of Water Level [m]", ctrlzth);
    item("# 1D Station File Name", station_file);
    item("# 1D Output Setting (1:Monolithic)", monolithic);
    const char* names[] = {"# 1D Water Height Output Setting",  "# 1D Total Depth Output Setting",
                           "# 1D Water Discharge Output Setting", "# 2D Water Height Output Setting",
                           "# 2D Water Discharge Output Setting", "# Coastal Height Output Setting"};
    // Uses the first six entries of settings in order, so settings must hold at least six.
    for (int d = 0; d < 6; ++d) item(names[d], settings[static_cast<size_t>(d)]);
    item("# Coastal Height Arrival Time Output Setting", arrival1);
    item("# Coastal Relative Height Output Setting", crh_setting);
    item("# Coastal Relative Height Arrival Time Output Setting", arrival2);
    item("# Land Inundation Output Setting", li_setting);
    item("# Land Inundation Arrival Time Output Setting", arrival3);
    // An empty na writes the block count, so two blocks give "2". A set na writes its own text
    // even when it disagrees with the blocks.
    item("# Total Region Number", na.empty() ? std::to_string(regions.size()) : na);
    for (const RegionBlock& r : regions) {
        item("# Region No.", std::to_string(r.number));
        item("# Region Name", r.name);
        item("# Base Region No.", std::to_string(r.base));
        item("# Time Step Ratio", std::to_string(r.tsr));
        item("# EPSG", std::to_string(r.epsg));
        item("# Non-Linear Term (1:Calculate Non-linear long wave term.)", std::to_string(r.nl));
        item("# Coastal Extract Points File Name", r.cep);
        item("# Topography File Name", r.tpg);
        item("# Vertical Deformation File List", r.vrt);
        item("# Initial Wave Height File List", r.iwh);
        item("# Land Map File Name", r.lm);
        item("# Roughness Coefficient File Name", r.fm);
        item("# Wave Breaker Map File Name", r.ir);
        item("# Wave Breaker Height File Name", r.wbh);
    }
    return o.str();
}

void write_case(const std::filesystem::path& file, const CaseText& t) {
    testsupport::write_file(file, t.render());
    // For dir/CalcParameter.txt with project "proj", this creates dir/proj/OUTPUT. An existing
    // directory is left as it is.
    std::filesystem::create_directories(file.parent_path() / t.project / "OUTPUT");
}

void flat_grid(const std::filesystem::path& p, int nx, int ny, float cell, float level, double x0, double y0) {
    // The cell count nx * ny is formed in size_t, so it does not overflow int for large grids.
    testsupport::write_grid(p, x0, y0, nx, ny, cell,
                            std::vector<float>(static_cast<size_t>(nx) * static_cast<size_t>(ny), level));
}

Outcome run_solver(const std::filesystem::path& dir, const std::string& arg) {
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::ostringstream out;
    int status = -1;
    try {
        // On any exception the old directory is restored and the exception rethrown, so status is
        // returned only from a completed call.
        status = surge::tsunami_main({arg}, out);
    } catch (...) {
        std::filesystem::current_path(here);
        throw;
    }
    std::filesystem::current_path(here);
    return {status, out.str(), testsupport::split_lines(out.str())};
}

std::unique_ptr<Loaded> load_case(const std::filesystem::path& dir, const std::string& file) {
    // Loaded is returned by pointer, so its stream and the Solver built from it are never moved.
    auto l = std::make_unique<Loaded>();
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    try {
        surge::parameter_read(l->s, file);
        surge::tsunami_init(l->s);
    } catch (const surge::SolverExit& e) {
        l->status = e.status;
    } catch (...) {
        std::filesystem::current_path(here);
        throw;
    }
    std::filesystem::current_path(here);
    return l;
}

}  // namespace fixture
