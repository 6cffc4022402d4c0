// Where results go and how a whole file is written, and the writers' set-up
// before step 0.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>

#include "console/console.h"
#include "console/error.h"
#include "file.h"
#include "output/recording.h"
#include "state/alloc.h"
#include "state/constant.h"
#include "state/solver.h"

namespace surge {

namespace {

[[noreturn]] void file_stop(const Solver& s, const std::string& path, int err) {
    s.out.flush();
    std::cerr << " Failed to write the result file \"" << path << "\": " << std::strerror(err) << '\n';
    std::cerr.flush();
    throw SolverExit{kErrorStatus};
}

// Two land thresholds with the same whole number of centimetres would write
// one arrival-time grid over the other: refuse the case instead.
void check_land_thresholds(Solver& s) {
    const arrival_setting& li = s.common.arrival(id_arrtli);
    const int na = s.ts.na;
    if (li.flag != 1 || na < 1 || s.ts.region(na).nl != LongWave::nonlinear) return;
    std::map<std::string, float> seen;
    for (int q = 0; q < li.nthr; ++q) {
        const float thr = li.thr[static_cast<size_t>(q)];
        auto [it, fresh] = seen.emplace(land_threshold_suffix(thr), thr);
        if (fresh) continue;
        s.out << " Land Inundation Thresholds share a file name! (" << free_real(it->second) << " and "
              << free_real(thr) << " cm: " << land_arrival_stem(s.ts.region(na), na) << it->first << ")\n";
        er_stop(s.out, kCodeRange);
    }
}

}  // namespace

std::string output_path(const Solver& s, std::string_view name) {
    return trim_right(s.common.project) + "/OUTPUT/" + std::string(name);
}

// The bytes go to a temporary file beside the target, which takes the
// target's place only once every byte is written: a run that fails writing
// a file (a full disk, a file-size limit) leaves the file of that name from
// an earlier run as it was, and no piece of the new one. The time loop does
// not wait for each file to reach the disk (Sync::None): the case's inputs
// stay and a run can be repeated, while a wait per snapshot would lengthen
// the steps that write one (most on a network file system).
void write_result_file(const Solver& s, const std::string& path, const void* data, std::size_t bytes) {
    formats::ReplacingFile f;
    if (!f.open(path, formats::Sync::None)) file_stop(s, path, f.error());
    errno = 0;
    if (std::fwrite(data, 1, bytes, f.get()) != bytes) file_stop(s, path, errno != 0 ? errno : EIO);
    if (!f.commit()) file_stop(s, path, f.error());
}

float* work_grid(Solver& s, const RegionState& rs) {
    Field& tmp = s.ts.tmp;
    if (static_cast<long long>(tmp.size()) < rs.cnum + 1LL) alloc_checked(s.out, tmp, rs.cnum + 1LL, "tmp", nodata);
    return tmp.data();
}

void tsunami_out_alloc(Solver& s) {
    check_land_thresholds(s);
    long long cells = 0;
    for (const RegionState& rs : s.ts.regions) cells = std::max(cells, static_cast<long long>(rs.cnum));
    alloc_checked(s.out, s.ts.odata, cells + 7, "odata", uint32_t{0});
    alloc_checked(s.out, s.ts.tmp, cells + 1, "tmp", nodata);
}

}  // namespace surge
