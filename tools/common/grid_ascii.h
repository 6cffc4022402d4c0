// Writer of 2D ASCII files, the suite's text grids.
//
//   line 1   "  %d %d"             nx, ny
//   line 2   "  %.2f %.2f %.2f %.2f" x0, y0, x1, y1: centres of the south-west
//            and north-east cells, x1 = x0 + (nx - 1) * dx with the product in
//            single precision and the sum in double precision
//   [construction-line form only: "3", "0 NonConstruction", "1 Soil", "2 Concrete"]
//   values   rows from the south, x fastest; a line feed follows the 10th,
//            20th, ... cell of a row when more cells of that row follow.
//
// A plain cell is " %.2f"; a construction-line cell is " %.3f %d %.3f %d"
// (north-face height and id, east-face height and id). Readers take the
// values as a stream of tokens and never rely on the line breaks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tools {

class AsciiGridWriter {
public:
    enum class RowEnd {
        LineFeed,  // every row ends with a line feed
        Continue,  // the next row continues the line; no final line feed
    };

    explicit AsciiGridWriter(RowEnd row_end) : row_end_(row_end) {}
    ~AsciiGridWriter();
    AsciiGridWriter(const AsciiGridWriter&) = delete;
    AsciiGridWriter& operator=(const AsciiGridWriter&) = delete;

    // Creates or truncates the file; false when it cannot.
    bool open(const std::string& path);
    // Lines 1 and 2. The cells of each row are counted against nx.
    void write_header(int32_t nx, int32_t ny, double org_x, double org_y, float dx);
    // The construction name table of the construction-line form.
    void write_construction_table();
    void put_value(float v);
    void put_faces(float north_height, int north_id, float east_height, int east_id);
    // Ends a row: a line feed in the LineFeed form, nothing in the Continue form.
    void end_row();
    // Closes the file; false when any write failed.
    bool close();

private:
    void end_cell();
    std::FILE* file_ = nullptr;
    RowEnd row_end_;
    int32_t nx_ = 0;
    int32_t column_ = 0;
};

}  // namespace tools
