// Cases without station lists or coastal points: nothing to read or place.
#include "StationSteps.h"

namespace casegen {

void StationSteps::readStationLists(const OndraXmlParameter&) {}

void StationSteps::readExtractPointLists(const OndraXmlParameter&) {}

void StationSteps::placePoints(RegionMaps&, const OndraXmlParameter&) {}

}  // namespace casegen
