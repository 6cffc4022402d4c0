// Stations and coastal extract points fitted to a region's cells, and the
// region's point files.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "Region.h"
#include "WholeFile.h"
#include "error_report.h"

namespace casegen {

namespace {

// The smallest 0-based cell k of n whose span [(k - 0.5) size, (k + 0.5) size]
// around org holds v, or -1. Only the cells next to the nearest centre can
// hold v, so three tests decide.
int cellOf(double v, double org, double size, int n) {
    // Rounds to the nearest centre. For org 0, size 10 and v = 15, the guess is 2, and k = 1,
    // whose span [5, 15] holds 15, is returned because shared edges go to the lower cell. For v =
    // -6 the guess is -1, only k = 0 is tried, and -1 results.
    const double guess = std::floor((v - org) / size + 0.5);
    // The bounds keep g within [-1, n] before the int conversion.
    if (!(guess > -2.0 && guess < static_cast<double>(n) + 1.0)) return -1;
    const int g = static_cast<int>(guess);
    // The range is clamped to [0, n - 1], so n = 0 tests nothing.
    for (int k = std::max(g - 1, 0); k <= std::min(g + 1, n - 1); ++k)
        if ((k - 0.5) * size + org <= v && v <= (k + 0.5) * size + org) return k;
    return -1;
}

bool regionError(std::initializer_list<std::string_view> lines) {
    std::vector<std::string> block{std::string(tools::kRegionClassLine)};
    block.insert(block.end(), lines.begin(), lines.end());
    tools::print_error_block(block);
    return false;
}

// Writes one "i, j, name" line per point; prints the path first.
bool writePointFile(const std::string& path, const std::vector<PosIJ>& points, std::string_view methodLine) {
    std::cout << path << "\n";
    const WholeWrite file = WriteWhole(path, [&](std::FILE* f) {
        bool ok = true;
        // Cells are written 1-based. fprintf runs before && ok, so every point is attempted.
        for (const PosIJ& p : points) ok = std::fprintf(f, "%d, %d, %s\n", p.i + 1, p.j + 1, p.name.c_str()) >= 0 && ok;
        return ok;
    });
    if (!file.opened)
        return regionError({methodLine, "  ERROR-DETAIL:Can not open file.", tools::cause_detail(file.cause)});
    if (!file.written())
        return regionError(
            {methodLine, "  ERROR-DETAIL:Can not write file > " + path, tools::cause_detail(file.cause)});
    return true;
}

}  // namespace

// A point outside either axis is dropped silently with false. Each successful call appends a
// point, with no check for repeats.
bool Region::FitPointToRegion(double x, double y, const std::string& name, PointType pointType) {
    const int i = cellOf(x, grid.org_x, grid.GridSize, grid.nx);
    const int j = cellOf(y, grid.org_y, grid.GridSize, grid.ny);
    if (i < 0 || j < 0) return false;
    (pointType == STATION ? points.stations : points.extracts).push_back(PosIJ{i, j, name});
    return true;
}

// The four characters after the last "-M" must parse to exactly GridSize; for example, "-M0090"
// matches a GridSize of 90. A mismatch is silent, but a name without "-M" is reported.
bool Region::FitPointToLayerRegion(double x, double y, const std::string& name, PointType pointType) {
    const size_t at = name.rfind("-M");
    if (at == std::string::npos)
        return regionError(
            {"  ERROR-DETAIL:Abnormal action at FitPointToLayerRegion Method.",
             "  ERROR-DETAIL:Particular attention should be given to \"Coast Extract Point List File\"."});
    const std::string size = name.substr(at + 2, 4);
    if (std::strtod(size.c_str(), nullptr) != grid.GridSize) return false;
    return FitPointToRegion(x, y, name, pointType);
}

bool Region::WriteStaFile(const std::string& dir) {
    char number[16];
    // Region 7 gives "007", so the file is Dump1d_R007.txt.
    std::snprintf(number, sizeof number, "%03d", id.RegionNo);
    points.staFile = dir + "/Dump1d_R" + number + ".txt";
    return writePointFile(points.staFile, points.stations,
                          "  ERROR-DETAIL:Abnormal action at Write Station File Method.");
}

bool Region::WriteExtFile(const std::string& dir) {
    points.coastExtractFile = dir + "/CoastExtractPoint_" + id.RegionName + ".txt";
    return writePointFile(points.coastExtractFile, points.extracts,
                          "  ERROR-DETAIL:Abnormal action at Write Coast Extract File Method.");
}

// Returns fprintf's result, negative on failure.
int Region::WriteOriginXY(std::FILE* out) const {
    return std::fprintf(out, "%lf %lf %d\n", grid.org_x, grid.org_y, id.RegionNo);
}

// Writes the upper-left corner: the west edge, and the north edge (ny - 0.5) * GridSize + org_y.
// For org_y = 0, GridSize 10 and ny = 3, the north edge is 25.
int Region::WriteLeftupXY(std::FILE* out) const {
    return std::fprintf(out, "%lf %lf %d\n", grid.org_x - 0.5 * grid.GridSize,
                        (grid.ny - 0.5) * grid.GridSize + grid.org_y, id.RegionNo);
}

}  // namespace casegen
