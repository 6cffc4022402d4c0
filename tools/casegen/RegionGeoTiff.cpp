// Previews of region grids are not drawn yet.
#include "Region.h"

namespace casegen {

bool Region::WriteGeoTIFF(const std::string&, const std::string&, std::string) { return true; }

}  // namespace casegen
