// Construction lines, wave breakers and land maps of the regions.
#pragma once

#include "ConstLineParam.h"
#include "OndraXmlParameter.h"
#include "RegionMaps.h"

namespace casegen {

// The case's tide level in whole centimetres, truncated toward zero (held
// within the range of int).
int TideCentimetres(double tideWaterLevel);

class ShoreSteps {
public:
    // Reads the Construction Line Parameter File when one is named (code 19).
    void readConstLineParam(const OndraXmlParameter& xml);
    // Wave-breaker map and heights of one region from its construction line
    // data, written with their preview (codes 23, 15, 8).
    void constructionLines(RegionSet& region, const OndraXmlParameter& xml);
    // Land map of one region, read or derived, written with its preview
    // (codes 21, 15, 8).
    void landMap(RegionSet& region, const OndraXmlParameter& xml);

    const ConstLineParam& constLines() const { return constLines_; }

private:
    ConstLineParam constLines_;
};

}  // namespace casegen
