// Land map of a region: sea joined to the grid border, land, and land below
// the tide level that the sea reaches; and the tide level coded in the name
// of a land map file.
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Region.h"
#include "error_report.h"

namespace casegen {

namespace {

constexpr float kUndecided = -1.0f;
constexpr float kSea = 0.0f;
constexpr float kLand = 1.0f;
constexpr float kTideLand = 2.0f;

// The eight neighbours of a cell.
constexpr int kSteps[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// Work grids of one call, flat with cell (i, j) at i * ny + j.
class LandMapWork {
public:
    LandMapWork(int nx, int ny)
        : nx_(nx),
          ny_(ny),
          cells_(static_cast<size_t>(nx) * static_cast<size_t>(ny)),
          e(cells_),
          value(cells_),
          north_(cells_),
          east_(cells_) {
        queue_.reserve(cells_);
    }

    size_t at(int i, int j) const { return static_cast<size_t>(i) * static_cast<size_t>(ny_) + static_cast<size_t>(j); }
    bool interior(int i, int j) const { return i >= 1 && i <= nx_ - 2 && j >= 1 && j <= ny_ - 2; }

    // The faces that block this pass: element 0 north, element 1 east.
    void takeFaces(const FaceInts& faces) {
        for (int i = 0; i < nx_; ++i)
            for (int j = 0; j < ny_; ++j) {
                north_[at(i, j)] = faces[i][j][0];
                east_[at(i, j)] = faces[i][j][1];
            }
    }

    void seed(int i, int j) { queue_.push_back(at(i, j)); }

    // Spreads `mark` from the queued cells into interior cells that `joins`
    // accepts, through open faces; the cells reached are exactly those the
    // repeated sweeps would reach, since each pass only ever adds cells.
    template <class Joins>
    void spread(float mark, Joins joins) {
        for (size_t head = 0; head < queue_.size(); ++head) {
            const int pi = static_cast<int>(queue_[head] / static_cast<size_t>(ny_));
            const int pj = static_cast<int>(queue_[head] % static_cast<size_t>(ny_));
            for (const auto& s : kSteps) {
                const int qi = pi + s[0], qj = pj + s[1];
                if (!interior(qi, qj) || !joins(at(qi, qj)) || !open(qi, qj, -s[0], -s[1])) continue;
                value[at(qi, qj)] = mark;
                queue_.push_back(at(qi, qj));
            }
        }
        queue_.clear();
    }

private:
    // No blocking face between two cells side by side.
    bool crossable(int i, int j, int di, int dj) const {
        if (di == 1) return east_[at(i, j)] == 0;
        if (di == -1) return east_[at(i - 1, j)] == 0;
        if (dj == 1) return north_[at(i, j)] == 0;
        return north_[at(i, j - 1)] == 0;
    }

    // Cell (i, j) is open to its neighbour (i + di, j + dj); a diagonal
    // neighbour through either side cell.
    bool open(int i, int j, int di, int dj) const {
        if (di == 0 || dj == 0) return crossable(i, j, di, dj);
        return (crossable(i, j, di, 0) && crossable(i + di, j, 0, dj)) ||
               (crossable(i, j, 0, dj) && crossable(i, j + dj, di, 0));
    }

    int nx_, ny_;
    size_t cells_;

public:
    std::vector<float> e;      // elevation, single precision
    std::vector<float> value;  // the map being made

private:
    std::vector<int> north_, east_;
    std::vector<size_t> queue_;
};

}  // namespace

bool Region::MakeLandMap(const CellValues& topo, const FaceInts& cldFaces, const FaceInts& wbmFaces, int tideCm) {
    const float tide = static_cast<float>(static_cast<double>(tideCm) * 0.01);
    std::unique_ptr<LandMapWork> work;
    try {
        work = std::make_unique<LandMapWork>(grid.nx, grid.ny);
    } catch (const std::bad_alloc&) {
        tools::print_error_block(
            {"ERROR:REGION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Making Land Map Method."});
        return false;
    }
    LandMapWork& w = *work;
    for (int i = 0; i < grid.nx; ++i)
        for (int j = 0; j < grid.ny; ++j) {
            const size_t k = w.at(i, j);
            w.e[k] = static_cast<float>(topo[i][j]);
            w.value[k] = w.e[k] < 0.0f ? kUndecided : kLand;
        }

    // Sea pass: from the border cells below 0 m, not across construction lines.
    w.takeFaces(cldFaces);
    for (int i = 0; i < grid.nx; ++i)
        for (int j = 0; j < grid.ny; ++j) {
            const bool border = i == 0 || j == 0 || i == grid.nx - 1 || j == grid.ny - 1;
            if (border && w.e[w.at(i, j)] < 0.0f) {
                w.value[w.at(i, j)] = kSea;
                w.seed(i, j);
            }
        }
    w.spread(kSea, [&](size_t k) { return w.value[k] == kUndecided; });
    for (float& v : w.value)
        if (v == kUndecided) v = kLand;

    // Tide pass: from the sea over land below the tide, not across wave breakers.
    for (float& x : w.e) x = x - tide;
    w.takeFaces(wbmFaces);
    for (int i = 0; i < grid.nx; ++i)
        for (int j = 0; j < grid.ny; ++j)
            if (w.value[w.at(i, j)] == kSea) w.seed(i, j);
    w.spread(kTideLand, [&](size_t k) { return w.value[k] == kLand && w.e[k] < 0.0f; });

    for (int i = 0; i < grid.nx; ++i)
        for (int j = 0; j < grid.ny; ++j) grid.values[i][j] = w.value[w.at(i, j)];
    return true;
}

bool Region::CheckFileNameTide(int tideCm) {
    auto fail = [](std::initializer_list<std::string_view> lines) {
        std::vector<std::string> block{"ERROR:REGION OBJECT METHOD",
                                       "  ERROR-DETAIL:Abnormal action at Check Tide Method."};
        block.insert(block.end(), lines.begin(), lines.end());
        tools::print_error_block(block);
        return false;
    };
    if (type != LSM) return fail({});
    // Only the file's own name codes the tide, never a directory above it.
    const size_t slash = files.fileName.rfind('/');
    const std::string name = slash == std::string::npos ? files.fileName : files.fileName.substr(slash + 1);
    auto coded = [&](size_t at) { return std::strtol(name.substr(at + 2, 3).c_str(), nullptr, 10); };
    long level = 0;
    if (const size_t p = name.rfind("_P"); p != std::string::npos) {
        level = coded(p);
    } else if (const size_t m = name.rfind("_M"); m != std::string::npos) {
        level = -coded(m);
    } else {
        return fail({"  ERROR-DETAIL:Particular attention should be given to \"Land Map file Name\" ."});
    }
    if (level != tideCm)
        return fail(
            {"  ERROR-DETAIL:TideWaterLevel(XML file)& Land Map File Name is INCONSISTENCY .",
             "  ERROR-DETAIL:Particular attention should be given to \"XML file \" and \"Land Map file Name\" ."});
    return true;
}

}  // namespace casegen
