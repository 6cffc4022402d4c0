/*
 * Reads the rupture time windows from which the regions' window lists are sized. ReadFile takes
 * each data line of at least three columns as order, valid time and rise time. It refuses times
 * that are not finite, and flags a window for the echo when it starts at or before 0 or before
 * maxTime. SetZero gives the single zero window of a case without a file. Both append to params,
 * so a second call would double the windows.
 */
#include "DynamicParam.h"

#include <iostream>

#include "error_report.h"
#include "text_input.h"

namespace casegen {

DynamicParam::DynamicParam(const XML_DYNAMIC& record) : fileName(record.FileName), hasFile(!record.FileName.empty()) {}

bool DynamicParam::ReadFile(double maxTime) {
    std::cout << "\n>>>>>>>>>>>>> Fault Dynamic Parameter Input:" << std::endl;
    // Every failure prints one block, the two fixed header lines followed by the given details,
    // and makes ReadFile return false.
    auto fail = [](std::initializer_list<std::string_view> details) {
        std::vector<std::string> lines{"ERROR:DYNAMICPARAM OBJECT METHOD",
                                       "  ERROR-DETAIL:Abnormal action at Reading File Method."};
        lines.insert(lines.end(), details.begin(), details.end());
        tools::print_error_block(lines);
        return false;
    };
    formats::LineReader in(FILE_MAX_PATH);
    if (!in.open(fileName))
        return fail({"  ERROR-DETAIL:Can not open file.",
                     "  ERROR-DETAIL:Particular attention should be given to \"Dynamic Parameter File\".",
                     tools::cause_detail(fileName + ": " + in.cause())});
    // Reset on each read; nothing in this file sets it to any other value.
    maxEndTime = 0.0;
    std::string line;
    std::vector<const char*> tok;
    while (in.next_data(line)) {
        formats::split_tokens(line, tok);
        if (tok.size() < 3) return fail({"  ERROR-DETAIL:You should check the Format of Dynamic Parameter File."});
        DYNAMIC_PARAM w;
        w.order = formats::to_int32(tok[0]);
        // k + 1 in the detail is the 1-based column of the bad value: 2 for valid time and 3 for
        // rise time.
        for (size_t k = 1; k <= 2; ++k)
            if (!formats::to_finite_double(tok[k], k == 1 ? w.validTime : w.riseTime))
                return fail({"  ERROR-DETAIL:You should check the Format of Dynamic Parameter File.",
                             formats::not_finite_detail(fileName, in.line_number(), k + 1, tok[k])});
        // Example with maxTime 10: valid times 5 and -1 are flagged, 12 is not. The flag only
        // chooses which windows are echoed below; unflagged windows stay in params.
        w.flag = w.validTime <= 0.0 || w.validTime < maxTime;
        params.push_back(w);
    }
    // A read error, as opposed to the end of the data, is only known after the loop and is
    // reported with the reader's cause.
    if (in.failed())
        return fail({"  ERROR-DETAIL:Can not read file.", tools::cause_detail(fileName + ": " + in.cause())});
    in.close();
    for (const DYNAMIC_PARAM& w : params) {
        if (!w.flag) continue;
        std::cout << "order       :" << w.order << "\n";
        std::cout << " valid time :" << w.validTime << "\n";
        std::cout << " rise  time :" << w.riseTime << "\n";
    }
    std::cout << "<<<<<<<<<<<<<<<<<< Completed." << std::endl;
    return true;
}

bool DynamicParam::SetZero() {
    std::cout << "\n>>>>>>>>>>>>> Fault Dynamic Parameter Set Zero:" << std::endl;
    params.push_back(DYNAMIC_PARAM{});
    return true;
}

}  // namespace casegen
