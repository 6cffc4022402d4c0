// Error codes of casegen: a failing step throws its code as an int; main
// catches it once and reports the code's line between two frame lines.
#pragma once

#include <string>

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

// Throws the code when ok is false.
inline void require(bool ok, int code) {
    if (!ok) throw code;
}

// A failed step whose code's line does not tell what failed (a write under a
// read's label, a directory under the XML's): the final report adds the
// cause as a detail line.
struct Failure {
    int code;
    std::string cause;
};

// Throws the code with "Can not write file > <path>" when ok is false.
inline void requireWritten(bool ok, int code, const std::string& path) {
    if (!ok) throw Failure{code, "  ERROR-DETAIL:Can not write file > " + path};
}

}  // namespace casegen
