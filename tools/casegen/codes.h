// Error codes of casegen: a failing step throws its code as an int; main
// catches it once and reports the code's line between two frame lines.
#pragma once

#include <array>

#include "error_report.h"

namespace casegen {

enum Code : int {
    kXmlParse = 1,
    kReadFault = 2,
    kReadTopography = 3,
    kMakeShapefile = 5,
    kWriteParamText = 6,
    kReadStationList = 7,
    kMakeGeoTiff = 8,
    kCalcCfl = 10,
    kComprisable = 11,
    kWriteStation = 12,
    kReadRoughness = 14,
    kWriteWaveBreakerMap = 15,
    kReadExtractPoint = 17,
    kReadDynamic = 18,
    kReadConstLineParam = 19,
    kReadLandMap = 21,
    kReadConstLineData = 23,
};

inline constexpr std::array<tools::CodeMessage, 22> kCodeTable{{
    {1, "ERROR:XML Parse"},
    {2, "ERROR:Read Fault Parameter"},
    {3, "ERROR:Read Topography"},
    {4, "ERROR:Deform Topography"},
    {5, "ERROR:Make Shapefile"},
    {6, "ERROR:Write Calculate Prameter TEXT File"},
    {7, "ERROR:Read Station List File"},
    {8, "ERROR:Make GeoTIFF"},
    {9, "ERROR:Write OriginXY TEXT File"},
    {10, "ERROR:Calculate CFL"},
    {11, "ERROR:Comprisable:NG"},
    {12, "ERROR:Write Station File"},
    {13, "ERROR:Read Ini Wave Height"},
    {14, "ERROR:Read Roughness Coefficient"},
    {15, "ERROR:Write Wave-Breaker Map File"},
    {16, "ERROR:Write Wave-Breaker Height File"},
    {17, "ERROR:Read Extract Point File"},
    {18, "ERROR:Read Dyanmic Deformation Parameter File"},
    {19, "ERROR:Read Construction Line Parameter File"},
    {21, "ERROR:Read Land Map File"},
    {22, "ERROR:Calc Hydraulic Filter"},
    {23, "ERROR:Read Construction Line Data File"},
}};

// Throws the code when ok is false.
inline void require(bool ok, int code) {
    if (!ok) throw code;
}

}  // namespace casegen
