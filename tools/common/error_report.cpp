/*
 * Prints framed error reports on standard error: print_block flushes standard output, writes the
 * frame line, the given lines and the frame line again, then flushes standard error. The
 * region-open report and report_error_code build their lines and pass them through
 * print_error_block. report_generator_error_code supplies the code table that two programs share,
 * using the caller's line for code 1.
 */
#include "error_report.h"

#include <cstdio>

namespace tools {

namespace {
void put_line(std::string_view s) {
    // fwrite with the view's size writes it without needing a terminating NUL, and the line feed
    // is added afterwards.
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

void print_region_open_error(const std::string& path, std::string_view cause) {
    std::vector<std::string> lines{std::string(kRegionClassLine), std::string(kRegionReadingLine),
                                   "  ERROR-DETAIL:Can not open file.",
                                   "  ERROR-DETAIL:Particular attention should be given to \"Region File\".",
                                   "  ERROR-DETAIL:Region File > " + path};
    // The cause line comes last, after the path line.
    if (!cause.empty()) lines.push_back(cause_detail(cause));
    print_error_block(lines);
}

std::string cause_detail(std::string_view cause) { return "  ERROR-DETAIL:Cause > " + std::string(cause); }

int report_error_code(int code, std::span<const CodeMessage> table, std::string_view detail) {
    std::vector<std::string> lines;
    for (const CodeMessage& m : table)
        if (m.code == code) lines.emplace_back(m.line);
    if (!detail.empty()) lines.emplace_back(detail);
    print_error_block(lines);
    return 1;
}

int report_generator_error_code(int code, std::string_view code1_line, std::string_view detail) {
    // "Prameter" (6) and "Dyanmic" (18) are misspelt on purpose: the messages are
    // kept byte for byte, as other programs and users' scripts read them.
    const CodeMessage table[] = {
        {1, code1_line},
        {2, "ERROR:Read Fault Parameter"},
        {3, "ERROR:Read Topography"},
        {4, "ERROR:Deform Topography"},
        {5, "ERROR:Make Shapefile"},
        {6, "ERROR:Write Calculate Prameter TEXT File"},
        {7, "ERROR:Read Station List File"},
        {8, "ERROR:Make GeoTIFF"},
        {9, "ERROR:Write OriginXY TEXT File"},
        {10, "ERROR:Calculate CFL"},
        {11, "ERROR:Comprisable:NG"},
        {12, "ERROR:Write Station File"},
        {13, "ERROR:Read Ini Wave Height"},
        {14, "ERROR:Read Roughness Coefficient"},
        {15, "ERROR:Write Wave-Breaker Map File"},
        {16, "ERROR:Write Wave-Breaker Height File"},
        {17, "ERROR:Read Extract Point File"},
        {18, "ERROR:Read Dyanmic Deformation Parameter File"},
        {19, "ERROR:Read Construction Line Parameter File"},
        {21, "ERROR:Read Land Map File"},
        {22, "ERROR:Calc Hydraulic Filter"},
        {23, "ERROR:Read Construction Line Data File"},
    };
    // The table is a local array of views onto literals and code1_line, and it is used only within
    // this call.
    return report_error_code(code, table, detail);
}

}  // namespace tools
