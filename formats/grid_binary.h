// 2D Binary grid files.
//
// Little-endian, no record markers: a 28-byte header (float64 x origin,
// float64 y origin, int32 nx, int32 ny, float32 cell size; the origin is the
// centre of the south-west cell), then the cell values row by row from the
// southern row, x fastest: float32 (int32 for the wave-breaker map), two
// values per cell (north face, east face) for two-face grids.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "file.h"

namespace formats {

static_assert(std::endian::native == std::endian::little,
              "2D Binary files are read and written in the machine's byte order");

inline constexpr std::size_t kGridHeaderBytes = 28;

struct GridHeader {
    double x0 = 0.0;
    double y0 = 0.0;
    int32_t nx = 0;
    int32_t ny = 0;
    float cell = 0.0f;
};

// Reads the 28-byte header at the current position of f; false on a short
// read or a read error. The values are not checked.
bool read_grid_header(std::FILE* f, GridHeader& header);

// Why the grid's extent does not fit single precision, or empty when it
// does: "extent along x, from -1.5e+38 to 6e+40, does not fit single
// precision". The programs form positions from the single-precision cell
// size, some wholly in single precision (a GeoTIFF's corner, count x cell
// size), so on each axis the outer edges, origin - cell / 2 and that plus
// count x cell, and the span count x cell must all lie within the largest
// single-precision number. Beyond it a corner is written as inf.
std::string extent_beyond_float(const GridHeader& header);

// Which real values a reader accepts. Input grids (topography, land map,
// deformation...) must hold finite numbers: one NaN spreads through every
// result. Result grids may hold whatever the solver wrote.
enum class GridValues { Any, FiniteOnly };

// Reads a 2D Binary file row by row or in one piece.
//
// open() takes a regular file only (a pipe too when `pipes` accepts it) and
// refuses a file whose header cannot be used: a column or row count that is
// zero or negative, an origin or cell size that is not a finite number, a
// cell size that is zero or negative, an extent beyond single precision
// (extent_beyond_float), or a file too short to hold the header
// and the values it announces (told from the file's size when it has one; a
// pipe is checked as it is read). A longer file is accepted; the bytes past
// the announced values are not read. A read error is told apart from the end
// of the file after every read.
class BinaryGridReader {
public:
    enum class Status {
        Ok,
        OpenFailed,  // the file cannot be opened, or is not a regular file
        BadHeader,   // short header, a count of zero or less, a cell size of zero or less, an extent beyond
                     // single precision
        Truncated,   // shorter than the header promises
        NonFinite,   // a NaN or infinite header origin or cell size, or value where only finite ones are accepted
        ReadFailed,  // the system failed to read the file
    };

    // values_per_cell: 1 for ordinary grids, 2 for two-face grids.
    Status open(const std::string& path, int values_per_cell = 1, GridValues values = GridValues::Any,
                Pipes pipes = Pipes::Refused);
    const GridHeader& header() const { return header_; }
    // Values in one file row: nx * values_per_cell.
    std::size_t row_values() const { return row_values_; }
    // Size of the whole file in bytes; -1 when it cannot be told (a pipe).
    long long file_bytes() const { return file_bytes_; }

    // Reads the next row into out (row_values() elements).
    Status read_row(float* out) { return read_values(out, row_values_); }
    Status read_row(int32_t* out) { return read_values(out, row_values_); }
    // Reads the next count values in file order.
    Status read_values(float* out, std::size_t count);
    Status read_values(int32_t* out, std::size_t count);
    void close() { file_.reset(); }

    // Why the last open() or read failed, for a report's detail line
    // ("truncated: 40 bytes, the header announces 3 x 2 values in 52 bytes");
    // empty after success.
    const std::string& cause() const { return cause_; }

private:
    Status read_bytes(void* out, std::size_t bytes);
    Status fail(Status status, std::string cause);
    FilePtr file_;
    GridHeader header_;
    std::size_t row_values_ = 0;
    int values_per_cell_ = 1;
    long long file_bytes_ = -1;
    unsigned long long values_read_ = 0;
    GridValues values_ = GridValues::Any;
    std::string cause_;
};

// Writes a 2D Binary file: open() writes the header, then the caller writes
// the rows (any number of values per call, in file order). The file is
// written whole or not at all: close() puts it in place of the target only
// when every write succeeded; until then, and after a failure, a file of that
// name keeps what it held.
class BinaryGridWriter {
public:
    // Starts the file and writes the header; false, with the cause, when it cannot.
    bool open(const std::string& path, const GridHeader& header);
    bool write(const float* values, std::size_t count);
    bool write(const int32_t* values, std::size_t count);
    // Finishes the file and moves it into place; false, with the cause, when
    // any write, the close or the move failed.
    bool close();
    // Why open() or close() failed ("write failed: No space left on device").
    const std::string& cause() const { return file_.cause(); }

private:
    ReplacingFile file_;
    bool ok_ = true;
};

}  // namespace formats
