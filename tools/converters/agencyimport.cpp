// agencyimport: an agency's published grid text file (Ardo DATA file) ->
// the suite's 2D ASCII file, the mesh chosen from the Mesh Setting file by
// the input file's name.
#include <cstdio>
#include <new>
#include <string_view>

#include "ArdoRegion.h"
#include "error_report.h"
#include "file.h"

namespace {

void usage(std::FILE* out) {
    std::fputs(
        "\n"
        "SYNOPSIS\n"
        "    Usage: agencyimport <Region Type> <Mesh Setting file> <INPUT ASCII file> "
        "<OUTPUT ASCII file> \n"
        "           <Region Type>: 'depth', 'ir', 'fm', 'deform' \n"
        "\n"
        "DESCRIPTION\n"
        "    agencyimport makes ONDRA 2D ASCII file from Ardo DATA file. \n"
        "    You can get Ardo DATA file from https://data.ardo.example/catalogue . \n"
        "\n"
        "EXAMPLES\n"
        "    $./agencyimport depth ./mesh.dat ./depth_0810-01.dat ./TPG_M0810-R0001.dat \n"
        "\n",
        out);
}

constexpr tools::CodeMessage kCodes[] = {
    {1, " ERROR : Read Mesh Setting method ERROR "},
    {2, " ERROR : Read 2d ASCII method ERROR "},
    {3, " ERROR : Write 2d ASCII method ERROR "},
};

}  // namespace

int main(int argc, char** argv) {
    formats::ignore_file_size_signal();
    const std::string_view type = argc == 5 ? argv[1] : "";
    if (type != "depth" && type != "ir" && type != "fm" && type != "deform") {
        usage(stdout);
        return 0;
    }
    try {
        agencyimport::Region region{std::string(type)};
        if (!region.ReadMeshSettingFile(argv[2], argv[3])) throw 1;
        if (!region.Read2dASCIIFile(argv[3])) throw 2;
        if (!region.Write2dASCIIFile(argv[4])) throw 3;
    } catch (int code) {
        return tools::report_error_code(code, kCodes);
    } catch (const std::bad_alloc&) {
        // Memory ran out outside the readers' own checks: the input cannot be used.
        return tools::report_error_code(2, kCodes);
    }
    return 0;
}
