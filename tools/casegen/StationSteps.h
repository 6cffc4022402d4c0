// Station lists and coastal extract points of the case: reading the lists
// and placing their points into the regions' grids.
#pragma once

#include "OndraXmlParameter.h"
#include "RegionMaps.h"

namespace casegen {

class StationSteps {
public:
    // Reads every StationPos list and writes its shapefile (code 7).
    void readStationLists(const OndraXmlParameter& xml);
    // Reads every ExtractPoint list and writes its shapefile (code 17).
    void readExtractPointLists(const OndraXmlParameter& xml);
    // Places stations and coastal points into the regions and writes the
    // station and Coastal Extract Points files (code 12).
    void placePoints(RegionMaps& maps, const OndraXmlParameter& xml);
};

}  // namespace casegen
