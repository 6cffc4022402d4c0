/*
 * Reads a parameter file that maps integer ids to a rate, a type and a name, then applies those
 * parameters to per-face grids of ids. ReadFile must run first, because the two grid methods only
 * look ids up in the map it fills. Each grid is indexed [i][j][f] over nx by ny cells, with two
 * faces per cell. MakeWBMap turns each face's id into a code, and SinkWB lowers each face's height
 * toward the ground by the id's rate; errors are printed as blocks and reported by returning
 * false.
 */
#include "ConstLineParam.h"

#include <algorithm>
#include <cstdio>

#include "error_report.h"
#include "text_input.h"

namespace casegen {

namespace {

constexpr std::string_view kClassLine = "ERROR:CONSTLINEPARAM OBJECT METHOD";
constexpr std::string_view kFormatLine = "  ERROR-DETAIL:You should check the Format of ConstLine Parameter File.";
constexpr std::string_view kAttentionLine =
    "  ERROR-DETAIL:Particular attention should be given to \"ConstLine Parameter File\".";

}  // namespace

// noFile records whether the record names no file; the name is kept exactly as given.
ConstLineParam::ConstLineParam(const XML_CONSTLINE& record)
    : fileName(record.FileName), noFile(record.FileName.empty()) {}

bool ConstLineParam::ReadFile() {
    std::printf("\n>>>>>>>>>>>>> ConstLine Parameter File Input:\n");
    constexpr std::string_view kReading = "  ERROR-DETAIL:Abnormal action at Reading File Method.";
    formats::LineReader in(FILE_MAX_PATH);
    if (!in.open(fileName)) {
        tools::print_error_block({kClassLine, kReading, "  ERROR-DETAIL:Can not open file.", kAttentionLine,
                                  tools::cause_detail(fileName + ": " + in.cause())});
        return false;
    }
    std::string line;
    std::vector<const char*> tok;
    // The loop stops both at the end of the file and on a read error; in.failed() below tells the
    // two apart.
    while (in.next_data(line)) {
        formats::split_tokens(line, tok);
        // Each data line needs at least four fields (id, rate, type, name); any further fields are
        // ignored.
        if (tok.size() < 4) {
            tools::print_error_block({kClassLine, kReading, kFormatLine});
            return false;
        }
        // try_emplace keeps the first line for an id and ignores later lines with the same id.
        params.try_emplace(formats::to_int32(tok[0]),
                           CONSTLINE_PARAM{formats::to_double(tok[1]), formats::to_int32(tok[2]), tok[3]});
    }
    if (in.failed()) {
        tools::print_error_block({kClassLine, kReading, "  ERROR-DETAIL:Can not read file.",
                                  tools::cause_detail(fileName + ": " + in.cause())});
        return false;
    }
    in.close();
    std::printf("<<<<<<<<<<<<<<<<<< Completed.\n");
    return true;
}

bool ConstLineParam::MakeWBMap(int nx, int ny, const FaceInts& ids, FaceInts& wbMap) const {
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int f = 0; f < 2; ++f) {
                int& code = wbMap[i][j][f];
                // Id 0 is never looked up, so like an unknown id it always gets code 0.
                const auto it = ids[i][j][f] == 0 ? params.end() : params.find(ids[i][j][f]);
                // A rate of exactly 1.0 also gives code 0.
                if (it == params.end() || it->second.rate == 1.0) {
                    code = 0;
                    continue;
                }
                // Type 0 gives 100, and types 1 and 2 keep their own number; any other type writes
                // nothing, so the face keeps whatever value wbMap already held.
                switch (it->second.type) {
                    case 0: code = 100; break;
                    case 1: code = 1; break;
                    case 2: code = 2; break;
                    default: break;  // no wave-breaker code
                }
            }
    return true;
}

// The unnamed double parameter is not used.
bool ConstLineParam::SinkWB(int nx, int ny, double, const FaceValues& heights, const FaceInts& ids,
                            const CellValues& topo, FaceValues& wbHeights) const {
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int f = 0; f < 2; ++f) {
                const int id = ids[i][j][f];
                if (id == 0) {
                    wbHeights[i][j][f] = 0.0;
                    continue;
                }
                // The ground of a face: the higher of the cells on its two sides.
                double ground = topo[i][j];
                // Face 0 is compared with cell j+1 and face 1 with cell i+1; on the last row or
                // column only the face's own cell counts.
                if (f == 0 && j < ny - 1) ground = std::max(ground, topo[i][j + 1]);
                if (f == 1 && i < nx - 1) ground = std::max(ground, topo[i + 1][j]);
                const auto it = params.find(id);
                // An id missing from the map gets rate 0, which leaves its height unchanged.
                const double rate = it == params.end() ? 0.0 : it->second.rate;
                // A rate that is not a number is out of range too.
                if (!(rate >= 0.0 && rate <= 1.0)) {
                    tools::print_error_block(
                        {kClassLine, "  ERROR-DETAIL:Abnormal action at SinkRate().", kAttentionLine, kFormatLine});
                    // Faces written before the bad rate keep their new values.
                    return false;
                }
                // The height moves from its given value toward the ground by the rate. For
                // example, ground 2, height 10 and rate 0.25 give 2 + 8 * 0.75 = 8, and a rate of
                // 1 gives the ground itself.
                wbHeights[i][j][f] = ground + (heights[i][j][f] - ground) * (1.0 - rate);
            }
    return true;
}

}  // namespace casegen
