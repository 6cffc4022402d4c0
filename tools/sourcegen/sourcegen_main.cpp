// sourcegen: initial-height grids of a case from its IWHConf file.
//
// Reads the IWHConf file and the fault parameter file, forms the rupture
// time windows, and for every region in ascending number reads the
// topography, computes the sea-floor deformation of every window (vertical,
// and with the switch on the horizontal-deformation term), adds the linear
// wave source, applies the Kajiura filter when asked and writes the window
// grids with their list files into the destination directory. A failure ends the run with one of
// the tool error codes (exit status 1).
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "ConfReader.h"
#include "DynamicParam.h"
#include "Fault.h"
#include "Linear.h"
#include "Region.h"
#include "error_report.h"
#include "file.h"

namespace {

const std::string program = "sourcegen";

// A failure whose code's line needs a detail line under it.
struct Failure {
    int code;
    std::string detail;
};
const std::string version = "1.1.938";

void banner() {
    const std::string rule(45, '=');
    std::printf("%s\n       %s version %s\n%s\n", rule.c_str(), program.c_str(), version.c_str(), rule.c_str());
}

void usage() {
    // "Initail" is misspelt on purpose: the usage text is kept byte for byte,
    // as other programs and users' scripts read it.
    std::fputs(
        "\n"
        "SYNOPSIS\n"
        "    Usage: sourcegen <Config filename> \n"
        "\n"
        "DESCRIPTION\n"
        "    sourcegen makes a Tsunami Initail Wave Height. \n"
        "\n"
        "EXAMPLES\n"
        "    $./sourcegen ./IWHConf_EXAMPLE.txt\n"
        "\n",
        stdout);
}

// Processor time of one computing step.
class StepClock {
public:
    StepClock() : start_(std::clock()) {}
    void report() const {
        const double seconds = static_cast<double>(std::clock() - start_) / static_cast<double>(CLOCKS_PER_SEC);
        std::printf("<<<<< Calc Time : %g[sec]\n", seconds);
    }

private:
    std::clock_t start_;
};

int run(const std::string& confPath) {
    using sourcegen::Region;
    using sourcegen::RType;

    std::printf("\n>>>>>>>>>>>>>>>>>> Parameter File Input:\n");
    sourcegen::ConfReader conf(confPath);
    if (!conf.readParam()) throw 1;
    std::printf("<<<<<<<<<<<<<<<<<< Completed.(Parameter File Input)\n");

    std::map<int, Region> TPG, IWH, VRT, HRZ;
    for (const auto& [no, p] : conf.regions) {
        TPG.emplace(no, Region(RType::TPG, p));
        IWH.emplace(no, Region(RType::IWH, p));
        VRT.emplace(no, Region(RType::VRT, p));
        HRZ.emplace(no, Region(RType::HRZ, p));
    }

    std::vector<sourcegen::Fault> faults;
    for (const auto& p : conf.faults) {
        faults.emplace_back(p);
        if (!faults.back().ReadFile()) throw 2;
    }

    sourcegen::DynamicParam windows;
    for (const auto& f : faults) f.SetDynamicParam(windows.params);
    for (const auto& w : windows.params)
        std::printf("order       :%d\n valid time :%g\n rise  time :%g\n", w.order, w.validTime, w.riseTime);
    if (windows.params.empty())
        std::printf(
            " No rupture time window: the fault parameter file holds no sub-fault, so no window grid is "
            "written.\n");
    std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");

    const sourcegen::Linear linear(conf.linear);
    tools::MapProjection projection(std::cout);
    const bool horizontal = conf.horizontalFlag == 1;
    const bool filter = conf.hydraulicFilterFlag == 1;
    const std::size_t windowCount = windows.params.size();

    for (auto& [no, T] : TPG) {
        Region& I = IWH.at(no);
        Region& V = VRT.at(no);
        Region& H = HRZ.at(no);
        if (!T.ReadFile()) throw 3;

        for (Region* g : {&I, &V, &H}) g->Set2dStruct(T.nx, T.ny, T.org_x, T.org_y, T.dx);
        I.InitWindows(windowCount);
        V.InitWindows(windowCount);
        if (horizontal) H.InitWindows(windowCount);
        std::printf("\n");

        {
            const StepClock clock;
            const sourcegen::DeformSettings set{.mu = 1.0f,
                                                .lambda = 1.0f,
                                                .hrzDepthLimit = 50.0f,
                                                .tolerance = conf.tolerance,
                                                .horizontalFlag = conf.horizontalFlag};
            const sourcegen::DeformGrid grid{T.coordType, T.nx, T.ny, T.org_x, T.org_y, T.dx};
            for (const auto& f : faults) {
                std::printf(">>>>> Fault Deform : %s\n", f.fileName.c_str());
                if (!f.Deform2D(set, grid, T.data, V.windows, H.windows, windows, projection)) throw 4;
            }
            clock.report();
        }
        std::printf("\n>>>>> Initial Wave Height Calc\n");
        {
            const StepClock clock;
            for (std::size_t w = 0; w < windowCount; ++w) {
                I.windows[w] = V.windows[w];
                if (horizontal)
                    for (std::size_t k = 0; k < I.windows[w].size(); ++k) I.windows[w][k] += H.windows[w][k];
            }
            clock.report();
        }

        if (linear.type >= 0 && linear.height > 0.0) {
            if (windowCount == 0) {
                std::printf(" No rupture time window: the linear wave source is not added.\n");
            } else {
                std::printf(">>>>> Linear Wave Height Calc\n");
                const StepClock clock;
                if (!linear.LinearIWH2D(T.nx, T.ny, T.org_x, T.org_y, T.dx, T.data, I.windows)) throw 4;
                clock.report();
            }
        }

        if (filter) {
            float maxval = 0.0f;
            if (windowCount > 0)
                for (float v : I.windows.front()) maxval = std::max(maxval, v);
            std::printf("maxval = %g\n", static_cast<double>(maxval));
            std::printf(">>>>> Kajiura Filter Calc\n");
            const StepClock clock;
            // A region's parent is processed before it: its VRT and HRZ grids hold its deformation.
            static const std::vector<sourcegen::InstantVal2d> none;
            const bool nested = T.baseRegionNo > 0;
            const Region* P = nested ? &TPG.at(T.baseRegionNo) : nullptr;
            if (!I.KajiuraFilterNesting(T.data, T.baseRegionNo, P ? P->nx : 1, P ? P->ny : 1, P ? P->org_x : 0.0,
                                        P ? P->org_y : 0.0, P ? P->dx : 100.0f,
                                        nested ? VRT.at(T.baseRegionNo).windows : none,
                                        nested ? HRZ.at(T.baseRegionNo).windows : none))
                throw 22;
            clock.report();
        }

        std::error_code ec;  // a failure shows when the first grid cannot be created
        std::filesystem::create_directories(conf.destDir, ec);
        // The codes of these failures name other steps: the detail line tells
        // which grids of which region could not be written.
        for (const Region* g : {&I, &V, &H}) {
            if (g == &H && !horizontal) continue;
            if (!g->WriteBINDynamic(conf.destDir, windows))
                throw Failure{g == &I ? 3 : 15, "  ERROR-DETAIL:Cause > the " + g->tag + " grids of region " + g->name +
                                                    " could not be written"};
        }
    }

    for (auto* map : {&TPG, &IWH, &VRT, &HRZ})
        for (auto& [no, g] : *map) g.FreeVecMem();
    std::printf("Free Fault Vec\n");
    for (auto& f : faults) f.FreeVecMem();
    std::printf("Completed\n\nSuccessful Completion. ( sourcegen Done. )\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    formats::ignore_file_size_signal();
    banner();
    if (argc != 2) {
        usage();
        return 0;
    }
    try {
        return run(argv[1]);
    } catch (int code) {
        std::fflush(stdout);
        return tools::report_generator_error_code(code, "ERROR:Parameter File Parse");
    } catch (const Failure& f) {
        std::fflush(stdout);
        return tools::report_generator_error_code(f.code, "ERROR:Parameter File Parse", f.detail);
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        tools::print_error_block({"ERROR:Out of memory"});
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        tools::print_error_block({std::string("ERROR:") + e.what()});
        return 1;
    }
}
