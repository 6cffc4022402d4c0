// Framed error reports of the tools.
//
// A failing class method writes its details between two frame lines on
// standard error; the main program then reports its error code the same way.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The frame line: 33 "_/" pairs.
inline constexpr std::string_view kFrameLine = "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/";

// Writes the frame line, each line, and the frame line again to standard
// error, every line ended by a line feed. No lines gives just the two frames.
void print_error_block(std::initializer_list<std::string_view> lines);
void print_error_block(const std::vector<std::string>& lines);

// The lines that open a region grid reader's report, and its report of a
// grid file that does not open (shared by the tools that read region grids).
inline constexpr std::string_view kRegionClassLine = "ERROR:REGION OBJECT METHOD";
inline constexpr std::string_view kRegionReadingLine = "  ERROR-DETAIL:Abnormal action at Reading File Method.";
inline constexpr std::string_view kRegionFormatLine = "  ERROR-DETAIL:You should check the Format of Region File.";
// A cause, when given, follows as one more detail line (cause_detail).
void print_region_open_error(const std::string& path, std::string_view cause = {});

// The detail line that tells why a file could not be opened, read or
// written: "  ERROR-DETAIL:Cause > " and the cause.
std::string cause_detail(std::string_view cause);

// One line of a program's table of error codes.
struct CodeMessage {
    int code;
    std::string_view line;
};

// The main program's report of an error code: the code's line between two
// frame lines (the frames alone when the table has no line for the code),
// followed inside the frames by `detail` when that is not empty. Returns the
// exit status of a failed run, 1.
int report_error_code(int code, std::span<const CodeMessage> table, std::string_view detail = {});

// The code table of the case builder and the initial-height generator, which
// is the same for both but for code 1, whose line each program gives.
int report_generator_error_code(int code, std::string_view code1_line, std::string_view detail = {});

}  // namespace tools
