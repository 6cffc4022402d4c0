#include "error_report.h"

#include <cstdio>

namespace tools {

namespace {
void put_line(std::string_view s) {
    std::fwrite(s.data(), 1, s.size(), stderr);
    std::fputc('\n', stderr);
}


template <class Lines>
void print_block(const Lines& lines) {
    std::fflush(stdout);  // keep the order of the two streams on a terminal
    put_line(kFrameLine);
    for (std::string_view l : lines) put_line(l);
    put_line(kFrameLine);
    std::fflush(stderr);
}

}  // namespace

void print_error_block(std::initializer_list<std::string_view> lines) { print_block(lines); }

void print_error_block(const std::vector<std::string>& lines) { print_block(lines); }

void print_region_open_error(const std::string& path) {
    const std::string file = "  ERROR-DETAIL:Region File > " + path;
    print_error_block({kRegionClassLine, kRegionReadingLine, "  ERROR-DETAIL:Can not open file.",
                       "  ERROR-DETAIL:Particular attention should be given to \"Region File\".", file});
}

int report_error_code(int code, std::span<const CodeMessage> table) {
    for (const CodeMessage& m : table) {
        if (m.code == code) {
            print_error_block({m.line});
            return 1;
        }
    }
    print_error_block({});
    return 1;
}

}  // namespace tools
