/*
 * Reads each FaultModel element's file in XML order, keeping the largest maxTime. Only then does
 * it write one shapefile per fault, named by its 1-based position; e.g. the second fault gives
 * DestDir/FaultModel002.shp. release frees the sub-fault lists.
 */
#include "FaultSteps.h"

#include <algorithm>
#include <cstdio>

#include "codes.h"

namespace casegen {

void FaultSteps::read(const OndraXmlParameter& xml, tools::MapProjection& projection) {
    for (const XML_FAULT& element : xml.faultModels) {
        Fault& fault = faults_.emplace_back(element);
        require(fault.ReadFile(), kReadFault);
        maxTime_ = std::max(maxTime_, fault.maxTime);
    }
    // Every fault is read before the first shapefile is written.
    for (size_t k = 0; k < faults_.size(); ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "/FaultModel%03zu.shp", k + 1);
        require(faults_[k].MakeShapefile(xml.DestDir + name, projection), kMakeShapefile);
    }
}

void FaultSteps::release() {
    for (Fault& fault : faults_) fault.FreeVecMem();
}

}  // namespace casegen
