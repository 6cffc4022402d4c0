// Fault models of casegen: the fault parameter file of one FaultModel element
// (one sub-fault per line) and the surface outline of every sub-fault as a
// polygon shapefile.
#pragma once

#include <string>
#include <vector>

#include "OndraXmlParameter.h"
#include "fault_line.h"
#include "mapproject.h"

namespace casegen {

// One sub-fault. The file gives y before x.
// One sub-fault: the columns of its line and, in this program, its name.
struct FAULT_PARAM : tools::FaultLine {
    std::string name;
};

class Fault {
public:
    static constexpr int FILE_MAX_PATH = 1023;

    Fault() = default;
    explicit Fault(const XML_FAULT& element);

    // Appends the sub-faults of the file. False after a report.
    bool ReadFile();
    // One polygon per sub-fault in the fault's reference system. False after
    // a report when any part fails (the writer prints its own line too); a
    // set of an earlier run at the path then stays as it was.
    bool MakeShapefile(const std::string& path, tools::MapProjection& projection);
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
