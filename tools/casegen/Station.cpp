#include "Station.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>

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

// What a refused name may not be.
std::string nameRuleText(const NameRule& rule) {
    std::string text = " (";
    if (!rule.cutLonger) text += "at most " + std::to_string(rule.keep) + " characters; ";
    if (rule.quoteInside) return text + "no blank, comma, slash or control character; no quote at its start)";
    return text + "no blank, comma, slash, quote or control character)";
}

// The line without its line feed and one carriage return before it.
void dropLineEnd(std::string& line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

bool ReadsAsRepeatCount(const std::string& name) {
    const size_t star = name.find('*');
    return star != std::string::npos && star > 0 && name.find_first_not_of("0123456789") == star;
}

bool IsSolverName(const std::string& name, const NameRule& rule) {
    if (!rule.cutLonger && name.size() > rule.keep) return false;
    if (!name.empty() && (name.front() == '\'' || name.front() == '"')) return false;
    for (unsigned char c : name)
        if (std::isspace(c) || c == ',' || c == '/' || (!rule.quoteInside && (c == '\'' || c == '"'))) return false;
    return FirstControl(name) < 0 && !ReadsAsRepeatCount(name);
}

std::string KeptName(const std::string& name, const NameRule& rule) {
    if (!rule.cutLonger || name.size() <= rule.keep) return name;
    auto continues = [&](size_t k) { return (static_cast<unsigned char>(name[k]) & 0xc0) == 0x80; };
    // Back to the first byte of the character the cut falls in (at most
    // three bytes follow it); bytes that are no UTF-8 are cut where they fall.
    size_t cut = rule.keep;
    for (int back = 0; back < 3 && cut > 0 && continues(cut); ++back) --cut;
    if (continues(cut)) cut = rule.keep;
    return name.substr(0, cut);
}

Station::Station(const XML_STATION& element, const NameRule& rule)
    : EPSG(element.EPSG), fileName(element.FileName), nameRule(rule) {}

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
    struct KeptLine {
        size_t line;  // where the name first stands
        bool cut;     // it was longer
    };
    std::map<std::string, KeptLine> kept;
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
        const std::string name = col[2];
        // The solver reads names list-directed: a blank, comma or slash would
        // end or garble the record, a quote at the start opens a quoted item
        // and digits before "*" a repeat count.
        if (ReadsAsRepeatCount(name))
            return stationError({"  ERROR-DETAIL:Point name > " + Printable(name) +
                                 " (digits and \"*\" at its start are a repeat count to the solver)"});
        if (!IsSolverName(name, nameRule))
            return stationError({"  ERROR-DETAIL:Point name > " + Printable(name) + nameRuleText(nameRule)});
        p.name = KeptName(name, nameRule);
        // Two names that are the same only once cut give two series of one
        // name: allowed, but likely not what the list meant.
        const auto [first, added] = kept.try_emplace(p.name, KeptLine{in.line_number(), p.name != name});
        if (!added && (first->second.cut || p.name != name)) {
            std::cout.flush();
            std::fprintf(
                stderr,
                " WARNING:Station names of lines %zu and %zu of %s are the same in their first %zu characters > %s\n",
                first->second.line, in.line_number(), Printable(fileName).c_str(), nameRule.keep,
                Printable(p.name).c_str());
        }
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
