#include "ConfReader.h"

#include <cstdio>

#include "error_report.h"
#include "text_input.h"

namespace sourcegen {

namespace {

// Reads items one by one. An item whose value line is missing, begins with
// "#" or holds no token stops the reading: no later line takes its place.
class ItemReader {
public:
    explicit ItemReader(formats::LineReader& in) : in_(in) {}

    // The value line of the next item, or false when it has no value.
    bool line(std::string& value) {
        std::string comment;
        if (!in_.next(comment) || !in_.next(value)) return false;
        return !formats::is_comment(value);
    }

    // The first token of the next item's value line, echoed on its own line.
    bool token(std::string& value) {
        std::string text;
        if (!line(text)) return false;
        const auto begin = text.find_first_not_of(kSeparators);
        if (begin == std::string::npos) return false;
        value = text.substr(begin, text.find_first_of(kSeparators, begin) - begin);
        std::printf("%s\n", value.c_str());
        return true;
    }

private:
    static constexpr const char* kSeparators = " \t\r\n";
    formats::LineReader& in_;
};

void format_error(const std::string& detail) {
    std::printf(" *** Conf File Format Error *** \n");
    std::vector<std::string> lines = {"ERROR:PARAMETER FILE IS INCONSISTENCY",
                                      "  ERROR-DETAIL:Abnormal action at Reading Parameter File Method."};
    if (!detail.empty()) lines.push_back("  ERROR-DETAIL:" + detail);
    tools::print_error_block(lines);
}

}  // namespace

bool ConfReader::readParam() {
    formats::LineReader in(std::string::npos);
    if (!in.open(confFile)) {
        tools::print_error_block({"ERROR:PARAMETER FILE IS INCONSISTENCY",
                                  "  ERROR-DETAIL:Abnormal action at Reading Parameter File Method."});
        return false;
    }
    std::printf(">>>>>>>>> Read Conf File : %s\n", confFile.c_str());
    ItemReader items(in);

    std::string g[10];
    for (auto& v : g)
        if (!items.token(v)) return format_error(""), false;
    projectName = g[0];
    destDir = g[1];
    // Reals that are not finite numbers would pass every later check.
    const std::pair<int, const char*> reals[] = {
        {2, "Deformation Tolerance"}, {8, "Linear Wave Height[m]"}, {9, "Linear Wave Width"}};
    for (const auto& [k, item] : reals) {
        double value = 0.0;
        if (!formats::to_finite_double(g[k].c_str(), value))
            return format_error(confFile + ", item \"" + item + "\": not a finite number > " + g[k]), false;
    }
    tolerance = formats::to_double(g[2].c_str());
    horizontalFlag = formats::to_int32(g[3].c_str());
    hydraulicFilterFlag = formats::to_int32(g[4].c_str());
    faults.push_back({formats::to_int32(g[5].c_str()), g[6]});
    linear.type = formats::to_int32(g[7].c_str());
    linear.height = formats::to_double(g[8].c_str());
    linear.width = formats::to_double(g[9].c_str());

    std::string count_line;
    if (!items.line(count_line)) return format_error(""), false;
    const long count = formats::to_long(count_line.c_str());
    for (long n = 0; n < count; ++n) {
        std::string v[5];
        for (auto& item : v)
            if (!items.token(item)) return format_error(""), false;
        PARAM_REGION r;
        r.regionNo = formats::to_int32(v[0].c_str());
        r.regionName = v[1];
        r.baseRegionNo = formats::to_int32(v[2].c_str());
        r.coordType = formats::to_int32(v[3].c_str());
        r.topographyFile = v[4];
        regions.emplace(r.regionNo, r);  // a repeated number keeps the first block
    }
    in.close();

    // A child is computed from its parent's finished grids, so the parent
    // must be a region of the file processed before it.
    for (const auto& [no, r] : regions) {
        if (r.baseRegionNo > 0 && (r.baseRegionNo >= no || !regions.contains(r.baseRegionNo))) {
            format_error("Region No. " + std::to_string(no) + " names Base Region No. " +
                         std::to_string(r.baseRegionNo) + ", which is not a region numbered below it.");
            return false;
        }
    }
    return true;
}

}  // namespace sourcegen
