// Grid record of agencyimport: one mesh of the agency's published grids,
// chosen from the Mesh Setting file by the input file's name, read from an
// Ardo DATA file (northern row first) and written as a 2D ASCII file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CellGrid.h"

namespace agencyimport {

// A construction ("ir") value decoded: kind 0 none, 1 east face, 2 north
// face, 3 both faces; height in metres. kind -1 marks a value whose kind is
// none of these.
struct WallCode {
    int kind = 0;
    float height = 0.0f;
};

// Decodes kind * 100000 + signed height in centimetres, the value rounded to
// the nearest whole number first.
WallCode decode_wall(float v);

class Region {
public:
    std::string type;  // "depth", "ir", "fm" or "deform"
    int32_t nx = 0;
    int32_t ny = 0;
    float dx = 0.0f;
    double org_x = 0.0;  // centre of the south-west cell
    double org_y = 0.0;
    converters::CellGrid<float> data;  // [column from the west][row from the south]

    explicit Region(std::string region_type);

    // Selects the first mesh whose name occurs in input_path and takes its
    // cell size, corner and size.
    bool ReadMeshSettingFile(const std::string& mesh_path, const std::string& input_path);
    // Reads the values; a file holding another count than nx * ny is refused.
    // Memory follows the values the file holds (never more than nx * ny of
    // them are kept), and a grid that cannot be held is refused the same way.
    bool Read2dASCIIFile(const std::string& path);
    // Writes the plain form, or the construction-line form for "ir"; rows are
    // not ended by line feeds. An "ir" value of an unknown kind fails before
    // the file is created.
    bool Write2dASCIIFile(const std::string& path);
};

}  // namespace agencyimport
