// The regions of the case: one map from region number to Region per grid kind.
#pragma once

#include <array>
#include <map>

#include "Region.h"

namespace casegen {

// The nine Regions of one region number.
struct RegionSet {
    Region& tpg;
    Region& rcf;
    Region& cld;
    Region& wbm;
    Region& wbh;
    Region& lsm;
    Region& vrt;
    Region& hrz;
    Region& iwh;
};

class RegionMaps {
public:
    using Map = std::map<int, Region>;

    // One Region of every kind for every region element, by RegionNo.
    explicit RegionMaps(const OndraXmlParameter& xml);

    Map& of(RType kind) { return maps_[static_cast<size_t>(kind) - 1]; }
    const Map& of(RType kind) const { return maps_[static_cast<size_t>(kind) - 1]; }
    Map& tpg() { return of(TPG); }
    const Map& tpg() const { return of(TPG); }
    RegionSet set(int regionNo);

    // The topography Region of a number, or a fresh Region when no region
    // has that number (nothing is inserted).
    const Region& tpgOrEmpty(int regionNo) const;

private:
    std::array<Map, kAllKinds.size()> maps_;
    Region empty_;
};

}  // namespace casegen
