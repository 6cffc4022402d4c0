// The converters' report of an output file that could not be written.
#pragma once

#include <string>
#include <string_view>

#include "error_report.h"

namespace converters {

// The writer's block: "Can not open file." when the file could not be
// started, "Can not write file." when a write, the close or the move into
// place failed (the earlier file of that name is then kept), each followed
// by the path and the cause.
inline bool write_error(const std::string& path, bool opened, std::string_view cause) {
    tools::print_error_block({"  ERROR-DETAIL:Abnormal action at Writing File Method.",
                              opened ? "  ERROR-DETAIL:Can not write file." : "  ERROR-DETAIL:Can not open file.",
                              "  ERROR-DETAIL:Particular attention should be given to " + path,
                              tools::cause_detail(cause)});
    return false;
}

}  // namespace converters
