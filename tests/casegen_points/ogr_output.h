// Reading shapefiles back with GDAL's ogrinfo.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

using Ring = std::vector<std::pair<double, double>>;

// ogrinfo's report of a shapefile's layer: every feature, or with "-so" the
// summary.
inline std::string ogrinfo(const std::filesystem::path& shp, const std::string& mode = "") {
    std::vector<std::string> args{OGRINFO_PROGRAM, "-ro", "-al"};
    if (!mode.empty()) args.push_back(mode);
    args.push_back(shp.string());
    const auto r = testsupport::run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// The rings of the report's POLYGON lines, in feature order.
inline std::vector<Ring> polygons(const std::string& report) {
    std::vector<Ring> rings;
    for (const std::string& line : testsupport::split_lines(report)) {
        const auto at = line.find("POLYGON ((");
        if (at == std::string::npos) continue;
        std::string coords = line.substr(at + 10);
        coords = coords.substr(0, coords.find("))"));
        for (char& c : coords)
            if (c == ',') c = ' ';
        std::istringstream in(coords);
        Ring ring;
        for (double x, y; in >> x >> y;) ring.emplace_back(x, y);
        rings.push_back(ring);
    }
    return rings;
}

// The values of one attribute, as "  Name (String) = value" lines give them.
inline std::vector<std::string> attribute(const std::string& report, const std::string& field) {
    std::vector<std::string> values;
    for (const std::string& line : testsupport::split_lines(report)) {
        const auto at = line.find("  " + field + " (");
        if (at != 0) continue;
        const auto eq = line.find(") = ");
        if (eq != std::string::npos) values.push_back(line.substr(eq + 4));
    }
    return values;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
