// Regions without construction lines, wave breakers or derived land maps.
#include "ShoreSteps.h"

namespace casegen {

void ShoreSteps::readConstLineParam(const OndraXmlParameter&) {}

void ShoreSteps::constructionLines(RegionSet&, const OndraXmlParameter&) {}

void ShoreSteps::landMap(RegionSet&, const OndraXmlParameter&) {}

}  // namespace casegen
