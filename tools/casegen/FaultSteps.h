// The fault models of the case: their files, shapefiles and the EPSG code of
// the deformation source.
#pragma once

#include <vector>

#include "Fault.h"
#include "OndraXmlParameter.h"

namespace casegen {

class FaultSteps {
public:
    // Reads every fault parameter file, then writes each fault's shapefile
    // "FaultModel%03d.shp" (codes 2 and 5).
    void read(const OndraXmlParameter& xml, tools::MapProjection& projection);
    // Latest end of the faults' slip, s.
    double maxTime() const { return maxTime_; }
    // EPSG code of the first fault model: the regions of this code get
    // time-window lists.
    int sourceEpsg() const { return faults_.empty() ? 0 : faults_.front().EPSG; }
    const std::vector<Fault>& faults() const { return faults_; }
    // Releases the faults' sub-fault lists.
    void release();

private:
    std::vector<Fault> faults_;
    double maxTime_ = 0.0;
};

}  // namespace casegen
