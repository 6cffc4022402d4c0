#include "grid_ascii.h"

#include <cmath>

namespace formats {

AsciiGridStatus read_ascii_grid(const std::string& path, const AsciiGridOptions& options, AsciiGridText& text,
                                const std::function<void(const char* token, std::size_t column)>& value) {
    text = AsciiGridText{};
    LineReader in(options.line_buffer, options.pipes);
    if (!in.open(path)) {
        text.cause = in.cause();
        return AsciiGridStatus::OpenFailed;
    }
    std::string line;
    std::vector<const char*> tokens;
    long names_left = 0;
    while (in.next_data(line)) {
        // Only data lines are counted, so no == 1 is the first data line even after leading
        // comment lines; a line cut into pieces by line_buffer counts once per piece.
        const long no = ++text.data_lines;
        if (options.split_at_minus) blank_before_minus(line);
        split_tokens(line, tokens);
        if (no <= 2 || (options.construction_table && no == 3)) {
            auto& keep = no == 1 ? text.line1 : no == 2 ? text.line2 : text.line3;
            keep.assign(tokens.begin(), tokens.end());
            // A count that does not read as a number gives 0, and a negative one also skips no
            // name lines.
            if (no == 3 && !tokens.empty()) names_left = to_long(tokens[0]);
            continue;
        }
        if (names_left > 0) {
            --names_left;  // a construction name line
            continue;
        }
        for (std::size_t c = 0; c < tokens.size(); ++c) {
            // The last token of a line still holds the line end, which is stripped here only for
            // the message.
            if (options.values == GridValues::FiniteOnly && !std::isfinite(to_double(tokens[c]))) {
                std::string_view token = tokens[c];
                while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.remove_suffix(1);
                text.cause =
                    "line " + std::to_string(in.line_number()) + ": not a finite number > " + std::string(token);
                return AsciiGridStatus::NonFinite;
            }
            value(tokens[c], c);
        }
    }
    if (in.failed()) {
        text.cause = in.cause();
        return AsciiGridStatus::ReadFailed;
    }
    return AsciiGridStatus::Ok;
}

bool AsciiGridWriter::open(const std::string& path) {
    column_ = 0;
    return file_.open(path);
}

void AsciiGridWriter::write_header(int32_t nx, int32_t ny, double org_x, double org_y, float dx) {
    nx_ = nx;
    column_ = 0;
    // The product is in single precision and the sum in double: nx = 3, dx = 0.5, org_x = 100
    // gives 2.0f * 0.5f = 1.0, so x1 = 101.
    const double x1 = org_x + static_cast<float>(nx - 1) * dx;
    const double y1 = org_y + static_cast<float>(ny - 1) * dx;
    std::fprintf(file_.get(), "  %d %d\n", nx, ny);
    std::fprintf(file_.get(), "  %.2f %.2f %.2f %.2f\n", org_x, org_y, x1, y1);
}

void AsciiGridWriter::write_construction_table() {
    std::fputs("3\n0 NonConstruction\n1 Soil\n2 Concrete\n", file_.get());
}

void AsciiGridWriter::put_value(float v) {
    std::fprintf(file_.get(), " %.2f", static_cast<double>(v));
    end_cell();
}

void AsciiGridWriter::put_faces(float north_height, int north_id, float east_height, int east_id) {
    std::fprintf(file_.get(), " %.3f %d %.3f %d", static_cast<double>(north_height), north_id,
                 static_cast<double>(east_height), east_id);
    end_cell();
}

void AsciiGridWriter::end_cell() {
    ++column_;
    // With nx = 25, line feeds follow cells 10 and 20 but not 25, whose line end comes from
    // end_row; the count restarts at each row.
    if (column_ < nx_ && column_ % 10 == 0) std::fputc('\n', file_.get());
}

void AsciiGridWriter::end_row() {
    column_ = 0;
    // In the Continue form the next row's cells follow on the same line.
    if (row_end_ == RowEnd::LineFeed) std::fputc('\n', file_.get());
}

bool AsciiGridWriter::close() { return file_.commit(); }

}  // namespace formats
