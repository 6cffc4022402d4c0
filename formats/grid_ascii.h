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
//
// Reading: comment lines ("#" first) are skipped wherever they stand. The
// first data line holds the column and row counts, the second the corner
// coordinates; in the construction-line form the third holds the count of
// name lines that follow it. Every token of every later line is one value,
// rows from the south, x fastest, rows running on across lines. Tokens are
// split at blanks and tabs (text_input.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "file.h"
#include "grid_binary.h"
#include "text_input.h"

namespace formats {

// How a program reads 2D ASCII files; the programs differ only in these.
struct AsciiGridOptions {
    // Lines are read in pieces of at most line_buffer - 1 characters, a
    // longer line going on as a further data line (LineReader).
    std::size_t line_buffer = kWholeLine;
    // A "-" always starts a new number ("12.5-3.0" holds two values).
    bool split_at_minus = false;
    // The construction-line form: a name-table count line after line 2.
    bool construction_table = false;
    // Refuse a value token that reads (like strtod) as NaN or infinity.
    GridValues values = GridValues::Any;
    // Take a pipe besides a regular file.
    Pipes pipes = Pipes::Refused;
};

struct AsciiGridText {
    std::vector<std::string> line1;  // tokens of the first data line
    std::vector<std::string> line2;  // tokens of the second data line
    std::vector<std::string> line3;  // construction-line form: the name-table count line
    long data_lines = 0;             // data lines read up to the end or the refused value
    std::string cause;               // why the file could not be opened or read (OpenFailed, ReadFailed)
};

enum class AsciiGridStatus {
    Ok,
    OpenFailed,  // the file cannot be opened, or is not a regular file
    ReadFailed,  // a read error or an over-long line before the end of the file
    NonFinite,   // a value token that is not a finite number (GridValues::FiniteOnly)
};

// Reads the file: the header lines into `text`, every value token, in file
// order, to `value` with its 0-based place on its line. Stops at the first
// refused value.
AsciiGridStatus read_ascii_grid(const std::string& path, const AsciiGridOptions& options, AsciiGridText& text,
                                const std::function<void(const char* token, std::size_t column)>& value);

class AsciiGridWriter {
public:
    enum class RowEnd {
        LineFeed,  // every row ends with a line feed
        Continue,  // the next row continues the line; no final line feed
    };

    explicit AsciiGridWriter(RowEnd row_end) : row_end_(row_end) {}

    // Starts the file; it replaces whatever `path` holds only when close()
    // succeeds (ReplacingFile). False, with the cause, when it cannot start.
    bool open(const std::string& path);
    // Lines 1 and 2. The cells of each row are counted against nx.
    void write_header(int32_t nx, int32_t ny, double org_x, double org_y, float dx);
    // The construction name table of the construction-line form.
    void write_construction_table();
    void put_value(float v);
    void put_faces(float north_height, int north_id, float east_height, int east_id);
    // Ends a row: a line feed in the LineFeed form, nothing in the Continue form.
    void end_row();
    // Completes the file and puts it in place; false, with the cause, when
    // any write failed (the target then keeps what it held).
    bool close();
    // Why open() or close() failed.
    const std::string& cause() const { return file_.cause(); }

private:
    void end_cell();
    ReplacingFile file_;
    RowEnd row_end_;
    int32_t nx_ = 0;
    int32_t column_ = 0;
};

}  // namespace formats
