// Region grid output: the 2D Binary files and the time-window list files.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "Region.h"
#include "WholeFile.h"
#include "error_report.h"
#include "file.h"
#include "grid_binary.h"
#include "time_window_list.h"

namespace casegen {

namespace {

// The report of a file that could not be written; the cause, when known,
// ends it (a file of that name keeps what it held).
bool write_error(const std::string& path, const char* what, const std::string& cause) {
    // The file's path is always reported. A cause is appended only when known.
    std::vector<std::string> lines{"ERROR:REGION OBJECT METHOD",
                                   "  ERROR-DETAIL:Abnormal action at Writing BIN File Method.",
                                   std::string("  ERROR-DETAIL:") + what,
                                   "  ERROR-DETAIL:Particular attention should be given to \"Region BIN File\".",
                                   "  ERROR-DETAIL:Region BIN File > " + path};
    if (!cause.empty()) lines.push_back(tools::cause_detail(cause));
    tools::print_error_block(lines);
    return false;
}

bool window_error(const std::string& detail) {
    tools::print_error_block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Set Dynamic Method.",
                              "  ERROR-DETAIL:" + detail});
    return false;
}

}  // namespace

// outFile is recorded before opening, so it names the path even when writing fails. Rows run over
// j with i varying fastest. TPG, RCF and LSM write nx floats per row, WBM two int32 values per
// cell, and WBH two floats per cell. Any other type writes the header only.
bool Region::WriteBIN(const std::string& dir) {
    const std::string path = filePath(dir, ".bin");
    std::printf(">>>>>>>>>>>>>>>>>> Write File:%s\n", path.c_str());
    files.outFile = path;
    formats::BinaryGridWriter out;
    const formats::GridHeader header{grid.org_x, grid.org_y, grid.nx, grid.ny, static_cast<float>(grid.GridSize)};
    if (!out.open(path, header)) return write_error(path, "Can not open file.", out.cause());
    std::printf("     FILE_NUM:1/1\n");
    std::printf("    BIN_X_NUM:%d\n", grid.nx);
    std::printf("    BIN_Y_NUM:%d\n", grid.ny);

    const size_t cols = static_cast<size_t>(grid.nx);
    bool ok = true;
    if (type == TPG || type == RCF || type == LSM) {
        std::vector<float> row(cols);
        for (int j = 0; j < grid.ny && ok; ++j) {
            for (size_t i = 0; i < cols; ++i) row[i] = static_cast<float>(grid.values[i][static_cast<size_t>(j)]);
            ok = out.write(row.data(), row.size());
        }
    } else if (type == WBM) {
        // The two face values of each cell sit side by side: face(0,j)[0], face(0,j)[1],
        // face(1,j)[0], and so on.
        std::vector<int32_t> row(2 * cols);
        for (int j = 0; j < grid.ny && ok; ++j) {
            for (size_t i = 0; i < cols; ++i)
                for (size_t k = 0; k < 2; ++k) row[2 * i + k] = grid.faceInts[i][static_cast<size_t>(j)][k];
            ok = out.write(row.data(), row.size());
        }
    } else if (type == WBH) {
        std::vector<float> row(2 * cols);
        for (int j = 0; j < grid.ny && ok; ++j) {
            for (size_t i = 0; i < cols; ++i)
                for (size_t k = 0; k < 2; ++k)
                    row[2 * i + k] = static_cast<float>(grid.faceValues[i][static_cast<size_t>(j)][k]);
            ok = out.write(row.data(), row.size());
        }
    }
    // close is the left operand, so it runs even after a failed row write.
    if (!out.close() || !ok) return write_error(path, "Can not write file.", out.cause());
    std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");
    return true;
}

// A region whose EPSG differs from the source's writes nothing, clears outFile and succeeds.
// Otherwise every window's two times must fit their fixed-width fields, and every grid path must
// fit the solver's limit, before the list is written.
bool Region::SetDynamic(const std::string& dir, const DynamicParam& windowsOfCase, int sourceEpsg) {
    if (id.EPSG != sourceEpsg) {
        files.outFile.clear();
        return true;
    }
    std::printf("\n");
    // One line of the list per window: its two time fields and its grid.
    struct ListLine {
        std::string validTime, riseTime;  // the two time fields
        std::string gridPath;
    };
    const std::vector<DYNAMIC_PARAM>& list = windowsOfCase.params;
    std::vector<formats::WindowKey> keys;
    std::vector<ListLine> lines;
    keys.reserve(list.size());
    for (const DYNAMIC_PARAM& w : list) {
        const std::string valid = formats::window_time_field(w.validTime),
                          rise = formats::window_time_field(w.riseTime);
        // An empty field means the time does not fit. The window's order number identifies it in
        // the report.
        if (valid.empty() || rise.empty()) {
            std::ostringstream detail;
            detail << "Window " << w.order << ": valid time " << w.validTime << " s, rise time " << w.riseTime
                   << " s; each must fit the 16 columns of the time-window list.";
            return window_error(detail.str());
        }
        lines.push_back({valid, rise, {}});
        keys.push_back({w.validTime, w.order});
    }
    // Each window is keyed by its valid time and order. Paths are matched to lines by index.
    const std::vector<std::string> grids = formats::window_grid_paths(dir, tag3(), id.RegionName, keys);
    for (size_t k = 0; k < grids.size(); ++k) {
        if (grids[k].size() > formats::kSolverPathMax)
            return window_error("Path longer than the 256 characters the solver reads: " + grids[k]);
        std::printf(">>>>>>>>>>>>>>>>>> Set File Name:%s\n", grids[k].c_str());
        lines[k].gridPath = grids[k];
    }
    const std::string path = filePath(dir, ".txt");
    std::printf("%s\n", path.c_str());
    files.outFile = path;
    const WholeWrite file = WriteWhole(path, [&](std::FILE* f) {
        bool ok = true;
        for (const ListLine& line : lines) {
            const std::string text = formats::window_list_line(line.validTime, line.riseTime, line.gridPath);
            // fputs comes first, so every line is attempted even after a failed write.
            ok = std::fputs(text.c_str(), f) >= 0 && ok;
        }
        return ok;
    });
    // opened tells an open failure apart from a write failure.
    if (!file.written())
        return write_error(path, file.opened ? "Can not write file." : "Can not open file.", file.cause);
    std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");
    return true;
}

}  // namespace casegen
