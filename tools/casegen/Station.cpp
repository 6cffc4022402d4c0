#include "Station.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "Shapefile.h"
#include "TextSafety.h"
#include "WholeFile.h"
#include "error_report.h"
#include "file.h"
#include "text_input.h"

namespace casegen {

namespace {

constexpr size_t kLeastColumns = 3;

bool stationError(std::initializer_list<std::string_view> details) {
    std::vector<std::string> lines{"ERROR:STATION OBJECT METHOD",
                                   "  ERROR-DETAIL:Abnormal action at Reading File Method."};
    lines.insert(lines.end(), details.begin(), details.end());
    tools::print_error_block(lines);
    return false;
}

// The line without its line feed and one carriage return before it.
void dropLineEnd(std::string& line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

bool IsSolverName(const std::string& name, size_t maxLength) {
    if (name.size() > maxLength) return false;
    for (unsigned char c : name)
        if (std::isspace(c) || c == ',' || c == '/' || c == '\'' || c == '"') return false;
    return FirstControl(name) < 0;
}

Station::Station(const XML_STATION& element, size_t maxName)
    : EPSG(element.EPSG), fileName(element.FileName), nameMax(maxName) {}

bool Station::ReadFile() {
    std::cout << "\n>>>>>>>>>>>>>>>>>> Station Input:" << std::endl;
    formats::LineReader in(formats::kWholeLine);
    if (!in.open(fileName)) {
        // A list that does not exist is no error; one that exists and cannot
        // be read is: its points would be lost without a word.
        std::error_code missing;
        if (std::filesystem::exists(fileName, missing))
            return stationError(
                {"  ERROR-DETAIL:Can not open file.", tools::cause_detail(fileName + ": " + in.cause())});
        std::cout.flush();
        std::fputs(
            " WARNING:Can not open file.\n"
            " WARNING:Particular attention should be given to \"Station File\".\n",
            stderr);
        std::cout << "<<<<<<<<<<<<<<<<<< Completed." << std::endl;
        return true;
    }
    std::string line;
    std::vector<const char*> col;
    while (in.next_data(line)) {
        dropLineEnd(line);
        formats::split_tokens(line, col);
        if (col.size() < kLeastColumns)
            return stationError({"  ERROR-DETAIL:You should check the Format of Station File."});
        PosXY p;
        for (size_t k = 0; k < 2; ++k)
            if (!formats::to_finite_double(col[k], k == 0 ? p.x : p.y))
                return stationError({"  ERROR-DETAIL:You should check the Format of Station File.",
                                     formats::not_finite_detail(fileName, in.line_number(), k + 1, col[k])});
        p.name = col[2];
        // The solver reads names list-directed: a blank, comma, slash or quote
        // would end or garble the record, and it keeps nameMax characters only.
        if (!IsSolverName(p.name, nameMax))
            return stationError({"  ERROR-DETAIL:Point name > " + Printable(p.name) + " (at most " +
                                 std::to_string(nameMax) +
                                 " characters; no blank, comma, slash, quote or control character)"});
        points.push_back(p);
    }
    if (in.failed())
        return stationError({"  ERROR-DETAIL:Can not read file.", tools::cause_detail(fileName + ": " + in.cause())});
    in.close();
    std::cout << "Input " << points.size() << "Stations.\n";
    std::cout << "<<<<<<<<<<<<<<<<<< Completed." << std::endl;
    return true;
}

bool Station::MakeShapefile(const std::string& path) {
    Shapefile shp;
    bool ok = shp.create(path, Shapefile::POINT, static_cast<uint32_t>(EPSG));
    for (size_t k = 0; ok && k < points.size(); ++k)
        ok = shp.writePoint(points[k].name, Point{points[k].x, points[k].y});
    if (shp.finish(ok, points.size())) return true;
    tools::print_error_block({"ERROR:STATION OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Make Shapefile Method.",
                              "  ERROR-DETAIL:Can not write file > " + path});
    return false;
}

bool Station::WriteBestPoints(const std::string& path, const std::vector<Station>& lists) {
    constexpr std::string_view kAttention = "  ERROR-DETAIL:Particular attention should be given to \" \".";
    const WholeWrite file = WriteWhole(path, [&](std::FILE* f) {
        bool ok = true;
        for (const Station& list : lists)
            for (const PosXY& p : list.points)
                ok = std::fprintf(f, "%d, %d, %s, %d\n", p.i + 1, p.j + 1, p.name.c_str(), p.regionNo) >= 0 && ok;
        return ok;
    });
    if (!file.opened) return stationError({kAttention, tools::cause_detail(file.cause)});
    if (!file.written())
        return stationError(
            {kAttention, "  ERROR-DETAIL:Can not write file > " + path, tools::cause_detail(file.cause)});
    return true;
}

}  // namespace casegen
