// Station List Files of casegen: the stations of a StationPos element or the
// coastal extract points of an ExtractPoint element, their point shapefile,
// and the solver's 1D station file "Dump1d_BEST.txt".
#pragma once

#include <string>
#include <vector>

#include "OndraXmlParameter.h"

namespace casegen {

// One listed point, with the cell chosen for the 1D station file.
struct PosXY {
    double x = 0.0;
    double y = 0.0;
    std::string name;
    int regionNo = -1;  // -1 until placed
    int i = -1;         // 0-based column in region regionNo
    int j = -1;         // 0-based row from the south
};

class Station {
public:
    static constexpr int FILE_MAX_PATH = 1023;
    // The solver keeps this many characters of a station's name, and of a
    // coastal extract point's.
    static constexpr size_t kNameMax = 32;
    static constexpr size_t kExtractNameMax = 256;

    explicit Station(const XML_STATION& element, size_t maxName = kNameMax);

    // Appends the points of the file; a file that does not open is a warning
    // and leaves the list empty. False after a report (a line of fewer than
    // three columns, or a name the solver cannot read back whole).
    bool ReadFile();
    // One point feature per listed point, in the list's own coordinates.
    // False after a report when any part fails (the writer prints its own
    // line too); a set of an earlier run at the path then stays as it was.
    bool MakeShapefile(const std::string& path);
    // Writes the solver's 1D station file: "i, j, name, regionNo" (1-based
    // cell) for every point of every list, in order. The file is replaced
    // only when written whole; false after a report.
    static bool WriteBestPoints(const std::string& path, const std::vector<Station>& lists);
    bool TempMethod() { return true; }

    int EPSG = 0;
    std::string fileName;
    size_t nameMax = kNameMax;
    std::vector<PosXY> points;
};

// True when the solver's list-directed reader takes the name back whole: at
// most maxLength characters, no blank, comma, slash, quote or control character.
bool IsSolverName(const std::string& name, size_t maxLength = Station::kNameMax);

}  // namespace casegen
