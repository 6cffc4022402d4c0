// What the end-to-end tests of casegen share: a copy of the two-region case
// in a scratch directory, reading grids back, the window grids sourcegen
// would write, and the table of broken cases.
#pragma once

#include <gdal.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "test_support.h"

namespace e2e {

namespace fs = std::filesystem;

inline const fs::path kData = fs::path(CASEGEN_DATA) / "two_region";

// A copy of the two-region case in a scratch directory.
struct Case {
    testsupport::TempDir dir;
    Case() {
        for (const auto& e : fs::directory_iterator(kData)) fs::copy(e.path(), dir / e.path().filename().string());
    }
    fs::path operator/(const std::string& name) const { return dir / name; }
    // Replaces the first occurrence of `from` in a file of the case.
    void edit(const std::string& file, const std::string& from, const std::string& to) const {
        std::string text = testsupport::read_file(dir / file);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        testsupport::write_file(dir / file, text);
    }
    testsupport::RunResult run() const { return testsupport::run({CASEGEN, "case.xml"}, dir.path()); }
};

// Values of a 2D ASCII file of the case, in file order.
inline std::vector<float> ascii_values(const fs::path& p) {
    std::istringstream in(testsupport::read_file(p));
    std::string line;
    std::vector<float> v;
    int data_line = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '#') continue;
        if (++data_line <= 2) continue;
        std::istringstream fields(line);
        for (float x; fields >> x;) v.push_back(x);
    }
    return v;
}

// Reads a 2D Binary grid through a GDAL raw VRT that skips the 28-byte
// header: `values` per cell (2 for a face grid), Int32 for an integer T,
// else Float32.
template <class T = float>
std::vector<T> gdal_values(const fs::path& grid, int nx, int ny, int values = 1) {
    const fs::path vrt = grid.string() + ".vrt";
    constexpr bool whole = std::is_integral_v<T>;
    std::vector<T> v(static_cast<size_t>(nx) * ny * values);
    GDALAllRegister();
    for (int k = 0; k < values; ++k) {
        std::ostringstream x;
        x << "<VRTDataset rasterXSize=\"" << nx << "\" rasterYSize=\"" << ny << "\">"
          << "<VRTRasterBand dataType=\"" << (whole ? "Int32" : "Float32")
          << "\" band=\"1\" subClass=\"VRTRawRasterBand\">"
          << "<SourceFilename relativeToVRT=\"0\">" << grid.string() << "</SourceFilename>"
          << "<ImageOffset>" << 28 + 4 * k << "</ImageOffset><PixelOffset>" << 4 * values
          << "</PixelOffset><LineOffset>" << 4 * values * nx << "</LineOffset>"
          << "<ByteOrder>LSB</ByteOrder></VRTRasterBand></VRTDataset>";
        testsupport::write_file(vrt, x.str());
        GDALDatasetH ds = GDALOpen(vrt.c_str(), GA_ReadOnly);
        EXPECT_NE(ds, nullptr);
        if (!ds) return {};
        // Face k of every cell lands at every `values`-th place.
        const CPLErr e = GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, nx, ny, v.data() + k, nx, ny,
                                      whole ? GDT_Int32 : GDT_Float32, 4 * values, 4 * values * nx);
        EXPECT_EQ(e, CE_None);
        GDALClose(ds);
    }
    return v;
}

// The window grids that sourcegen writes, all zero.
inline void zero_windows(const Case& c, const std::string& region, double x0, double y0, int nx, int ny, float cell) {
    for (const char* tag : {"IWH", "VRT"})
        testsupport::write_grid(c / ("proj/case/" + std::string(tag) + "_" + region + "_0000s.bin"), x0, y0, nx, ny,
                                cell, std::vector<float>(static_cast<size_t>(nx) * ny, 0.0f));
}

inline std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

// A case broken one way, and how casegen must end.
struct Broken {
    const char* what;
    std::function<void(const Case&)> make;
    std::string codeLine;
    std::string detail;  // a line of the member's report, or empty
};

inline void PrintTo(const Broken& b, std::ostream* os) { *os << b.what; }

class CasegenError : public testing::TestWithParam<Broken> {};

}  // namespace e2e
