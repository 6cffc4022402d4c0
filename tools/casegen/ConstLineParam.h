// Construction lines: the Construction Line Parameter File (sink rate and wall
// type of every construction id) and the two grids the solver reads for walls,
// the wave-breaker map and the wave-breaker heights, derived from a region's
// construction line data.
#pragma once

#include <map>
#include <string>

#include "OndraXmlParameter.h"
#include "Region.h"

namespace casegen {

// One construction id of the parameter file.
struct CONSTLINE_PARAM {
    double rate = 0.0;  // share of the height above ground that is lost, 0..1
    int type = 0;       // wall type 0, 1 or 2
    std::string name;   // stored only
};

class ConstLineParam {
public:
    static constexpr int FILE_MAX_PATH = 1023;

    ConstLineParam() = default;
    explicit ConstLineParam(const XML_CONSTLINE& record);

    // Reads "id rate type name" lines (comments start with "#"); the first
    // line of an id counts. False after a report at a line of fewer than four
    // columns or a file that does not open.
    bool ReadFile();

    // Wave-breaker code of every face: 100 for type 0, 1 and 2 for types 1
    // and 2; 0 for no construction, an unknown id or a construction sunk to
    // the ground (rate 1). Always true.
    bool MakeWBMap(int nx, int ny, const FaceInts& ids, FaceInts& wbMap) const;

    // Crest height of every face after sinking: the ground of the face (the
    // higher of the two cells beside it) plus the part of the construction
    // above it that is left. 0 on faces without construction. False after a
    // report when a face's id carries a rate outside 0..1.
    bool SinkWB(int nx, int ny, double unused, const FaceValues& heights, const FaceInts& ids, const CellValues& topo,
                FaceValues& wbHeights) const;

    std::string fileName;
    bool noFile = true;
    std::map<int, CONSTLINE_PARAM> params;
};

}  // namespace casegen
