// Region grid input: 2D Binary files, 2D ASCII files and the two forms of
// the Construction Line Data File.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Region.h"
#include "SingleValue.h"
#include "error_report.h"
#include "file.h"
#include "grid_ascii.h"
#include "grid_binary.h"
#include "text_input.h"

namespace casegen {

namespace {

// Each error helper prints its block and returns false, so a reader can end with return
// helper(...).
bool open_error(const std::string& path, const std::string& cause) {
    tools::print_region_open_error(path, cause);
    return false;
}

// The file opened but the system failed to read it: not the end of the grid.
bool read_error(const std::string& path, const std::string& cause) {
    tools::print_error_block({tools::kRegionClassLine, tools::kRegionReadingLine, "  ERROR-DETAIL:Can not read file.",
                              "  ERROR-DETAIL:Region File > " + path, tools::cause_detail(cause)});
    return false;
}

std::string nx_line(long long nx) { return "  ERROR-DETAIL:          NX > " + std::to_string(nx); }
std::string ny_line(long long ny) { return "  ERROR-DETAIL:          NY > " + std::to_string(ny); }

// A header line of the wrong form, or grid sizes that are not positive.
bool format_error(const std::string& path, bool withSizes = false, long long nx = 0, long long ny = 0) {
    // With withSizes, the header's NX and NY are printed too, for counts that are not positive.
    std::vector<std::string> lines{std::string(tools::kRegionClassLine), std::string(tools::kRegionReadingLine),
                                   std::string(tools::kRegionFormatLine), "  ERROR-DETAIL:Region File > " + path};
    if (withSizes) {
        lines.push_back(nx_line(nx));
        lines.push_back(ny_line(ny));
    }
    tools::print_error_block(lines);
    return false;
}

bool not_finite(const std::string& path) {
    tools::print_error_block({tools::kRegionClassLine, tools::kRegionReadingLine,
                              "  ERROR-DETAIL:A value is not a finite number (NaN or infinity).",
                              "  ERROR-DETAIL:Region File > " + path});
    return false;
}

// A value that reads as a finite number but is none in single precision,
// where the grid stores it.
bool not_single(const std::string& path, std::string_view token) {
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.remove_suffix(1);
    // The token, with its trailing newlines and carriage returns cut above, is printed as read,
    // e.g. "1e39", which is finite in double but above the single-precision maximum.
    tools::print_error_block(
        {tools::kRegionClassLine, tools::kRegionReadingLine,
         "  ERROR-DETAIL:A value is not a finite number in single precision > " + std::string(token),
         "  ERROR-DETAIL:Region File > " + path});
    return false;
}

// A frame whose extent does not fit single precision, where the programs
// form positions (`why` from formats::extent_beyond_float).
bool extent_error(const std::string& path, const std::string& why) {
    tools::print_error_block({tools::kRegionClassLine, tools::kRegionReadingLine, tools::kRegionFormatLine,
                              "  ERROR-DETAIL:Region File > " + path, tools::cause_detail("the header's " + why)});
    return false;
}

// dataNum is the count of values the caller found, printed beside NX and NY.
bool count_error(const std::string& path, long long dataNum, long long nx, long long ny) {
    tools::print_error_block({tools::kRegionClassLine, tools::kRegionReadingLine, tools::kRegionFormatLine,
                              "  ERROR-DETAIL:Region File  > " + path,
                              "  ERROR-DETAIL:ALL DATA NUM > " + std::to_string(dataNum), nx_line(nx), ny_line(ny)});
    return false;
}

// Returns -1 when the size cannot be read. No required size is negative, so such a file fails the
// size checks as a count error.
long long file_bytes(const std::string& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<long long>(n);
}

// Cells of a grid, 64-bit.
long long cells(int nx, int ny) { return static_cast<long long>(nx) * ny; }

}  // namespace

// The name alone picks the reader. A binary construction-line grid has its own layout, while text
// grids of every kind, construction lines included, go through readText.
bool Region::ReadFile() {
    std::printf("\n>>>>>>>>>>>>>>>>>> Region Input:%s\n", files.fileName.c_str());
    if (!IsBinaryGridName(files.fileName)) return readText();
    return type == CLD ? readBinaryConstLines() : readBinary();
}

// Status checks run in order: a file that cannot be opened or read stops first, and then the
// header is judged. The header is copied into the grid before the check, so the messages print the
// values it holds.
bool Region::readBinary() {
    const std::string& path = files.fileName;
    std::printf(">>>> Read Binary File\n");
    formats::BinaryGridReader in;
    const auto status = in.open(path, 1, formats::GridValues::FiniteOnly);
    if (status == formats::BinaryGridReader::Status::OpenFailed) return open_error(path, in.cause());
    if (status == formats::BinaryGridReader::Status::ReadFailed) return read_error(path, in.cause());
    const formats::GridHeader& h = in.header();
    grid.org_x = h.x0;
    grid.org_y = h.y0;
    grid.nx = h.nx;
    grid.ny = h.ny;
    grid.GridSize = h.cell;
    const int nx = grid.nx, ny = grid.ny;
    if (status == formats::BinaryGridReader::Status::BadHeader) {
        // Counts and a cell size that place the grid, beyond single precision.
        const std::string why = nx > 0 && ny > 0 && h.cell > 0.0f ? formats::extent_beyond_float(h) : "";
        return why.empty() ? format_error(path, true, nx, ny) : extent_error(path, why);
    }
    if (status == formats::BinaryGridReader::Status::NonFinite) return not_finite(path);
    // The file holds exactly the values its header announces.
    const long long bytes = file_bytes(path);
    // Computed in 128 bits, so the header plus 4 bytes per cell cannot overflow; e.g. nx 3 and ny
    // 2 need the header and 24 bytes. A file of any other size, a longer one too, is refused
    // before any value is read.
    const __int128 need = static_cast<__int128>(formats::kGridHeaderBytes) + static_cast<__int128>(4) * cells(nx, ny);
    if (status == formats::BinaryGridReader::Status::Truncated || bytes != need)
        return count_error(path, std::max(0LL, (bytes - 28) / 4), nx, ny);

    // Values arrive one row of nx at a time, and row j fills flat from index j*nx; e.g. with nx 3,
    // row 1 fills indices 3 to 5.
    std::vector<double> flat(static_cast<size_t>(cells(nx, ny)));
    std::vector<float> row(static_cast<size_t>(nx));
    for (int j = 0; j < ny; ++j) {
        const auto read = in.read_row(row.data());
        if (read == formats::BinaryGridReader::Status::NonFinite) return not_finite(path);
        if (read == formats::BinaryGridReader::Status::ReadFailed) return read_error(path, in.cause());
        // Any other status is a short file, reported as the whole rows read so far times nx.
        if (read != formats::BinaryGridReader::Status::Ok)
            return count_error(path, static_cast<long long>(j) * nx, nx, ny);
        std::copy(row.begin(), row.end(), flat.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(j) * nx));
    }
    return complete(flat, cells(nx, ny));
}

// Layout: the grid header, an int32 count of names, that many records of a 4-byte id and a 64-byte
// name, then two pairs of float height and int32 id per cell. The whole size is checked first;
// e.g. nx 2, ny 1 and one name need 32 + 68 + 2*2*8 = 132 bytes.
bool Region::readBinaryConstLines() {
    const std::string& path = files.fileName;
    std::printf(">>>> Read Binary File\n");
    std::string why;
    const formats::FilePtr file = formats::open_input(path, why);
    if (!file) return open_error(path, why);
    std::FILE* f = file.get();
    // A read that comes short on a read error is the system's failure, not a
    // short file.
    auto short_read = [&](auto format_failure) {
        // fread comes short both at the end of the file and on an error. ferror tells the two
        // apart, so a failing read is not reported as a malformed file.
        return std::ferror(f) ? read_error(path, "read error: " + formats::error_text(errno)) : format_failure();
    };

    formats::GridHeader h;
    if (!formats::read_grid_header(f, h)) return short_read([&] { return format_error(path); });
    grid.org_x = h.x0;
    grid.org_y = h.y0;
    grid.nx = h.nx;
    grid.ny = h.ny;
    grid.GridSize = h.cell;
    const int nx = grid.nx, ny = grid.ny;
    // Counts come first: a header with non-positive counts is reported with NX and NY before its
    // origin or cell size is tested.
    if (nx <= 0 || ny <= 0) return format_error(path, true, nx, ny);
    if (!std::isfinite(h.x0) || !std::isfinite(h.y0) || !std::isfinite(h.cell)) return not_finite(path);
    if (const std::string beyond = formats::extent_beyond_float(h); !beyond.empty()) return extent_error(path, beyond);
    int32_t count = 0;
    if (std::fread(&count, 4, 1, f) != 1) return short_read([&] { return format_error(path); });
    // A negative name count is read as no names.
    const long long names = std::max<int32_t>(count, 0);
    constexpr long long kNameRecord = 4 + 64;
    constexpr long long kFacePair = 4 + 4;
    const long long bytes = file_bytes(path);
    const long long before_faces = 32 + names * kNameRecord;
    const __int128 need = static_cast<__int128>(before_faces) + static_cast<__int128>(2 * kFacePair) * cells(nx, ny);
    // The reported count is the number of whole face pairs past the names, or zero for a file that
    // ends before them.
    if (bytes != need) return count_error(path, std::max(0LL, (bytes - before_faces) / kFacePair), nx, ny);

    for (long long k = 0; k < names; ++k) {
        int32_t construction = 0;
        char name[64];
        if (std::fread(&construction, 4, 1, f) != 1 || std::fread(name, 1, sizeof name, f) != sizeof name)
            return short_read([&] { return format_error(path); });
        std::printf(" ID  :%d\n", construction);
        // A name need not end in a NUL, so printing stops at the first NUL or after all 64 bytes.
        std::printf(" Name:%.*s\n", static_cast<int>(std::find(name, name + 64, '\0') - name), name);
    }
    std::vector<FaceRead> faces(static_cast<size_t>(2 * cells(nx, ny)));
    for (size_t k = 0; k < faces.size(); ++k) {
        float height = 0.0f;
        int32_t construction = 0;
        if (std::fread(&height, 4, 1, f) != 1 || std::fread(&construction, 4, 1, f) != 1)
            return short_read([&] { return count_error(path, static_cast<long long>(k), nx, ny); });
        // Only heights must be finite; ids are stored as read.
        if (!std::isfinite(height)) return not_finite(path);
        faces[k] = {height, construction};
    }
    return complete(faces, static_cast<long long>(faces.size()));
}

bool Region::readText() {
    const std::string& path = files.fileName;
    // A text grid is always marked for conversion, whatever the constructor set.
    files.convertFlag = true;
    formats::AsciiGridOptions options;
    options.line_buffer = FILE_MAX_PATH;
    options.split_at_minus = true;
    options.construction_table = type == CLD;
    options.values = formats::GridValues::FiniteOnly;
    std::vector<double> cellValues;
    // Construction line data alternate height and id on each line; the n-th
    // id belongs to the n-th height.
    std::vector<FaceRead> faces;
    size_t idCount = 0;
    // The first value that is finite but none in single precision.
    std::string beyond;
    // real keeps the first token whose double value is finite but outside single precision, e.g.
    // "1e39", which is above the float maximum of about 3.4e38. Reading goes on, and the token is
    // reported only after the header checks.
    auto real = [&](const char* token) {
        const double v = formats::to_double(token);
        if (beyond.empty() && std::isfinite(v) && !IsSingleValue(v)) beyond = token;
        return v;
    };
    formats::AsciiGridText text;
    // For construction lines, a column of even index is a height that pushes a new face. A column
    // of odd index is an id, given to the oldest face that has none yet.
    const auto status = formats::read_ascii_grid(path, options, text, [&](const char* token, std::size_t column) {
        if (type != CLD)
            cellValues.push_back(real(token));
        else if (column % 2 == 1)
            faces[idCount++].id = formats::to_int32(token);
        else
            faces.push_back({real(token), 0});
    });
    if (status == formats::AsciiGridStatus::OpenFailed) return open_error(path, text.cause);
    if (status == formats::AsciiGridStatus::ReadFailed) return read_error(path, text.cause);
    // The first data line must hold exactly nx and ny, both positive; with fewer data lines, the
    // check below reports a format error.
    if (text.data_lines >= 1) {
        if (text.line1.size() != 2) return format_error(path);
        grid.nx = formats::to_int32(text.line1[0].c_str());
        grid.ny = formats::to_int32(text.line1[1].c_str());
        if (grid.nx <= 0 || grid.ny <= 0) return format_error(path, true, grid.nx, grid.ny);
    }
    if (text.data_lines >= 2) {
        // The second line gives the origin in its first two values and needs four values for
        // construction lines; up to four of its values must be finite.
        if (text.line2.size() < (type == CLD ? 4u : 2u)) return format_error(path);
        // The corners place the grid: a NaN or infinity there moves every cell.
        for (std::size_t k = 0; k < std::min<std::size_t>(text.line2.size(), 4); ++k)
            if (!std::isfinite(formats::to_double(text.line2[k].c_str()))) return not_finite(path);
        grid.org_x = formats::to_double(text.line2[0].c_str());
        grid.org_y = formats::to_double(text.line2[1].c_str());
    }
    if (type == CLD && text.data_lines >= 3 && text.line3.empty()) return format_error(path);
    if (text.data_lines < (type == CLD ? 3 : 2)) return format_error(path);
    // GridSize is not in the text header. It holds what was set before reading, such as the
    // element's grid size from the constructor, and that value is used here to test the extent.
    const formats::GridHeader frame{grid.org_x, grid.org_y, grid.nx, grid.ny, static_cast<float>(grid.GridSize)};
    if (const std::string why = formats::extent_beyond_float(frame); !why.empty()) return extent_error(path, why);
    // A value beyond single precision comes before a value that is no number,
    // at which the reading stops.
    if (!beyond.empty()) return not_single(path, beyond);
    if (status == formats::AsciiGridStatus::NonFinite) return not_finite(path);
    if (type != CLD) return complete(cellValues, static_cast<long long>(cellValues.size()));
    // Every height needs its id; fewer ids than heights is a count error that reports the number
    // of ids read.
    if (idCount != faces.size()) return count_error(path, static_cast<long long>(idCount), grid.nx, grid.ny);
    return complete(faces, static_cast<long long>(faces.size()));
}

// perCell is 1 for cell grids and 2 for face grids; e.g. nx 3 and ny 2 need 6 values or 12 faces.
bool Region::checkCount(long long dataNum, long long perCell) const {
    if (dataNum == perCell * cells(grid.nx, grid.ny)) return true;
    return count_error(files.fileName, dataNum, grid.nx, grid.ny);
}

bool Region::complete(const std::vector<double>& flat, long long dataNum) {
    // Extremes are taken before the count check, so a refused grid still sets valMin and valMax;
    // an empty input keeps the earlier ones.
    if (!flat.empty()) {
        const auto [lo, hi] = std::minmax_element(flat.begin(), flat.end());
        grid.valMin = *lo;
        grid.valMax = *hi;
    }
    if (!checkCount(dataNum, 1)) return false;
    const size_t cols = static_cast<size_t>(grid.nx), rows = static_cast<size_t>(grid.ny);
    // The flat input runs row after row and is stored column first; e.g. with nx 3, flat[4]
    // becomes values[1][1].
    grid.values.assign(cols, std::vector<double>(rows));
    for (size_t j = 0; j < rows; ++j)
        for (size_t i = 0; i < cols; ++i) grid.values[i][j] = flat[j * cols + i];
    echo(dataNum);
    return true;
}

bool Region::complete(const std::vector<FaceRead>& faces, long long dataNum) {
    if (!faces.empty()) {
        const auto [lo, hi] = std::minmax_element(
            faces.begin(), faces.end(), [](const FaceRead& a, const FaceRead& b) { return a.height < b.height; });
        grid.valMin = lo->height;
        grid.valMax = hi->height;
    }
    if (!checkCount(dataNum, 2)) return false;
    const size_t cols = static_cast<size_t>(grid.nx), rows = static_cast<size_t>(grid.ny);
    grid.faceValues.assign(cols, std::vector<std::array<double, 2>>(rows));
    grid.faceInts.assign(cols, std::vector<std::array<int, 2>>(rows));
    for (size_t j = 0; j < rows; ++j)
        for (size_t i = 0; i < cols; ++i)
            for (size_t k = 0; k < 2; ++k) {
                // Each cell holds two consecutive faces, the north face first; e.g. with 3
                // columns, cell i 1, j 1, face k 1 is faces[6 + 2 + 1] = faces[9].
                const FaceRead& f = faces[j * 2 * cols + 2 * i + k];
                grid.faceValues[i][j][k] = f.height;
                grid.faceInts[i][j][k] = f.id;
            }
    echo(dataNum);
    return true;
}

// Prints the frame, the count and the extremes once a grid is complete.
void Region::echo(long long dataNum) const {
    std::printf("nx     :%d\n", grid.nx);
    std::printf("ny     :%d\n", grid.ny);
    std::printf("org_x  :%lf\n", grid.org_x);
    std::printf("org_y  :%lf\n", grid.org_y);
    std::printf("dataNum:%lld\n", dataNum);
    std::printf("valMax :%lf\n", grid.valMax);
    std::printf("valMin :%lf\n", grid.valMin);
    std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");
}

}  // namespace casegen
