// Rupture time windows: read from the dynamic deformation parameter file, or
// the one window at time 0 of length 0 of a case without such a file.
#pragma once

#include <string>
#include <vector>

#include "OndraXmlParameter.h"

namespace casegen {

struct DYNAMIC_PARAM {
    int order = 0;
    double validTime = 0.0;  // start of the window, s
    double riseTime = 0.0;   // length of the window, s
    bool flag = false;       // echoed: validTime <= 0 or before the faults' latest end
};

// One float field of a rupture time window.
struct InstantVal2d {
    std::vector<float> values;
};

class DynamicParam {
public:
    static constexpr int FILE_MAX_PATH = 1023;

    explicit DynamicParam(const XML_DYNAMIC& record);

    // Appends the windows of the file, one per line of at least three
    // columns (order, valid time, rise time). False after a report.
    bool ReadFile(double maxTime);
    // Appends the single window (0, 0, 0).
    bool SetZero();

    std::string fileName;
    std::vector<DYNAMIC_PARAM> params;
    double maxEndTime = 0.0;
    bool hasFile = false;
};

}  // namespace casegen
