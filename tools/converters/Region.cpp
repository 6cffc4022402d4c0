/*
 * Reads one region grid into data, either from a 2D Binary file with n cells cut from every side
 * or from a plain 2D ASCII file, and writes it back as 2D ASCII. The readers set nx, ny, dx, org_x
 * and org_y and then hand a finished block to data with adopt. CalcMinMax and MakeDouble work on
 * data, so they only mean something after a read. Every failure prints its block through the
 * helpers below and returns false, so callers only test the result.
 */
#include "Region.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "error_report.h"
#include "grid_ascii.h"
#include "grid_binary.h"
#include "text_input.h"
#include "write_error.h"

namespace converters {

namespace {

const std::string kReading(tools::kRegionReadingLine);
const std::string kCheckFormat(tools::kRegionFormatLine);

// Returns false so that a reader can end with return open_error(...).
bool open_error(const std::string& path, std::string_view cause) {
    tools::print_region_open_error(path, cause);
    return false;
}

// The format block; details name the values that were refused.
bool format_error(const std::string& path, const std::vector<std::string>& details = {}) {
    // Block order: the method line, the reading and format lines, the path, then any details.
    std::vector<std::string> lines{"ERROR:REGION OBJECT METHOD", kReading, kCheckFormat,
                                   "  ERROR-DETAIL:Region File > " + path};
    lines.insert(lines.end(), details.begin(), details.end());
    tools::print_error_block(lines);
    return false;
}

// The two detail lines naming the column and row counts, used by both readers.
std::vector<std::string> sizes(int64_t nx, int64_t ny) {
    return {"  ERROR-DETAIL:          NX > " + std::to_string(nx),
            "  ERROR-DETAIL:          NY > " + std::to_string(ny)};
}

// Values read from the file at a time: a row of the file is read in pieces,
// so no buffer grows with the width of the grid.
constexpr std::size_t kChunkValues = std::size_t{1} << 16;

std::string memory_detail(std::size_t cells) {
    return "  ERROR-DETAIL:Not enough memory for the grid > " + std::to_string(cells) + " cells";
}

// The format block of a grid that cannot be held in memory.
bool memory_error(const std::string& path, std::vector<std::string> details, std::size_t cells) {
    // details is taken by value, so the memory line is added to a copy.
    details.push_back(memory_detail(cells));
    return format_error(path, details);
}

void print_geometry(const Region& r) {
    std::printf("Nx     :%d\n", r.nx);
    std::printf("Ny     :%d\n", r.ny);
    std::printf("Org_x  :%lf\n", r.org_x);
    std::printf("Org_y  :%lf\n", r.org_y);
}

}  // namespace

// Starting at the largest float and its negation lets the first value CalcMinMax meets replace
// both. With no cells they stay at these bounds.
Region::Region() : vmin(std::numeric_limits<float>::max()), vmax(-std::numeric_limits<float>::max()) {}

bool Region::Read2dBINFile(int64_t n, const std::string& path, bool quiet) {
    if (!quiet) std::printf(">>>> Read Binary File : %s\n", path.c_str());

    formats::BinaryGridReader in;
    // The failure of a read: the sizes the header announces and the cause.
    const auto read_error = [&](std::vector<std::string> details) {
        details.push_back(tools::cause_detail(in.cause()));
        return format_error(path, details);
    };
    const auto opened = in.open(path, 1, formats::GridValues::Any, formats::Pipes::Accepted);
    // A file that cannot be opened gets the open report; any other refusal gets the format block.
    if (opened == formats::BinaryGridReader::Status::OpenFailed) return open_error(path, in.cause());
    // The sizes are whatever the header holds when the reader refused it.
    if (opened != formats::BinaryGridReader::Status::Ok) return read_error(sizes(in.header().nx, in.header().ny));
    const formats::GridHeader& h = in.header();
    // n > count / 2 is 2 n > count without the product, which overflows for the largest n.
    if (n < 0 || n > h.nx / 2 || n > h.ny / 2)
        return format_error(path, {"  ERROR-DETAIL:Sponge Boundary Mesh Number > " + std::to_string(n)});

    // Example: h.nx = 100 and n = 10 give nx = 80, with org_x moved east by 10 cells. With n =
    // h.nx / 2 on an even width, no columns are left.
    nx = static_cast<int32_t>(h.nx - 2 * n);
    ny = static_cast<int32_t>(h.ny - 2 * n);
    dx = h.cell;
    const float s = static_cast<float>(n) * h.cell;
    org_x = h.x0 + s;
    org_y = h.y0 + s;

    const std::size_t total = CellGrid<float>::count(nx, ny);
    try {
        std::vector<float> cells;
        // A regular file holds every value it announces (open() checked its
        // size): take the block at once. A pipe may end early: the block grows
        // only with the values that arrive.
        if (in.file_bytes() >= 0) cells.reserve(total);
        // With a width of 200000 the chunk holds 65536 values, so a row takes four reads and the
        // last one is 3392 values.
        std::vector<float> chunk(std::min(in.row_values(), kChunkValues));
        // Every row of the file is read, trimmed ones included, because the values come in
        // sequence. Only kept rows are stored.
        for (int32_t j = 0; j < h.ny; ++j) {
            const bool kept_row = j >= n && j < h.ny - n;
            for (int64_t i0 = 0; i0 < h.nx; i0 += static_cast<int64_t>(chunk.size())) {
                const int64_t count = std::min(static_cast<int64_t>(chunk.size()), h.nx - i0);
                if (in.read_values(chunk.data(), static_cast<std::size_t>(count)) !=
                    formats::BinaryGridReader::Status::Ok)
                    return read_error(sizes(h.nx, h.ny));
                // Clips the chunk to the kept columns [n, h.nx - n). For n = 10 and a whole row of
                // 100 values this keeps 10 to 89, which is 80 values.
                const int64_t first = std::max<int64_t>(i0, n);
                const int64_t last = std::min<int64_t>(i0 + count, h.nx - n);
                if (!kept_row || first >= last) continue;
                const auto more = static_cast<std::size_t>(last - first);
                // Capacity doubles but never goes above total. A regular file, reserved up front,
                // never reallocates, and a pipe grows only with the values that arrive.
                if (cells.size() + more > cells.capacity())
                    cells.reserve(std::min(total, std::max(2 * cells.capacity(), cells.size() + more)));
                cells.insert(cells.end(), chunk.begin() + (first - i0), chunk.begin() + (last - i0));
            }
        }
        // After every read succeeds, cells holds ny kept rows of nx values each, south first: the
        // order CellGrid expects.
        data.adopt(nx, ny, std::move(cells));
    } catch (const std::bad_alloc&) {
        // Both allocation failures give the same block, naming the size of the trimmed grid.
        return memory_error(path, sizes(h.nx, h.ny), total);
    } catch (const std::length_error&) {
        return memory_error(path, sizes(h.nx, h.ny), total);
    }
    in.close();

    // The geometry is printed even when quiet is set.
    print_geometry(*this);
    if (!quiet) std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");
    return true;
}

bool Region::Read2dASCIIFile(const std::string& path) {
    std::vector<float> values;
    formats::AsciiGridText text;
    formats::AsciiGridOptions options;
    options.line_buffer = formats::kGridLineBuffer;
    formats::AsciiGridStatus status;
    try {
        // Each data token is converted to double and narrowed to float; values grows one token at
        // a time.
        status = formats::read_ascii_grid(path, options, text, [&](const char* token, std::size_t) {
            values.push_back(static_cast<float>(formats::to_double(token)));
        });
    } catch (const std::bad_alloc&) {
        // The count shown is the number of values held when memory ran out, not the grid's size.
        return memory_error(path, {}, values.size());
    }
    if (status == formats::AsciiGridStatus::OpenFailed) return open_error(path, text.cause);
    if (status != formats::AsciiGridStatus::Ok) return format_error(path, {tools::cause_detail(text.cause)});
    const long lines = text.data_lines;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0;
    if (lines >= 1) {
        if (text.line1.size() != 2) return format_error(path);
        nx = formats::to_int32(text.line1[0].c_str());
        ny = formats::to_int32(text.line1[1].c_str());
    }
    if (lines >= 2) {
        if (text.line2.size() != 4) return format_error(path);
        x0 = formats::to_double(text.line2[0].c_str());
        y0 = formats::to_double(text.line2[1].c_str());
        x1 = formats::to_double(text.line2[2].c_str());
    }
    // A file with one header line reports the sizes it read. With none, the sizes reported are
    // those the region already held.
    if (lines < 2 || nx <= 0 || ny <= 0) return format_error(path, sizes(nx, ny));
    org_x = x0;
    org_y = y0;
    // dx is the spacing between the first and last column centres: x0 = 0, x1 = 90 and nx = 10
    // give 10.
    dx = static_cast<float>((x1 - x0) / (nx - 1));

    // The product is taken in 64 bits, so 50000 by 50000 cannot wrap.
    if (static_cast<int64_t>(values.size()) != int64_t{nx} * ny) {
        tools::print_error_block({"ERROR:REGION OBJECT METHOD", kReading, kCheckFormat,
                                  "  ERROR-DETAIL:Region File  > " + path,
                                  "  ERROR-DETAIL:ALL DATA NUM > " + std::to_string(values.size()),
                                  "  ERROR-DETAIL:          NX > " + std::to_string(nx),
                                  "  ERROR-DETAIL:          NY > " + std::to_string(ny)});
        return false;
    }
    // The values come in grid order, rows from the south.
    data.adopt(nx, ny, std::move(values));

    print_geometry(*this);
    std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");
    return true;
}

void Region::CalcMinMax() {
    // Column by column, each from the south: with equal values (0 and -0)
    // the first one met is kept.
    for (std::size_t i = 0; i < data.size(); ++i) {
        // A column steps through the block nx cells at a time.
        const auto column = data[i];
        for (std::size_t j = 0; j < column.size(); ++j) {
            const float v = column[j];
            // A NaN fails both tests, so it never becomes an extreme.
            if (v < vmin) vmin = v;
            if (v > vmax) vmax = v;
        }
    }
    std::printf("min val:%lf\n", static_cast<double>(vmin));
    std::printf("max val:%lf\n", static_cast<double>(vmax));
}

bool Region::MakeDouble() {
    try {
        // Each float is widened to double in grid order, and dataD takes the same shape as data.
        std::vector<double> cells(data.cells().begin(), data.cells().end());
        dataD.adopt(data.columns(), data.rows(), std::move(cells));
    } catch (const std::bad_alloc&) {
        tools::print_error_block({std::string(tools::kRegionClassLine), kReading, memory_detail(data.cells().size())});
        return false;
    }
    return true;
}

bool Region::Write2dASCIIFile(const std::string& path) {
    std::printf("\n>>>>>>>>>>>>>>>>>> Output:%s\n", path.c_str());
    formats::AsciiGridWriter out(formats::AsciiGridWriter::RowEnd::LineFeed);
    if (!out.open(path)) return write_error(path, false, out.cause());
    // The header goes first, with the geometry the last read set.
    out.write_header(nx, ny, org_x, org_y, dx);
    // Rows are written south first, each from the west: the same order the readers take them in.
    for (int32_t j = 0; j < ny; ++j) {
        const float* row = data.row(j);
        for (int32_t i = 0; i < nx; ++i) out.put_value(row[i]);
        out.end_row();
    }
    // A failure at close is reported as a write failure, not an open failure.
    if (!out.close()) return write_error(path, true, out.cause());
    std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");
    return true;
}

}  // namespace converters
