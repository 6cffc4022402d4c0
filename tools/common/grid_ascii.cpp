/*
 * Writes a 2D ASCII grid through one stdio stream: open, then write_header, the optional
 * construction table, then put_value or put_faces for each cell with end_row after each row, then
 * close. column_ counts the cells of the current row so that end_cell can break long rows every 10
 * cells.
 */
#include "grid_ascii.h"

namespace tools {

AsciiGridWriter::~AsciiGridWriter() { close(); }

bool AsciiGridWriter::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "w");
    column_ = 0;
    return file_ != nullptr;
}

void AsciiGridWriter::write_header(int32_t nx, int32_t ny, double org_x, double org_y, float dx) {
    nx_ = nx;
    column_ = 0;
    // The product is taken in float and the sum in double; nx = 3, dx = 10, org_x = 5 gives x1 =
    // 25.
    const double x1 = org_x + static_cast<float>(nx - 1) * dx;
    const double y1 = org_y + static_cast<float>(ny - 1) * dx;
    std::fprintf(file_, "  %d %d\n", nx, ny);
    std::fprintf(file_, "  %.2f %.2f %.2f %.2f\n", org_x, org_y, x1, y1);
}

void AsciiGridWriter::write_construction_table() { std::fputs("3\n0 NonConstruction\n1 Soil\n2 Concrete\n", file_); }

void AsciiGridWriter::put_value(float v) {
    std::fprintf(file_, " %.2f", static_cast<double>(v));
    end_cell();
}

void AsciiGridWriter::put_faces(float north_height, int north_id, float east_height, int east_id) {
    std::fprintf(file_, " %.3f %d %.3f %d", static_cast<double>(north_height), north_id,
                 static_cast<double>(east_height), east_id);
    end_cell();
}

void AsciiGridWriter::end_cell() {
    ++column_;
    // There is no break after the last cell of a row: with nx = 20 a break follows cell 10 only.
    if (column_ < nx_ && column_ % 10 == 0) std::fputc('\n', file_);
}

void AsciiGridWriter::end_row() {
    column_ = 0;
    if (row_end_ == RowEnd::LineFeed) std::fputc('\n', file_);
}

bool AsciiGridWriter::close() {
    if (!file_) return true;
    const bool ok = !std::ferror(file_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok && closed;
}

}  // namespace tools
