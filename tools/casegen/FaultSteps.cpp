// Fault files are not read here yet: the source is the first fault model as
// the case description names it.
#include "FaultSteps.h"

namespace casegen {

void FaultSteps::read(const OndraXmlParameter& xml) {
    if (!xml.faultModels.empty()) sourceEpsg_ = xml.faultModels.front().EPSG;
}

void FaultSteps::release() {}

}  // namespace casegen
