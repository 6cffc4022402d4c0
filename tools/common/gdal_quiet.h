// Keeps GDAL's own error printing quiet while an instance lives, for writers
// that report a failure with one line of their own.
#pragma once

#include <cpl_error.h>

namespace tools {

struct QuietGdal {
    QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
};

}  // namespace tools
