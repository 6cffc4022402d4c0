// Fault models of casegen: the fault parameter file of one FaultModel element
// (one sub-fault per line) and the surface outline of every sub-fault as a
// polygon shapefile.
#pragma once

#include <string>
#include <vector>

#include "OndraXmlParameter.h"

namespace casegen {

// One sub-fault. The file gives y before x.
struct FAULT_PARAM {
    double org_x = 0.0;   // x of the reference point (start of the top edge)
    double org_y = 0.0;   // y of the reference point
    double depth2 = 0.0;  // m
    double depth = 0.0;   // m, top edge
    double strike = 0.0;  // degrees clockwise from north
    double dip = 0.0;     // degrees, down to the right of the strike
    double rake = 0.0;    // degrees
    double length = 0.0;  // m along strike
    double width = 0.0;   // m down dip
    double slip = 0.0;    // m
    std::string name;
    double lagtime = 0.0;   // s
    double duration = 0.0;  // s
};

class Fault {
public:
    static constexpr int FILE_MAX_PATH = 1023;

    Fault() = default;
    explicit Fault(const XML_FAULT& element);

    // Appends the sub-faults of the file. False after a report.
    bool ReadFile();
    // One polygon per sub-fault in the fault's reference system; a failing
    // writer prints its own line and the remaining sub-faults are still
    // offered. Always true.
    bool MakeShapefile(const std::string& path);
    void FreeVecMem();
    // Replaces every occurrence of `from` in `text` by `to`; inserted text is
    // not searched again.
    static void strReplace(std::string& text, const std::string& from, const std::string& to);
    bool TempMethod() { return true; }

    int EPSG = 0;
    int isLatLon = 0;
    std::string fileName;
    std::vector<FAULT_PARAM> params;
    double maxTime = 0.0;
};

}  // namespace casegen
