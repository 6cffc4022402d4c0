// Reader of the IWHConf file: run settings, the fault and linear-source
// records and one record per region block.
//
// Every item is two lines, a comment line (ignored) and a value line whose
// first token is the value; only the order of the items counts.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sourcegen {

struct PARAM_FAULT {
    int coordType = 0;  // 0 Cartesian, 1 latitude-longitude
    std::string fileName;
};

struct PARAM_LINEAR {
    int type = -1;  // -1 none, 0 rectangular, 1 sine wave
    double height = 0.0;
    double width = 1.0;
};

struct PARAM_REGION {
    int regionNo = 0;
    std::string regionName;
    int baseRegionNo = 0;  // 0 or less: no parent
    int coordType = 0;
    std::string topographyFile;
};

class ConfReader {
public:
    explicit ConfReader(std::string path) : confFile(std::move(path)) {}

    // Reads the whole file; false after an error block on standard error.
    // Besides a missing or truncated file it refuses a value line without a
    // value and a region whose base region is not a region numbered below it.
    // A region block whose number repeats an earlier block's is read, echoed
    // and dropped, with a warning on standard error naming its place.
    bool readParam();

    std::string confFile;
    std::string projectName;
    std::string destDir;
    std::map<int, PARAM_REGION> regions;
    double tolerance = 0.0;
    int horizontalFlag = 0;
    int hydraulicFilterFlag = 0;
    std::vector<PARAM_FAULT> faults;
    PARAM_LINEAR linear;
};

}  // namespace sourcegen
