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

// What the solver takes of a point's name, which it reads list-directed
// from the 1D station file or a Coastal Extract Points file.
struct NameRule {
    size_t keep;       // characters the solver keeps
    bool cutLonger;    // a longer name counts by its first `keep` characters (else it is refused)
    bool quoteInside;  // a quote may stand inside the name
};

// Only the first 32 characters of a station's name count. A coastal extract
// point's name stands in comma-separated rows of results, where a quote
// would open a quoted field.
inline constexpr NameRule kStationNames{32, true, true};
inline constexpr NameRule kExtractNames{256, false, false};

class Station {
public:
    static constexpr int FILE_MAX_PATH = 1023;
    // The solver keeps this many characters of a station's name, and of a
    // coastal extract point's.
    static constexpr size_t kNameMax = kStationNames.keep;
    static constexpr size_t kExtractNameMax = kExtractNames.keep;

    explicit Station(const XML_STATION& element, const NameRule& rule = kStationNames);

    // Appends the points of the file; a file that does not open is a warning
    // and leaves the list empty. A name longer than the rule keeps is cut
    // when the rule says so; two names of the list that are then the same,
    // one of them cut, are a warning naming both lines. False after a report
    // (a line of fewer than three columns, or a name the solver cannot read
    // back whole).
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
    NameRule nameRule = kStationNames;
    std::vector<PosXY> points;
};

// True when the solver's list-directed reader takes the name back as it
// stands: no blank, comma, slash or control character (each ends the item or
// the record), no quote at its start (it opens a quoted item) nor digits and
// "*" (a repeat count); no quote at all and at most `keep` characters unless
// the rule allows them.
bool IsSolverName(const std::string& name, const NameRule& rule = kStationNames);
// True when the name begins with digits and "*", which the solver's reader
// takes for a repeat count ("2*A": A twice).
bool ReadsAsRepeatCount(const std::string& name);
// The name as the solver keeps it: its first `keep` characters, a UTF-8
// character cut in two left out.
std::string KeptName(const std::string& name, const NameRule& rule = kStationNames);

}  // namespace casegen
