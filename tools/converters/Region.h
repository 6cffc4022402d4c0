// Grid record of rasterout and gridtext: one 2D Binary grid with a band of
// cells trimmed from every side (the solver's sponge band), its extremes, a
// double-precision copy for the GeoTIFF writer, and the 2D ASCII writer.
//
// A grid that cannot be held in memory is a read failure, reported with the
// reader's block; the grids take 4 (data) and 8 (dataD) bytes per cell and
// nothing more per row or column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CellGrid.h"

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
    CellGrid<float> data;    // [column from the west][row from the south]
    CellGrid<double> dataD;  // copy of data, filled by MakeDouble

    Region();

    // Reads a 2D Binary file and drops n cells from every side. Refuses a
    // header the reader refuses (a count of zero or less, an extent beyond
    // single precision...), a trim count that is negative or more than half
    // the width or height (taken whole, never cut to 32 bits), a file shorter than its header
    // promises (a regular file before anything is allocated; a pipe as its
    // rows arrive, the grid growing only with the values actually read), and
    // a grid larger than the memory to be had. quiet leaves out the opening
    // read line and the closing "Completed." line.
    bool Read2dBINFile(int64_t n, const std::string& path, bool quiet = false);
    // Reads a plain 2D ASCII file.
    bool Read2dASCIIFile(const std::string& path);
    void CalcMinMax();
    // False, after the reader's block, when the copy cannot be had.
    bool MakeDouble();
    // Writes the plain 2D ASCII file, every row ended by a line feed.
    bool Write2dASCIIFile(const std::string& path);
};

}  // namespace converters
