// Grid record of rasterout and gridtext: one 2D Binary grid with a band of
// cells trimmed from every side (the solver's sponge band), its extremes, a
// double-precision copy for the GeoTIFF writer, and the 2D ASCII writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace converters {

class Region {
public:
    float dx = 0.0f;     // cell size, both axes
    int32_t nx = 0;      // columns after the trim
    int32_t ny = 0;      // rows after the trim
    double org_x = 0.0;  // centre of the south-west cell after the trim
    double org_y = 0.0;
    float vmin;  // running extremes over every CalcMinMax call
    float vmax;
    std::vector<std::vector<float>> data;    // [column from the west][row from the south]
    std::vector<std::vector<double>> dataD;  // copy of data, filled by MakeDouble

    Region();

    // Reads a 2D Binary file and drops n cells from every side. Refuses a
    // header with a count of zero or less, a trim count that is negative or
    // more than half the width or height, and a file shorter than its header
    // promises. quiet leaves out the opening read line and the closing
    // "Completed." line.
    bool Read2dBINFile(int32_t n, const std::string& path, bool quiet = false);
    // Reads a plain 2D ASCII file.
    bool Read2dASCIIFile(const std::string& path);
    void CalcMinMax();
    void MakeDouble();
    // Writes the plain 2D ASCII file, every row ended by a line feed.
    bool Write2dASCIIFile(const std::string& path);
};

}  // namespace converters
