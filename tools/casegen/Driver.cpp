/*
 * Drives one run of the case builder, from the XML case description to the solver's two parameter
 * files. run first reads and checks the case and creates the directories. It then reads the
 * station lists, the fault models, the rupture time windows and the construction line parameters,
 * and builds every region in the order of maps.tpg(). After that it chains, converts and checks
 * the time steps, places the points, checks name lengths and writes the files. Errors thrown as an
 * int code or a Failure end the run inside RunCasegen, which turns them into the exit status;
 * std::bad_alloc gives 1.
 */
#include "Driver.h"

#include <sys/stat.h>

#include <iomanip>
#include <iostream>
#include <new>

#include "DynamicParam.h"
#include "FaultSteps.h"
#include "ShoreSteps.h"
#include "StationSteps.h"
#include "WholeFile.h"
#include "codes.h"
#include "error_report.h"

namespace casegen {

namespace {

// Longest name or path CheckParameterPaths lets into a parameter file; its error text states the
// same 256.
constexpr size_t kSolverNameMax = 256;

void completed(const char* what) { std::cout << "<<<<<<<<<<<<<<<<<< Completed." << what << "\n"; }

// Steps 2 to 4: the case description, the directories and the region maps.
void readCase(OndraXmlParameter& xml) {
    std::cout << "\n>>>>>>>>>>>>>>>>>> XML Input:\n";
    // && keeps checkXML from running on fields a failed parse left half filled.
    require(xml.exeParse() && xml.checkXML(), kXmlParse);
    completed("(XML Input)");
    // DestDir is only filled when the XML holds a DestDir element, since exeParse composes it as
    // ProjectName/DestDir; an empty one would otherwise reach MakeDir, which returns false for an
    // empty path.
    if (xml.DestDir.empty()) throw Failure{kXmlParse, "  ERROR-DETAIL:Please set <DestDir>."};
    // Each directory is made with its missing parents, and the first one that cannot be made ends
    // the run with its name.
    for (const std::string& dir : {xml.DestDir, xml.ProjectName + "/OUTPUT"})
        if (!MakeDir(dir.c_str())) throw Failure{kXmlParse, "  ERROR-DETAIL:Can not make directory > " + dir};
}

// Step 10 for one region: topography, roughness, shore grids and window lists.
void buildRegion(RegionSet r, RegionMaps& maps, const OndraXmlParameter& xml, const DynamicParam& windows,
                 const FaultSteps& faults, ShoreSteps& shore, tools::MapProjection& projection) {
    const std::string& dir = xml.DestDir;
    Region& tpg = r.tpg;
    require(tpg.ReadFile(), kReadTopography);
    // A nested region (base number above 0) must come after its base in order and fit inside the
    // base's grid, compared through the base's EPSG code, origin, cell size and extent.
    if (tpg.id.BaseRegionNo > 0) {
        require(tpg.CheckBaseOrder(), kComprisable);
        const Region& base = maps.tpgOrEmpty(tpg.id.BaseRegionNo);
        require(tpg.CheckComprisable(projection, base.id.EPSG, base.grid.org_x, base.grid.org_y, base.grid.GridSize,
                                     base.grid.nx, base.grid.ny),
                kComprisable);
    }
    // Only a grid marked for conversion is written out as a 2D Binary file; otherwise the file
    // given in the XML is used as it stands.
    if (tpg.files.convertFlag) WriteGrid(tpg, dir, kReadTopography);
    Preview(tpg, dir, xml.geotiffSetting.Topography.FileName, "");

    // Without conversion the roughness file is read and must cover the same region as the
    // topography; with conversion a grid of the topography's size, origin and cell size is set up
    // in memory instead.
    if (!r.rcf.files.convertFlag) {
        require(r.rcf.ReadFile() && isSameRegion(&tpg, &r.rcf), kReadRoughness);
    } else {
        r.rcf.Set2dStruct(tpg.grid.nx, tpg.grid.ny, tpg.grid.org_x, tpg.grid.org_y, tpg.grid.GridSize);
        r.rcf.Make2dStruct();
    }
    if (r.rcf.files.convertFlag) WriteGrid(r.rcf, dir, kReadTopography);
    Preview(r.rcf, dir, xml.geotiffSetting.RoughnessCoefficient.FileName, "");

    shore.constructionLines(r, xml);
    shore.landMap(r, xml);

    // One window slot per rupture time window, so these grids' window lists match
    // DynamicParam.params in count.
    for (Region* k : {&r.vrt, &r.hrz, &r.iwh}) k->grid.windows.resize(windows.params.size());
    // Only IWH and VRT write window lists, for the regions whose EPSG matches the first fault
    // model's; a failure ends the run with the wave-breaker map code and the list's .txt path.
    for (Region* k : {&r.iwh, &r.vrt}) {
        const bool listed = k->SetDynamic(dir, windows, faults.sourceEpsg());
        requireWritten(listed, kWriteWaveBreakerMap, k->filePath(dir, ".txt"));
    }

    // The region's grids are freed as soon as it is built, so the grids of several regions are not
    // held at once; the topography is kept, because the time-step stages read it, and it is freed
    // at the end of run.
    for (Region* k : {&r.rcf, &r.cld, &r.wbm, &r.wbh, &r.lsm, &r.vrt, &r.hrz, &r.iwh}) k->FreeVecMem();
}

void run(const char* xmlPath) {
    OndraXmlParameter xml(xmlPath);
    readCase(xml);
    RegionMaps maps(xml);
    tools::MapProjection projection(std::cout);

    StationSteps stations;
    stations.readStationLists(xml);
    stations.readExtractPointLists(xml);
    FaultSteps faults;
    faults.read(xml, projection);
    DynamicParam windows(xml.dynamicParam);
    // The window file is read with the faults' latest end time, which flags the windows, so the
    // faults must be read first; without a file, a single zero window is used.
    require(windows.hasFile ? windows.ReadFile(faults.maxTime()) : windows.SetZero(), kReadDynamic);
    ShoreSteps shore;
    shore.readConstLineParam(xml);

    for (auto& [no, tpg] : maps.tpg()) buildRegion(maps.set(no), maps, xml, windows, faults, shore, projection);

    // The order matters: each step feeds the next, from the chained dt values, to the ratios built
    // from them, to the checks at the steps the solver derives from those ratios, to the report.
    ChainTimeSteps(maps, xml);
    SetStepRatios(maps);
    CheckSolverSteps(maps, xml);
    CheckStability(maps, xml);
    ReportTimeSteps(maps);

    stations.placePoints(maps, xml);
    CheckParameterPaths(maps, xml);
    WriteParameterFiles(maps, xml);

    for (auto& [no, tpg] : maps.tpg()) tpg.FreeVecMem();
    faults.release();
    std::cout << "\nSuccessful Completion. ( casegen Done. )\n";
}

// The time step of every region in the solver's run: the finest step times
// the largest ratio product over the region's own product (its ratio times
// its bases').
std::map<int, double> solverSteps(const RegionMaps& maps, const OndraXmlParameter& xml) {
    // Example: region 1 with ratio 1, region 2 (base 1) with ratio 2 and region 3 (base 2) with
    // ratio 3 give products 1, 2 and 6. The largest is 6, and with TimeIncrement 0.5 the steps are
    // 3.0, 1.5 and 0.5 s.
    std::map<int, double> product;
    double largest = 1.0;
    for (const auto& [no, r] : maps.tpg()) {
        double p = r.step.timeStepRatio;
        // The walk stops at base number 0, at a base not below the region's own number, or at a
        // number that names no region.
        for (int b = r.id.BaseRegionNo; b > 0 && b < no && maps.tpg().count(b); b = maps.tpg().at(b).id.BaseRegionNo)
            p *= maps.tpg().at(b).step.timeStepRatio;
        product[no] = p;
        largest = std::max(largest, p);
    }
    // Each product is replaced in place by its step: largest × TimeIncrement / product.
    for (auto& [no, p] : product) p = largest * xml.TimeIncrement / p;
    return product;
}

// Writes one parameter file: the global items, then the regions' items.
template <class Global, class PerRegion>
void writeFile(const std::string& path, Global global, PerRegion perRegion) {
    // The whole file goes through one callback: the global items come first, and && skips the
    // regions' items when they fail.
    const WholeWrite file = WriteWhole(path, [&](std::FILE* f) { return global(f) && perRegion(f); });
    // A file that does not open ends the run here; one that opened but was not fully written gets
    // the report below, with the writer's cause.
    requireWritten(file.opened, kWriteParamText, path);
    if (!file.written()) {
        tools::print_error_block({"ERROR:XML OBJECT METHOD",
                                  "  ERROR-DETAIL:Abnormal action at Writing Parameter File Method.",
                                  "  ERROR-DETAIL:Can not write file > " + path, tools::cause_detail(file.cause)});
        // The int is caught by RunCasegen and becomes the exit status there.
        throw static_cast<int>(kWriteParamText);
    }
    completed("");
}

}  // namespace

void banner(std::FILE* stream) {
    const std::string rule(45, '=');
    std::fprintf(stream, "%s\n       %s version %s\n%s\n", rule.c_str(), program, version, rule.c_str());
}

void usage(std::FILE* stream) {
    std::fputs(
        "\nSYNOPSIS\n"
        "    Usage: casegen <XML filename> \n"
        "\n"
        "DESCRIPTION\n"
        "    casegen makes a ONDRA project. \n"
        "    casegen makes GeoTIFF Files and shapefiles. \n"
        "\n"
        "EXAMPLES\n"
        "    $./casegen ./Example.xml \n"
        "\n",
        stream);
}

bool IsExistDir(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates every prefix that ends before a '/' and then the whole path; the walk starts at index 1,
// so the leading '/' of an absolute path is never made by itself. Example: "a/b/c" makes "a", then
// "a/b", then "a/b/c".
bool MakeDir(const char* path) {
    const std::string p(path);
    if (p.empty()) return false;
    if (IsExistDir(path)) return true;
    bool walked = true;
    for (size_t k = 1; k < p.size(); ++k) {
        if (p[k] != '/') continue;
        const std::string part = p.substr(0, k);
        // A prefix that is missing and cannot be made stops the walk; the final IsExistDir then
        // returns false.
        if (!IsExistDir(part.c_str()) && ::mkdir(part.c_str(), 0755) != 0) {
            walked = false;
            break;
        }
    }
    // With a trailing '/', the loop has already made the whole directory, e.g. "a/b/" makes "a"
    // and "a/b". The result of this mkdir is not checked, because IsExistDir decides the answer.
    if (walked && p.back() != '/') ::mkdir(path, 0755);
    return IsExistDir(path);
}

void WriteGrid(Region& grid, const std::string& dir, int code) {
    const bool written = grid.WriteBIN(dir);
    requireWritten(written, code, grid.files.outFile);
}

void Preview(Region& grid, const std::string& dir, const std::string& colourTable, const std::string& suffix) {
    if (colourTable.empty()) return;
    require(grid.WriteGeoTIFF(dir, colourTable, suffix), kMakeGeoTiff);
}

void ChainTimeSteps(RegionMaps& maps, const OndraXmlParameter& xml) {
    auto& tpg = maps.tpg();
    // Guarded because rbegin of an empty map cannot be dereferenced.
    if (tpg.empty()) return;
    auto it = tpg.rbegin();
    // The last region of the map is bounded by TimeIncrement with a limit of 0.0. Each earlier
    // region is bounded by the dt just found, with TimeNestingCFLLimit passed only when both
    // regions share an EPSG code.
    require(it->second.CalcDT(xml.TimeIncrement, 0.0), kCalcCfl);
    double step = it->second.step.dt;
    int epsg = it->second.id.EPSG;
    for (++it; it != tpg.rend(); ++it) {
        Region& r = it->second;
        require(r.CalcDT(step, r.id.EPSG == epsg ? xml.TimeNestingCFLLimit : 0.0), kCalcCfl);
        step = r.step.dt;
        epsg = r.id.EPSG;
    }
}

void SetStepRatios(RegionMaps& maps) {
    // Walks in the same descending order as ChainTimeSteps. A region without a base gets ratio 1;
    // any other gets its base's stepFactor.
    for (auto it = maps.tpg().rbegin(); it != maps.tpg().rend(); ++it) {
        Region& r = it->second;
        r.SetStepRatio(r.id.BaseRegionNo == 0 ? 1 : maps.tpgOrEmpty(r.id.BaseRegionNo).step.stepFactor);
    }
}

void CheckSolverSteps(const RegionMaps& maps, const OndraXmlParameter& xml) {
    const std::map<int, double> steps = solverSteps(maps, xml);
    for (const auto& [no, r] : maps.tpg()) require(r.CheckStepCFL(steps.at(no), xml.TimeNestingCFLLimit), kCalcCfl);
}

void CheckStability(const RegionMaps& maps, const OndraXmlParameter& xml) {
    const std::map<int, double> steps = solverSteps(maps, xml);
    const double tide = xml.TideWaterLevel / 100.0;  // cm to m
    for (const auto& [no, r] : maps.tpg()) require(r.CheckStability(steps.at(no), tide), kCalcCfl);
}

void ReportTimeSteps(const RegionMaps& maps) {
    // Fixed notation with two decimals stays set for the rest of the run.
    std::cout << std::fixed << std::setprecision(2);
    for (const auto& [no, r] : maps.tpg()) {
        std::cout << "\n>>>>>>>>>>>>>>>>>>>>>>> Calc Time Step Ratio:" << r.id.RegionName << "\n";
        std::cout << "    min. DX : " << std::setw(7) << r.step.minDX << " [m]\n";
        std::cout << "         DT : " << std::setw(7) << r.step.dt << " [sec]\n";
        std::cout << " CFL number : " << std::setw(7) << r.step.cfl << "\n";
        std::cout << "<<<<<<<<<<<<<<<<<<<<<<< Completed.\n";
    }
}

void CheckParameterPaths(const RegionMaps& maps, const OndraXmlParameter& xml) {
    std::vector<std::string> lines;
    // Collects every over-long name instead of stopping at the first, so one report lists them
    // all.
    auto check = [&](const std::string& label, const std::string& value) {
        if (value.size() > kSolverNameMax) lines.push_back("  ERROR-DETAIL:" + label + " > " + value);
    };
    check("Project Name", xml.ProjectName);
    check("1D Station File Name", xml.stationFileItem());
    const auto& o = xml.outputSetting;
    check("Coastal Height Threshold File", o.CoastalPoint.WaterHeightArrivalTime.ThresholdFileName);
    check("Coastal Relative Height Threshold File", o.CoastalPoint.RelativeWaterHeightArrivalTime.ThresholdFileName);
    check("Land Inundation Threshold File", o.Land.InundationArrivalTime.ThresholdFileName);
    for (const auto& [no, r] : maps.tpg()) {
        check("Coastal Extract Points File Name", r.points.coastExtractFile);
        // Each region number is looked up in the map of every grid kind, and the output file name
        // the solver will read is checked.
        for (RType kind : {TPG, VRT, IWH, LSM, RCF, WBM, WBH})
            check(r.id.RegionName + " File", maps.of(kind).at(no).files.outFile);
    }
    if (lines.empty()) return;
    // The header lines go before the collected details, so the block reads as one error.
    lines.insert(lines.begin(),
                 {"ERROR:XML OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Writing Parameter File Method.",
                  "  ERROR-DETAIL:The solver reads names of at most 256 characters."});
    tools::print_error_block(lines);
    throw static_cast<int>(kWriteParamText);
}

void WriteParameterFiles(const RegionMaps& maps, const OndraXmlParameter& xml) {
    std::cout << "\n>>>>>>>>>>>>>>>>>> IWH Calculate Config TEXT File Output:\n";
    writeFile(
        "IWHConf_" + xml.ProjectName + ".txt", [&](std::FILE* f) { return xml.writeIWHConf(f); },
        [&](std::FILE* f) {
            bool ok = true;
            // ok = call && ok keeps writing the remaining regions after a failure and still
            // reports it.
            for (const auto& [no, r] : maps.tpg()) ok = r.WriteIWHConf(f) && ok;
            return ok;
        });
    std::cout << "\n>>>>>>>>>>>>>>>>>> ONDRA Calculate Parameter TEXT File Output:\n";
    writeFile(
        "CalcParameter_" + xml.ProjectName + ".txt", [&](std::FILE* f) { return xml.writeCalParam(f); },
        [&](std::FILE* f) {
            bool ok = true;
            for (const auto& [no, r] : maps.tpg())
                for (RType kind : {TPG, VRT, IWH, LSM, RCF, WBM, WBH}) ok = maps.of(kind).at(no).WriteCalParam(f) && ok;
            return ok;
        });
}

int RunCasegen(int argc, char** argv) {
    banner(stdout);
    // A wrong argument count prints the usage and returns 0, not an error status.
    if (argc != 2) {
        usage(stdout);
        return 0;
    }
    try {
        run(argv[1]);
    } catch (int code) {
        // stdout is flushed before the error report, so the progress lines already printed come
        // before it.
        std::cout.flush();
        // The exit status is what report_generator_error_code returns for the thrown code.
        return tools::report_generator_error_code(code, "ERROR:XML Parse");
    } catch (const Failure& failure) {
        std::cout.flush();
        return tools::report_generator_error_code(failure.code, "ERROR:XML Parse", failure.cause);
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        tools::print_error_block({"ERROR:Memory Allocation"});
        return 1;
    }
    std::cout.flush();
    return 0;
}

}  // namespace casegen
