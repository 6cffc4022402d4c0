// Helpers of the sourcegen tests: IWHConf files as the case builder writes
// them, console capture around a call, and reading a 2D Binary grid back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace sgtest {

struct ConfRegion {
    int number = 1;
    std::string name = "R01";
    int base = 0;
    int coordType = 0;
    std::string topography = "topo.bin";
};

struct Conf {
    std::string project = "P";
    std::string destDir = "P/out";
    std::string tolerance = "0.000000";
    std::string horizontal = "0";
    std::string filter = "0";
    std::string faultCoord = "0";
    std::string faultFile = "fault.txt";
    std::string linearType = "-1";
    std::string linearHeight = "0.000000";
    std::string linearWidth = "0.000000";
    std::string count;  // empty: the number of regions
    std::vector<ConfRegion> regions = {ConfRegion{}};

    // Comment line and value line of every item, in the file's order.
    std::vector<std::string> lines() const {
        std::vector<std::string> l;
        auto item = [&](const char* label, const std::string& value) {
            l.emplace_back(label);
            l.push_back(value);
        };
        item("# Project Name", project);
        item("# Dest Directory", destDir);
        item("# Deformation Tolerance", tolerance);
        item("# Hrizontal Deformation", horizontal);
        item("# Hydraulic Filter", filter);
        item("# Fault Coordinate Type (0:Cartesian, 1:Latitude-Longitude)", faultCoord);
        item("# Fault Parameter File", faultFile);
        item("# Linear Wave Type (0:Rectangular, 1:sin wave)", linearType);
        item("# Linear Wave Height[m]", linearHeight);
        item("# Linear Wave Width", linearWidth);
        item("# Total Region Number", count.empty() ? std::to_string(regions.size()) : count);
        for (const ConfRegion& r : regions) {
            item("# Region No.", std::to_string(r.number));
            item("# Region Name", r.name);
            item("# Base Region No.", std::to_string(r.base));
            item("# Region Coordinate Type (0:Cartesian, 1:Latitude-Longitude)", std::to_string(r.coordType));
            item("# Region Topography File Name", r.topography);
        }
        return l;
    }

    std::string text() const {
        std::string t;
        for (const auto& line : lines()) t += line + "\n";
        return t;
    }
};

// The result of a call with what it wrote to standard output and error.
struct Outcome {
    bool ok;
    std::string out;
    std::string err;
};

template <class F>
Outcome captured(F&& f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool ok = f();
    return {ok, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

// A 2D Binary file read back: header fields and values in file order (rows
// from the south, x fastest).
struct Grid {
    double x0 = 0.0, y0 = 0.0;
    int32_t nx = 0, ny = 0;
    float cell = 0.0f;
    std::vector<float> values;
};

inline Grid read_grid(const std::filesystem::path& p) {
    const std::string bytes = testsupport::read_file(p);
    Grid g;
    if (bytes.size() < 28) return g;
    std::memcpy(&g.x0, bytes.data(), 8);
    std::memcpy(&g.y0, bytes.data() + 8, 8);
    std::memcpy(&g.nx, bytes.data() + 16, 4);
    std::memcpy(&g.ny, bytes.data() + 20, 4);
    std::memcpy(&g.cell, bytes.data() + 24, 4);
    g.values.resize((bytes.size() - 28) / 4);
    std::memcpy(g.values.data(), bytes.data() + 28, g.values.size() * 4);
    return g;
}

}  // namespace sgtest
