/*
 * Holds one region grid and its per-window deformation grids. The grid is read from a binary or
 * ASCII file, and both files list it row by row. It is stored column by column, with cell (ix, iy)
 * at ix*ny + iy. Each window grid is written back as a binary file named by its window, along with
 * a list file of valid time, rise time and path. ReadFile or Set2dStruct fixes dataNum, and
 * InitWindows sizes the window grids from it, so it must follow them. WriteBINDynamic expects one
 * window grid per list entry.
 */
#include "Region.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <system_error>

#include "error_report.h"
#include "file.h"
#include "grid_ascii.h"
#include "grid_binary.h"
#include "text_input.h"
#include "time_window_list.h"

namespace sourcegen {

namespace {

// Gives the three-letter tag of the region kind, used in the output file names; a value outside
// the four enumerators gives an empty tag.
const char* tag_of(RType t) {
    switch (t) {
        case RType::TPG: return "TPG";
        case RType::IWH: return "IWH";
        case RType::VRT: return "VRT";
        case RType::HRZ: return "HRZ";
    }
    return "";
}

// A number in the stream's default format.
template <class T>
std::string str(T v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Every region error block starts with the object line and the failing method's line, followed by
// the details in the given order.
void region_error(std::string_view method, const std::vector<std::string>& details) {
    std::vector<std::string> lines = {"ERROR:REGION OBJECT METHOD", std::string(method)};
    lines.insert(lines.end(), details.begin(), details.end());
    tools::print_error_block(lines);
}

constexpr std::string_view kReadMethod = "  ERROR-DETAIL:Abnormal action at Reading File Method.";
constexpr std::string_view kWriteMethod = "  ERROR-DETAIL:Abnormal action at Writing BIN File Method.";

// Every write failure names the BIN file; the reader's or writer's cause is added only when one
// was given.
void write_error(const std::string& path, std::string_view what, std::string_view cause = {}) {
    std::vector<std::string> details{std::string("  ERROR-DETAIL:") + std::string(what),
                                     "  ERROR-DETAIL:Particular attention should be given to \"Region BIN File\".",
                                     "  ERROR-DETAIL:Region BIN File > " + path};
    if (!cause.empty()) details.push_back(tools::cause_detail(cause));
    region_error(kWriteMethod, details);
}

// A time as the list file holds it: six decimals left-aligned in 16 columns.
// Empty when it does not fit the solver's 16-column field.
std::string list_time(double t) { return formats::window_time_field(t); }

}  // namespace

// Only a TPG region takes the topography file name; every other kind keeps an empty one.
Region::Region(RType kind, const PARAM_REGION& p)
    : type(kind),
      tag(tag_of(kind)),
      coordType(p.coordType),
      name(p.regionName),
      regionNo(p.regionNo),
      baseRegionNo(p.baseRegionNo),
      fileName(kind == RType::TPG ? p.topographyFile : std::string()) {}

bool Region::ReadFile() {
    std::printf("\n>>>>>>>>>>>>>>>>>> Region Input:%s\n", fileName.c_str());
    // The binary reader is chosen when ".bin" occurs anywhere after the first character, not only
    // at the end: "a.bin.txt" is read as binary, and ".bin" alone as ASCII.
    const auto bin = fileName.rfind(".bin");
    const bool ok = (bin != std::string::npos && bin > 0) ? ReadBinary() : ReadAscii();
    if (!ok) return false;
    std::printf("nx     :%d\nny     :%d\n", nx, ny);
    std::printf("org_x  :%lf\norg_y  :%lf\n", org_x, org_y);
    std::printf("dx     :%lf\n", static_cast<double>(dx));
    std::printf("dataNum:%lld\n", static_cast<long long>(dataNum));
    std::printf("valMax :%lf\nvalMin :%lf\n", static_cast<double>(valMax), static_cast<double>(valMin));
    std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");
    return true;
}

namespace {

void open_failed(const std::string& file, const std::string& cause) {
    region_error(kReadMethod, {"  ERROR-DETAIL:Can not open file.",
                               "  ERROR-DETAIL:Particular attention should be given to \"Region File\".",
                               "  ERROR-DETAIL:Region File > " + file, tools::cause_detail(cause)});
}

// The count block, and the reader's cause when it has one.
void count_mismatch(const std::string& file, long long values, long long nx, long long ny,
                    const std::string& cause = {}) {
    std::vector<std::string> details{
        "  ERROR-DETAIL:You should check the Format of Region File.", "  ERROR-DETAIL:Region File  > " + file,
        "  ERROR-DETAIL:ALL DATA NUM > " + str(values), "  ERROR-DETAIL:          NX > " + str(nx),
        "  ERROR-DETAIL:          NY > " + str(ny)};
    if (!cause.empty()) details.push_back(tools::cause_detail(cause));
    region_error(kReadMethod, details);
}

void not_finite(const std::string& file) {
    region_error(kReadMethod, {"  ERROR-DETAIL:A value is not a finite number (NaN or infinity).",
                               "  ERROR-DETAIL:Region File > " + file});
}

}  // namespace

bool Region::ReadBinary() {
    formats::BinaryGridReader in;
    const auto status = in.open(fileName, 1, formats::GridValues::FiniteOnly);
    if (status == formats::BinaryGridReader::Status::OpenFailed) {
        open_failed(fileName, in.cause());
        return false;
    }
    std::printf(">>>> Read Binary File\n");
    // The header is kept for the count block below, which reports its nx and ny even when the
    // status is not Ok.
    const formats::GridHeader& h = in.header();
    if (status == formats::BinaryGridReader::Status::NonFinite) {
        not_finite(fileName);
        return false;
    }
    if (status != formats::BinaryGridReader::Status::Ok) {
        // A count or cell size of zero or less, fewer values than the header
        // announces, or a failed read: the reader tells which.
        std::error_code ec;
        // The value count shown is estimated from the file size, at 4 bytes per value after the
        // header. A file 400 bytes longer than the header shows 100; an unreadable size or a file
        // shorter than the header shows 0.
        const auto bytes = std::filesystem::file_size(fileName, ec);
        const long long values = (ec || bytes < formats::kGridHeaderBytes)
                                     ? 0
                                     : static_cast<long long>((bytes - formats::kGridHeaderBytes) / 4);
        count_mismatch(fileName, values, h.nx, h.ny, in.cause());
        return false;
    }
    // The geometry is taken from the header only after every status check has passed.
    org_x = h.x0;
    org_y = h.y0;
    nx = h.nx;
    ny = h.ny;
    dx = h.cell;
    const std::size_t unx = static_cast<std::size_t>(nx), uny = static_cast<std::size_t>(ny);
    data.assign(unx * uny, 0.0f);
    std::vector<float> row(unx);
    // Both bounds start at the infinities so that the first value read replaces them.
    valMax = -std::numeric_limits<float>::infinity();
    valMin = std::numeric_limits<float>::infinity();
    // Each file row holds nx values for one iy and is scattered across the columns. For example,
    // with ny 2, value ix 2 of row iy 1 goes to data[2*2+1] = data[5].
    for (std::size_t iy = 0; iy < uny; ++iy) {
        const auto read = in.read_row(row.data());
        if (read == formats::BinaryGridReader::Status::NonFinite) {
            not_finite(fileName);
            return false;
        }
        if (read != formats::BinaryGridReader::Status::Ok) {
            // The count block shows how many values were read before the failing row, iy*nx.
            count_mismatch(fileName, static_cast<long long>(iy * unx), nx, ny, in.cause());
            return false;
        }
        for (std::size_t ix = 0; ix < unx; ++ix) {
            data[ix * uny + iy] = row[ix];
            valMax = std::max(valMax, row[ix]);
            valMin = std::min(valMin, row[ix]);
        }
    }
    // dataNum is set only on success, but nx, ny and data already hold the new grid's size by
    // then.
    dataNum = static_cast<int64_t>(unx * uny);
    return true;
}

bool Region::ReadAscii() {
    formats::AsciiGridText text;
    std::vector<float> cells;
    formats::AsciiGridOptions options;
    options.values = formats::GridValues::FiniteOnly;
    // Every value token is appended in file order, row by row, so cells ends up y-major, as
    // StoreTransposed expects.
    const auto status = formats::read_ascii_grid(fileName, options, text, [&](const char* token, std::size_t) {
        cells.push_back(static_cast<float>(formats::to_double(token)));
    });
    if (status == formats::AsciiGridStatus::OpenFailed) {
        open_failed(fileName, text.cause);
        return false;
    }
    if (status == formats::AsciiGridStatus::ReadFailed) {
        region_error(kReadMethod, {"  ERROR-DETAIL:Can not read file.", "  ERROR-DETAIL:Region File > " + fileName,
                                   tools::cause_detail(text.cause)});
        return false;
    }
    // The first header line must hold exactly the column and row counts, and the second at least
    // the four corner coordinates. A header fault is reported before any non-finite value.
    if (text.line1.size() != 2 || text.line2.size() < 4) {
        region_error(kReadMethod, {"  ERROR-DETAIL:You should check the Format of Region File.",
                                   "  ERROR-DETAIL:Region File > " + fileName});
        return false;
    }
    if (status == formats::AsciiGridStatus::NonFinite) {
        not_finite(fileName);
        return false;
    }
    const long cols = formats::to_long(text.line1[0].c_str());
    const long rows = formats::to_long(text.line1[1].c_str());
    org_x = formats::to_double(text.line2[0].c_str());
    org_y = formats::to_double(text.line2[1].c_str());
    x_max = formats::to_double(text.line2[2].c_str());
    y_max = formats::to_double(text.line2[3].c_str());
    // The cell size follows from the corner centres: org_x 0, x_max 1000 and 11 columns give 100.
    dx = static_cast<float>((x_max - org_x) / static_cast<double>(cols - 1));
    dy = static_cast<float>((y_max - org_y) / static_cast<double>(rows - 1));
    // The two sizes must be exactly equal as floats. A NaN size, from equal corners over a single
    // column or row, also stops here because NaN never equals itself.
    if (dx != dy) {
        region_error(
            kReadMethod,
            {"  ERROR-DETAIL:You should check the Format of Region File.", "  ERROR-DETAIL:Region File  > " + fileName,
             "  ERROR-DETAIL:          DX > " + str(dx), "  ERROR-DETAIL:          DY > " + str(dy)});
        return false;
    }
    // A cell size of zero (the corners on one point) or less, or an
    // infinite one (a single column), places no cell.
    if (!(std::isfinite(dx) && dx > 0.0f)) {
        region_error(kReadMethod,
                     {"  ERROR-DETAIL:You should check the Format of Region File.",
                      "  ERROR-DETAIL:Region File  > " + fileName, "  ERROR-DETAIL:          DX > " + str(dx),
                      "  ERROR-DETAIL:The cell size must be a positive finite number."});
        return false;
    }
    const long long values = static_cast<long long>(cells.size());
    // The counts must be positive, fit an int and multiply to the number of values read: 11
    // columns by 5 rows need 55 values.
    const bool sizes_ok = cols > 0 && rows > 0 && cols <= INT_MAX && rows <= INT_MAX &&
                          static_cast<long long>(cols) * static_cast<long long>(rows) == values;
    if (!sizes_ok) {
        count_mismatch(fileName, values, cols, rows);
        return false;
    }
    nx = static_cast<int>(cols);
    ny = static_cast<int>(rows);
    // The rule of the binary reader: every grid written from this one must
    // be readable by the next program.
    if (const std::string why = formats::extent_beyond_float({org_x, org_y, nx, ny, dx}); !why.empty()) {
        region_error(kReadMethod,
                     {"  ERROR-DETAIL:You should check the Format of Region File.",
                      "  ERROR-DETAIL:Region File  > " + fileName, tools::cause_detail("the header's " + why)});
        return false;
    }
    dataNum = values;
    // sizes_ok guarantees at least one value, so both iterators can be dereferenced; the order of
    // cells does not matter for the bounds.
    const auto [lo, hi] = std::minmax_element(cells.begin(), cells.end());
    valMin = *lo;
    valMax = *hi;
    StoreTransposed(cells);
    return true;
}

// Turns a y-major list (iy*nx + ix) into the column-major layout the rest of the region uses.
void Region::StoreTransposed(const std::vector<float>& rows) {
    const std::size_t unx = static_cast<std::size_t>(nx), uny = static_cast<std::size_t>(ny);
    data.assign(unx * uny, 0.0f);
    for (std::size_t iy = 0; iy < uny; ++iy)
        for (std::size_t ix = 0; ix < unx; ++ix) data[ix * uny + iy] = rows[iy * unx + ix];
}

// Sets the geometry without touching data or the window grids. dataNum is formed in 64 bits, so
// 50000 by 50000 cells gives 2.5e9 without int overflow.
void Region::Set2dStruct(int nx_, int ny_, double x0, double y0, double cell) {
    nx = nx_;
    ny = ny_;
    org_x = x0;
    org_y = y0;
    dx = static_cast<float>(cell);
    dataNum = static_cast<int64_t>(nx) * static_cast<int64_t>(ny);
}

// Each window grid holds dataNum zeros, so the geometry must be set first; any existing grids are
// replaced.
void Region::InitWindows(std::size_t count) {
    windows.assign(count, InstantVal2d(static_cast<std::size_t>(dataNum), 0.0f));
}

// Gives one path per list entry, in list order, keyed by its valid time and order number, so
// paths[k] belongs to windows[k].
std::vector<std::string> Region::WindowPaths(const std::string& dir, const DynamicParam& list) const {
    std::vector<formats::WindowKey> keys;
    keys.reserve(list.params.size());
    for (const DYNAMIC_PARAM& w : list.params) keys.push_back({w.validTime, w.order});
    return formats::window_grid_paths(dir, tag, name, keys);
}

// Checks every window before writing any file, then writes the grids in list order, then the list
// file. A failure midway leaves the grids already written in place.
bool Region::WriteBINDynamic(const std::string& dir, const DynamicParam& list) const {
    std::printf("\n");
    const std::vector<std::string> paths = WindowPaths(dir, list);
    // Refuse, before any file is written, what the solver could not read back.
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const DYNAMIC_PARAM& w = list.params[k];
        if (list_time(w.validTime).empty() || list_time(w.riseTime).empty()) {
            write_error(paths[k], "Valid time " + str(w.validTime) + " or rise time " + str(w.riseTime) +
                                      " does not fit the 16 columns of the time-window list.");
            return false;
        }
        if (paths[k].size() > kSolverMaxPath) {
            write_error(paths[k], "The path is longer than the " + std::to_string(kSolverMaxPath) +
                                      " characters the solver reads.");
            return false;
        }
        // The solver refuses a grid holding NaN or infinity: none is written.
        const InstantVal2d& grid = windows[k];
        const auto bad = std::find_if(grid.begin(), grid.end(), [](float v) { return !std::isfinite(v); });
        if (bad != grid.end()) {
            // The flat index is reported as (ix, iy): with ny 4, index 10 is cell (2, 2). max(ny,
            // 1) keeps the division defined.
            const auto cell = static_cast<std::size_t>(bad - grid.begin());
            write_error(paths[k], "The grid holds a value that is not a finite number (NaN or infinity).",
                        "cell (" + std::to_string(cell / static_cast<std::size_t>(std::max(ny, 1))) + ", " +
                            std::to_string(cell % static_cast<std::size_t>(std::max(ny, 1))) + ") holds " + str(*bad));
            return false;
        }
    }
    const std::size_t unx = static_cast<std::size_t>(nx), uny = static_cast<std::size_t>(ny);
    std::vector<float> row(unx);
    // Every window file carries the region's own header, so all of them share its geometry.
    const formats::GridHeader header{org_x, org_y, nx, ny, dx};
    for (std::size_t k = 0; k < paths.size(); ++k) {
        std::printf(">>>>>>>>>>>>>>>>>> Write File : %s\n", paths[k].c_str());
        formats::BinaryGridWriter out;
        if (!out.open(paths[k], header)) {
            write_error(paths[k], "Can not open file.", out.cause());
            return false;
        }
        const InstantVal2d& grid = windows[k];
        // Rows are gathered back into file order, the inverse of the reader's scatter.
        for (std::size_t iy = 0; iy < uny; ++iy) {
            for (std::size_t ix = 0; ix < unx; ++ix) row[ix] = grid[ix * uny + iy];
            out.write(row.data(), unx);
        }
        if (!out.close()) {
            write_error(paths[k], "Can not write file.", out.cause());
            return false;
        }
    }
    // The list sits beside the grids as TAG_name.txt, e.g. VRT_r1.txt for tag VRT and region r1.
    const std::string listPath = dir + "/" + tag + "_" + name + ".txt";
    formats::ReplacingFile f;
    if (!f.open(listPath)) {
        write_error(listPath, "Can not open file.", f.cause());
        return false;
    }
    // One line is written per window, in the same order as the grid files.
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const std::string line = formats::window_list_line(list_time(list.params[k].validTime),
                                                           list_time(list.params[k].riseTime), paths[k]);
        std::fputs(line.c_str(), f.get());
    }
    // Success is reported only when the commit succeeds.
    if (!f.commit()) {
        write_error(listPath, "Can not write file.", f.cause());
        return false;
    }
    std::printf("<<<<<<<<<<<<<<<<<< Completed. (%s)\n", tag.c_str());
    return true;
}

// Drops the grid and the filter's work buffers. windows keeps its number of entries, each emptied,
// while nx, ny and dataNum stay, so InitWindows must run again before the grids are used.
void Region::FreeVecMem() {
    data = {};
    work = {};
    parentWork = {};
    for (auto& w : windows) w = {};
}

}  // namespace sourcegen
