/*
 * Builds one Region of every kind for each region element of the parsed XML, keyed by region
 * number; set gathers the nine Regions of one number, and tpgOrEmpty looks up topography without
 * inserting.
 */
#include "RegionMaps.h"

namespace casegen {

RegionMaps::RegionMaps(const OndraXmlParameter& xml) {
    for (const auto& [no, element] : xml.regionMap)
        for (RType kind : kAllKinds) of(kind).emplace(no, Region(kind, element));
}

RegionSet RegionMaps::set(int no) {
    return {of(TPG).at(no), of(RCF).at(no), of(CLD).at(no), of(WBM).at(no), of(WBH).at(no),
            of(LSM).at(no), of(VRT).at(no), of(HRZ).at(no), of(IWH).at(no)};
}

const Region& RegionMaps::tpgOrEmpty(int regionNo) const {
    const auto it = tpg().find(regionNo);
    return it == tpg().end() ? empty_ : it->second;
}

}  // namespace casegen
