/*
 * Builds each region's construction-line, wave-breaker and land-map grids and writes them with
 * their previews. readConstLineParam fills the member parameters, which constructionLines uses to
 * derive a region's wave-breaker map and heights; landMap then reads the land map for the tide or
 * derives it from that region's topography, construction lines and wave-breaker map, so it must
 * follow constructionLines for the same region. A failed step ends the run with its code.
 */
#include "ShoreSteps.h"

#include <cmath>
#include <iostream>
#include <limits>

#include "Driver.h"
#include "codes.h"

namespace casegen {

namespace {

// Fails with the construction line data's code after a line naming the stage
// and the region's cell size on standard error.
void requireConstLines(bool ok, const char* stage, const Region& tpg) {
    if (ok) return;
    std::cerr << stage << tpg.grid.GridSize << "\n";
    throw static_cast<int>(kReadConstLineData);
}

// Gives the grid the topography's cell counts, origin and cell size, so its cells line up one for
// one with the topography's.
void frameOn(const Region& tpg, Region& grid) {
    grid.Set2dStruct(tpg.grid.nx, tpg.grid.ny, tpg.grid.org_x, tpg.grid.org_y, tpg.grid.GridSize);
}

}  // namespace

int TideCentimetres(double tideWaterLevel) {
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // Truncation goes toward zero: 152.7 gives 152 and -3.9 gives -3.
    const double cm = std::trunc(tideWaterLevel);
    // The negated test also sends NaN here, since every comparison with NaN is false.
    if (!(cm >= lo)) return std::numeric_limits<int>::min();
    return cm > hi ? std::numeric_limits<int>::max() : static_cast<int>(cm);
}

void ShoreSteps::readConstLineParam(const OndraXmlParameter& xml) {
    constLines_ = ConstLineParam(xml.constLineParam);
    // With noFile set, no file is read and the parameters stay as built from the XML element.
    if (!constLines_.noFile) require(constLines_.ReadFile(), kReadConstLineParam);
}

void ShoreSteps::constructionLines(RegionSet& r, const OndraXmlParameter& xml) {
    if (r.cld.files.convertFlag) {
        // No construction line data: every face open, no wave-breaker files.
        frameOn(r.tpg, r.cld);
        r.cld.Make2dStructInt2();
        frameOn(r.tpg, r.wbm);
        r.wbm.Make2dStructInt2();
        return;
    }
    // The data must read and match the topography's frame before the wave-breaker grids take that
    // frame.
    requireConstLines(r.cld.ReadFile(), "Read", r.tpg);
    requireConstLines(isSameRegion(&r.tpg, &r.cld), "Same", r.tpg);
    frameOn(r.tpg, r.wbm);
    r.wbm.Make2dStructInt2();
    frameOn(r.tpg, r.wbh);
    r.wbh.Make2dStruct2();
    requireConstLines(constLines_.MakeWBMap(r.wbm.grid.nx, r.wbm.grid.ny, r.cld.grid.faceInts, r.wbm.grid.faceInts),
                      "Make", r.tpg);
    requireConstLines(constLines_.SinkWB(r.wbh.grid.nx, r.wbh.grid.ny, xml.TideWaterLevel, r.cld.grid.faceValues,
                                         r.cld.grid.faceInts, r.tpg.grid.values, r.wbh.grid.faceValues),
                      "Sink", r.tpg);
    WriteGrid(r.wbm, xml.DestDir, kWriteWaveBreakerMap);
    WriteGrid(r.wbh, xml.DestDir, kWriteWaveBreakerMap);
    for (const char* face : {"N", "E"}) Preview(r.wbh, xml.DestDir, xml.geotiffSetting.WaveHeight.FileName, face);
}

void ShoreSteps::landMap(RegionSet& r, const OndraXmlParameter& xml) {
    const int tide = TideCentimetres(xml.TideWaterLevel);
    if (!r.lsm.files.convertFlag) {
        require(r.lsm.CheckFileNameTide(tide) && r.lsm.ReadFile() && isSameRegion(&r.tpg, &r.lsm), kReadLandMap);
    } else {
        frameOn(r.tpg, r.lsm);
        r.lsm.Make2dStruct();
        require(r.lsm.MakeLandMap(r.tpg.grid.values, r.cld.grid.faceInts, r.wbm.grid.faceInts, tide),
                kWriteWaveBreakerMap);
    }
    // A land map that was read is not written again; its preview is made in either case.
    if (r.lsm.files.convertFlag) WriteGrid(r.lsm, xml.DestDir, kWriteWaveBreakerMap);
    Preview(r.lsm, xml.DestDir, xml.geotiffSetting.WaveHeight.FileName, "");
}

}  // namespace casegen
