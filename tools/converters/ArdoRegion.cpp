/*
 * Reads one agency grid into a Region and writes it back as a 2D ASCII grid. ReadMeshSettingFile
 * must run first: it fills nx, ny, dx and the south-west cell centre, which Read2dASCIIFile checks
 * the value count against and Write2dASCIIFile writes in the header. Read2dASCIIFile stores the
 * values southern row first in data; Write2dASCIIFile negates depth values or, for the ir type,
 * decodes each value into face heights. Every failure prints an error block and returns false.
 */
#include "ArdoRegion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <utility>

#include "error_report.h"
#include "grid_ascii.h"
#include "grid_binary.h"
#include "text_input.h"
#include "write_error.h"

namespace agencyimport {

namespace {

constexpr const char* kReading = "  ERROR-DETAIL:Abnormal action at Reading File Method.";
constexpr const char* kWriting = "  ERROR-DETAIL:Abnormal action at Writing File Method.";
constexpr const char* kCannotOpen = "  ERROR-DETAIL:Can not open file.";

// Returns false so callers can report and fail in one statement; the detail line is added only
// when given.
bool mesh_format_error(const std::string& detail = {}) {
    std::vector<std::string> lines{kReading, "  ERROR-DETAIL:You should check the Format of Mesh Setting File."};
    if (!detail.empty()) lines.push_back(detail);
    tools::print_error_block(lines);
    return false;
}

// A file that opened but could not be read to its end (a read error, an
// over-long line): the open failure's block with "Can not read file.".
bool read_failure(const std::string& attention, const std::string& cause) {
    tools::print_error_block({kReading, "  ERROR-DETAIL:Can not read file.",
                              "  ERROR-DETAIL:Particular attention should be given to " + attention,
                              tools::cause_detail(cause)});
    return false;
}

const std::string kMeshAttention = "\"Mesh Setting File\".";

}  // namespace

WallCode decode_wall(float v) {
    const double d = v;
    // Kinds above 3 are unknown; the bound also keeps the rounding in range.
    if (!(std::fabs(d) < 1.0e9)) return {-1, 0.0f};
    const long long n = std::llround(d);
    const int s = n < 0 ? -1 : 1;
    const long long m = n < 0 ? -n : n;
    const long long kind = m / 100000;
    if (kind > 3) return {-1, 0.0f};
    // Example: 250123 gives kind 2 and height 501.23 m; -100050 gives kind 1 and height -0.5 m.
    const float h = static_cast<float>(static_cast<float>(m % 100000) * 0.01 * s);
    return {static_cast<int>(kind), h};
}

Region::Region(std::string region_type) : type(std::move(region_type)) {}

bool Region::ReadMeshSettingFile(const std::string& mesh_path, const std::string& input_path) {
    std::printf("\n>>>>>>>>>>>>>>>>>> Mesh Setting Input:%s\n", mesh_path.c_str());
    formats::LineReader in(formats::kGridLineBuffer, formats::Pipes::Accepted);
    if (!in.open(mesh_path)) {
        tools::print_error_block({kReading, kCannotOpen,
                                  "  ERROR-DETAIL:Particular attention should be given to " + kMeshAttention,
                                  tools::cause_detail(in.cause())});
        return false;
    }

    std::string line;
    std::vector<const char*> tokens;
    bool found = false;
    while (in.next_data(line)) {
        formats::split_tokens(line, tokens);
        // The first data line whose first token occurs anywhere in input_path is chosen, so a
        // short name can match a path meant for a longer one.
        if (!tokens.empty() && input_path.find(tokens[0]) != std::string::npos) {
            found = true;
            break;
        }
    }
    // A read failure is reported before a missing match, since the line sought may lie past the
    // failure.
    if (in.failed()) return read_failure(kMeshAttention, in.cause());
    // The line number is kept for the messages below, which are formed after the file is closed.
    const std::size_t line_no = in.line_number();
    in.close();
    if (!found) {
        tools::print_error_block({kReading, "  ERROR-DETAIL:Region Name matched Input File does not exist."});
        return false;
    }
    // Columns 2 to 4, 9 and 10 are used below, so at least 10 columns are needed.
    if (tokens.size() < 10) return mesh_format_error();

    std::string cell = tokens[1];
    // Only the first comma is dropped: "1,000" reads as 1000.
    if (const auto comma = cell.find(','); comma != std::string::npos) cell.erase(comma, 1);
    dx = static_cast<float>(formats::to_double(cell.c_str()));
    // The cell size and corner place every value: each must be a finite
    // number in its type, and the cell size positive.
    const std::pair<std::size_t, double> reals[] = {
        {2, dx}, {3, formats::to_double(tokens[2])}, {4, formats::to_double(tokens[3])}};
    for (const auto& [column, value] : reals)
        if (!std::isfinite(value))
            return mesh_format_error(formats::not_finite_detail(mesh_path, line_no, column, tokens[column - 1]));
    if (!(dx > 0.0f))
        return mesh_format_error("  ERROR-DETAIL:" + mesh_path + ", line " + std::to_string(line_no) +
                                 ", column 2: the cell size must be positive > " + tokens[1]);
    const double corner_x = reals[1].second;
    const double corner_y = reals[2].second;
    // The counts are kept in 32 bits: a larger one is refused, not wrapped around.
    for (const std::size_t column : {9, 10}) {
        // A count beyond 32 bits is refused here, before to_int32 narrows it.
        const long count = formats::to_long(tokens[column - 1]);
        if (count < INT32_MIN || count > INT32_MAX)
            return mesh_format_error(formats::refused_value_detail(
                mesh_path, line_no, column, "does not fit a 32-bit integer", tokens[column - 1]));
    }
    nx = formats::to_int32(tokens[8]);
    ny = formats::to_int32(tokens[9]);
    if (nx <= 0 || ny <= 0) return mesh_format_error();

    // The setting gives a corner and the origin is the south-west cell centre: corner 1000 with dx
    // 50 gives 1025.
    org_x = corner_x + 0.5 * dx;
    org_y = corner_y + 0.5 * dx;
    // Corners formed from a cell size this large would be written as inf.
    if (const std::string why = formats::extent_beyond_float({org_x, org_y, nx, ny, dx}); !why.empty())
        return mesh_format_error(formats::refused_value_detail(mesh_path, line_no, 0, "the mesh's " + why, {}));
    std::printf("nx     :%d\n", nx);
    std::printf("ny     :%d\n", ny);
    std::printf("dx     :%f\n", static_cast<double>(dx));
    std::printf("ox     :%lf\n", org_x);
    std::printf("oy     :%lf\n", org_y);
    std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");
    return true;
}

bool Region::Read2dASCIIFile(const std::string& path) {
    std::printf("\n>>>>>>>>>>>>>>>>>> Region Input:%s\n", path.c_str());
    formats::LineReader in(formats::kGridLineBuffer, formats::Pipes::Accepted);
    if (!in.open(path)) {
        tools::print_error_block({kReading, kCannotOpen,
                                  "  ERROR-DETAIL:Particular attention should be given to " + path,
                                  tools::cause_detail(in.cause())});
        return false;
    }

    const std::size_t total = converters::CellGrid<float>::count(nx, ny);
    std::vector<float> values;
    std::size_t found = 0;  // values in the file; those past nx * ny are only counted
    bool memory = true;
    std::string refused;  // the detail line of a value that is not a finite number in single precision
    try {
        // Every value takes at least one byte of the file.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) {
            const auto bytes = std::filesystem::file_size(path, ec);
            // A small file cannot hold a huge mesh, so memory is reserved for at most one value
            // per byte: a 10-byte file reserves 11 values whatever nx * ny is.
            if (!ec) values.reserve(std::min<std::uintmax_t>(total, bytes + 1));
        }
        std::string line;
        std::vector<const char*> tokens;
        // Reading stops at the first value that is not finite in float.
        while (refused.empty() && in.next_data(line)) {
            formats::blank_before_minus(line);
            formats::split_tokens(line, tokens);
            for (std::size_t c = 0; c < tokens.size(); ++c) {
                const auto v = static_cast<float>(formats::to_double(tokens[c]));
                if (!std::isfinite(v)) {
                    // Columns in the detail count from 1.
                    refused = formats::not_finite_detail(path, in.line_number(), c + 1, tokens[c]);
                    break;
                }
                // Values past nx * ny are counted but not stored, so the error names the file's
                // full count.
                if (found++ < total) values.push_back(v);
            }
        }
    } catch (const std::bad_alloc&) {
        // An allocation failure ends reading; it is reported with the count block below.
        memory = false;
    }
    // A failed read is reported first, ahead of a refused value or a wrong count.
    if (in.failed()) return read_failure(path, in.cause());
    in.close();
    if (!refused.empty()) {
        tools::print_error_block({kReading, "  ERROR-DETAIL:You should check the Format of File.",
                                  "  ERROR-DETAIL:2d ASCII File > " + path, refused});
        return false;
    }

    // A count that differs from nx * ny in either direction, and a grid that could not be held,
    // give the same block with the counts.
    if (!memory || nx <= 0 || ny <= 0 || found != total) {
        std::vector<std::string> lines{kReading,
                                       "  ERROR-DETAIL:You should check the Format of File.",
                                       "  ERROR-DETAIL:2d ASCII File > " + path,
                                       "  ERROR-DETAIL:ALL DATA NUM  > " + std::to_string(found),
                                       "  ERROR-DETAIL:          NX  > " + std::to_string(nx),
                                       "  ERROR-DETAIL:          NY  > " + std::to_string(ny)};
        if (!memory)
            lines.push_back("  ERROR-DETAIL:Not enough memory for the grid > " + std::to_string(total) + " cells");
        tools::print_error_block(lines);
        return false;
    }
    // The file runs from the northern row: turn the rows over in place.
    const auto width = static_cast<std::size_t>(nx);
    // Row r swaps with row ny - 1 - r until they meet: ny = 4 swaps 0 with 3 and 1 with 2, and
    // with an odd ny the middle row stays.
    for (std::size_t r = 0, s = static_cast<std::size_t>(ny) - 1; r < s; ++r, --s)
        std::swap_ranges(values.begin() + r * width, values.begin() + (r + 1) * width, values.begin() + s * width);
    data.adopt(nx, ny, std::move(values));
    std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");
    return true;
}

bool Region::Write2dASCIIFile(const std::string& path) {
    std::printf("\n>>>>>>>>>>>>>>>>>> Output:%s\n", path.c_str());
    const bool ir = type == "ir";
    if (ir) {
        // Refuse the whole file rather than write a cell short.
        for (std::size_t i = 0; i < data.size(); ++i) {
            for (std::size_t j = 0; j < data[i].size(); ++j) {
                const float v = data[i][j];
                if (decode_wall(v).kind >= 0) continue;
                std::printf("ERROR IR TYPE\n");
                tools::print_error_block({kWriting, "  ERROR-DETAIL:You should check the IR value of File.",
                                          "  ERROR-DETAIL:IR VALUE > " + std::to_string(v)});
                return false;
            }
        }
    }

    formats::AsciiGridWriter out(formats::AsciiGridWriter::RowEnd::Continue);
    if (!out.open(path)) return converters::write_error(path, false, out.cause());
    out.write_header(nx, ny, org_x, org_y, dx);
    if (ir) out.write_construction_table();
    // Depth values are written with their sign turned over; other plain types are written as read.
    const float sign = type == "depth" ? -1.0f : 1.0f;
    for (int32_t j = 0; j < ny; ++j) {
        const float* row = data.row(j);
        for (int32_t i = 0; i < nx; ++i) {
            const float v = row[i];
            if (!ir) {
                out.put_value(sign * v);
                continue;
            }
            const WallCode w = decode_wall(v);
            const bool east = w.kind == 1 || w.kind == 3;
            const bool north = w.kind == 2 || w.kind == 3;
            // Id 2 is Concrete in the construction table, and a face without a wall is written as
            // height 0 with id 0, NonConstruction. Example: 250123 writes " 501.230 2 0.000 0".
            out.put_faces(north ? w.height : 0.0f, north ? 2 : 0, east ? w.height : 0.0f, east ? 2 : 0);
        }
        out.end_row();
    }
    // close reports any earlier failed write as well as a failed close.
    if (!out.close()) return converters::write_error(path, true, out.cause());
    std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");
    return true;
}

}  // namespace agencyimport
