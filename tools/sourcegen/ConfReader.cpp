#include "ConfReader.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "error_report.h"
#include "text_input.h"

namespace sourcegen {

namespace {

// The items of the file in order: the run's ten, the region count, then the
// five of each region.
constexpr const char* kRunItems[] = {"Project Name",           "Dest Directory",   "Deformation Tolerance",
                                     "Horizontal Deformation", "Hydraulic Filter", "Fault Coordinate Type",
                                     "Fault Parameter File",   "Linear Wave Type", "Linear Wave Height[m]",
                                     "Linear Wave Width"};
constexpr const char* kCountItem = "Total Region Number";
constexpr const char* kRegionItems[] = {"Region No.", "Region Name", "Base Region No.", "Region Coordinate Type",
                                        "Region Topography File Name"};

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
    tools::print_error_block({"ERROR:PARAMETER FILE IS INCONSISTENCY",
                              "  ERROR-DETAIL:Abnormal action at Reading Parameter File Method.", detail});
}

}  // namespace

bool ConfReader::readParam() {
    formats::LineReader in(std::string::npos);
    if (!in.open(confFile)) {
        tools::print_error_block({"ERROR:PARAMETER FILE IS INCONSISTENCY",
                                  "  ERROR-DETAIL:Abnormal action at Reading Parameter File Method.",
                                  "  ERROR-DETAIL:" + confFile + ": cannot open: " + in.cause()});
        return false;
    }
    std::printf(">>>>>>>>> Read Conf File : %s\n", confFile.c_str());
    ItemReader items(in);
    // The refusal of an item: the file, the item and why.
    const auto refuse = [&](const char* item, const std::string& why) {
        format_error("  ERROR-DETAIL:" + confFile + ", item \"" + item + "\": " + why);
        return false;
    };
    // An item without a value: the file ended, its reading failed, or its
    // value line is empty or a comment.
    const auto missing = [&](const char* item) {
        return refuse(item, in.failed() ? "cannot read: " + in.cause() : std::string("no value"));
    };
    // Integers are read like atol, but one whose magnitude does not fit the
    // 32 bits it is kept in is refused rather than wrapped around.
    const auto integer = [&](const char* item, const std::string& text, int32_t& value) {
        const long v = formats::to_long(text.c_str());
        if (v < INT32_MIN || v > INT32_MAX) return refuse(item, "does not fit a 32-bit integer > " + text);
        value = static_cast<int32_t>(v);
        return true;
    };

    std::string g[10];
    for (std::size_t k = 0; k < 10; ++k)
        if (!items.token(g[k])) return missing(kRunItems[k]);
    // Reals that are not finite numbers would pass every later check.
    for (const std::size_t k : {2, 8, 9}) {
        double value = 0.0;
        if (!formats::to_finite_double(g[k].c_str(), value))
            return refuse(kRunItems[k], "not a finite number > " + g[k]);
    }
    // The wave height is added to single-precision grids.
    if (std::fabs(formats::to_double(g[8].c_str())) > FLT_MAX)
        return refuse(kRunItems[8], "does not fit single precision > " + g[8]);
    int32_t ints[10] = {};
    for (const std::size_t k : {3, 4, 5, 7})
        if (!integer(kRunItems[k], g[k], ints[k])) return false;
    projectName = g[0];
    destDir = g[1];
    tolerance = formats::to_double(g[2].c_str());
    horizontalFlag = ints[3];
    hydraulicFilterFlag = ints[4];
    faults.push_back({ints[5], g[6]});
    linear.type = ints[7];
    linear.height = formats::to_double(g[8].c_str());
    linear.width = formats::to_double(g[9].c_str());

    std::string count_line;
    if (!items.line(count_line)) return missing(kCountItem);
    std::string count_text = count_line;
    while (!count_text.empty() && (count_text.back() == '\n' || count_text.back() == '\r')) count_text.pop_back();
    int32_t count = 0;
    if (!integer(kCountItem, count_text, count)) return false;
    // A run without a region writes nothing: refused rather than reported as done.
    if (count <= 0) return refuse(kCountItem, "there must be at least one region > " + count_text);
    for (int32_t n = 0; n < count; ++n) {
        std::string v[5];
        for (std::size_t k = 0; k < 5; ++k)
            if (!items.token(v[k])) return missing(kRegionItems[k]);
        PARAM_REGION r;
        if (!integer(kRegionItems[0], v[0], r.regionNo) || !integer(kRegionItems[2], v[2], r.baseRegionNo) ||
            !integer(kRegionItems[3], v[3], r.coordType))
            return false;
        r.regionName = v[1];
        r.topographyFile = v[4];
        // A repeated number keeps the first block. The later one is dropped
        // with a warning: its region gets no grids, and lists of an earlier
        // run under its name would otherwise feed the solver unnoticed.
        if (!regions.emplace(r.regionNo, r).second) {
            std::fflush(stdout);  // the warning follows the block's echo on a terminal
            std::fprintf(stderr,
                         " WARNING:%s, region block %d (%s): Region No. %d repeats an earlier block; this block is "
                         "dropped.\n",
                         confFile.c_str(), n + 1, r.regionName.c_str(), r.regionNo);
            std::fflush(stderr);
        }
    }
    in.close();

    // A child is computed from its parent's finished grids, so the parent
    // must be a region of the file processed before it.
    for (const auto& [no, r] : regions) {
        if (r.baseRegionNo > 0 && (r.baseRegionNo >= no || !regions.contains(r.baseRegionNo))) {
            format_error("  ERROR-DETAIL:Region No. " + std::to_string(no) + " names Base Region No. " +
                         std::to_string(r.baseRegionNo) + ", which is not a region numbered below it.");
            return false;
        }
    }
    return true;
}

}  // namespace sourcegen
