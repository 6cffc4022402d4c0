// Region grid output: the 2D Binary files and the time-window list files.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "Region.h"
#include "error_report.h"
#include "grid_binary.h"
#include "window_grid.h"

namespace casegen {

namespace {

bool write_error(const std::string& path, const char* what) {
    tools::print_error_block({"ERROR:REGION OBJECT METHOD",
                              "  ERROR-DETAIL:Abnormal action at Writing BIN File Method.",
                              std::string("  ERROR-DETAIL:") + what,
                              "  ERROR-DETAIL:Particular attention should be given to \"Region BIN File\".",
                              "  ERROR-DETAIL:Region BIN File > " + path});
    return false;
}

bool window_error(const std::string& detail) {
    tools::print_error_block({"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Set Dynamic Method.",
                              "  ERROR-DETAIL:" + detail});
    return false;
}

}  // namespace

bool Region::WriteBIN(const std::string& dir) {
    const std::string path = dir + "/" + tag3() + "_" + id.RegionName + ".bin";
    std::printf(">>>>>>>>>>>>>>>>>> Write File:%s\n", path.c_str());
    files.outFile = path;
    tools::BinaryGridWriter out;
    const tools::GridHeader header{grid.org_x, grid.org_y, grid.nx, grid.ny, static_cast<float>(grid.GridSize)};
    if (!out.open(path, header)) {
        out.close();
        return write_error(path, "Can not open file.");
    }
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
    if (!out.close() || !ok) return write_error(path, "Can not write file.");
    std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");
    return true;
}

bool Region::SetDynamic(const std::string& dir, const DynamicParam& windowsOfCase, int sourceEpsg) {
    if (id.EPSG != sourceEpsg) {
        files.outFile.clear();
        return true;
    }
    std::printf("\n");
    // One line of the list per window: its two time fields and its grid.
    struct ListLine {
        std::string times;
        std::string gridPath;
    };
    const std::vector<DYNAMIC_PARAM>& list = windowsOfCase.params;
    std::vector<tools::WindowKey> keys;
    std::vector<ListLine> lines;
    keys.reserve(list.size());
    for (const DYNAMIC_PARAM& w : list) {
        const std::string valid = tools::window_time_field(w.validTime), rise = tools::window_time_field(w.riseTime);
        if (valid.empty() || rise.empty()) {
            std::ostringstream detail;
            detail << "Window " << w.order << ": valid time " << w.validTime << " s, rise time " << w.riseTime
                   << " s; each must fit the 16 columns of the time-window list.";
            return window_error(detail.str());
        }
        lines.push_back({valid + rise, {}});
        keys.push_back({w.validTime, w.order});
    }
    const std::vector<std::string> grids = tools::window_grid_paths(dir, tag3(), id.RegionName, keys);
    for (size_t k = 0; k < grids.size(); ++k) {
        if (grids[k].size() > tools::kSolverPathMax)
            return window_error("Path longer than the 256 characters the solver reads: " + grids[k]);
        std::printf(">>>>>>>>>>>>>>>>>> Set File Name:%s\n", grids[k].c_str());
        lines[k].gridPath = grids[k];
    }
    const std::string path = dir + "/" + tag3() + "_" + id.RegionName + ".txt";
    std::printf("%s\n", path.c_str());
    files.outFile = path;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return write_error(path, "Can not open file.");
    bool ok = true;
    for (const ListLine& line : lines)
        ok = std::fprintf(f, "%s%s\n", line.times.c_str(), line.gridPath.c_str()) > 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) return write_error(path, "Can not write file.");
    std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");
    return true;
}

}  // namespace casegen
