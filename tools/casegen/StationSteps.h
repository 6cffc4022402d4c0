// Station lists and coastal extract points of the case: reading the lists
// and placing their points into the regions' grids.
#pragma once

#include <vector>

#include "OndraXmlParameter.h"
#include "RegionMaps.h"
#include "Station.h"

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

    const std::vector<Station>& stationLists() const { return stations_; }
    const std::vector<Station>& extractPointLists() const { return extracts_; }

private:
    void placeStations(RegionMaps& maps, const OndraXmlParameter& xml);
    void placeExtractPoints(RegionMaps& maps, const OndraXmlParameter& xml);

    std::vector<Station> stations_;
    std::vector<Station> extracts_;
};

}  // namespace casegen
