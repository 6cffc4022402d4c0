/*
 * Builds a solver state by hand for the result-writer tests and reads back what the writers leave
 * in OUTPUT. Outputs makes a temporary project with its OUTPUT folder. add_region appends regions
 * and returns references into a vector reserved for 16. presets sizes the coastal and land records
 * from the point and threshold counts, so it must follow those settings. files lists OUTPUT, and
 * read_result parses a grid by fixed offsets.
 */
#include "recording_fixture.h"

#include <algorithm>
#include <cstring>

#include "constant.h"
#include "error.h"
#include "region_fixture.h"

namespace recfix {

Outputs::Outputs() {
    std::filesystem::create_directory(dir.path() / "OUTPUT");
    s.common.project = dir.str();
    s.ts.regions.reserve(16);  // references to added regions stay valid
}

surge::RegionState& Outputs::add_region(int inum, int jnum, float dx, float dt, int rt, int nl) {
    surge::RegionState rs = fixture::flat_region(inum, jnum, 10.0f, dt, dx, dx);
    rs.csta = 1;
    rs.rt = rt;
    rs.nl = nl;
    rs.calc = 1;
    rs.origin = {1000.0, 2000.0};
    // Slot 0 of each per-cell array is unused, so the arrays hold cnum + 1 values.
    const size_t c = static_cast<size_t>(rs.cnum + 1);
    for (auto& level : rs.dz) level.assign(c, 0.0f);  // no total depth until a test sets one
    rs.hini.assign(c, 10.0f);
    // Maxima start at -1e38 and minima at 1e38, so a region whose records are never updated keeps
    // these values.
    for (auto* f : {&rs.mmax, &rs.nmax}) f->assign(c, -1e38f);
    for (auto* f : {&rs.mmin, &rs.nmin}) f->assign(c, 1e38f);
    s.ts.regions.push_back(rs);
    s.ts.na = static_cast<int>(s.ts.regions.size());
    return s.ts.regions.back();
}

void Outputs::presets() {
    int maxnep = 0;
    // Every region's coastal records are sized for the largest nep, giving all regions one layout.
    for (const auto& rs : s.ts.regions) maxnep = std::max(maxnep, rs.nep);
    const size_t n1 = static_cast<size_t>(s.common.arrival(surge::id_arrtch).nthr);
    const size_t n2 = static_cast<size_t>(s.common.arrival(surge::id_arrtcrh).nthr);
    const size_t n3 = static_cast<size_t>(s.common.arrival(surge::id_arrtli).nthr);
    const size_t np = static_cast<size_t>(maxnep);
    for (auto& rs : s.ts.regions) {
        // Two slots per point hold a maximum and its time, and arrivals take one slot per point
        // and threshold.
        rs.maxwlt.assign(2 * np + 1, surge::nodata);
        rs.maxrht.assign(2 * np + 1, surge::nodata);
        rs.wlarrt.assign(n1 * np + 1, surge::nodata);
        rs.rharrt.assign(n2 * np + 1, surge::nodata);
        const size_t c = static_cast<size_t>(rs.cnum);
        rs.maxsd.assign(c + 1, 0.0f);
        rs.maxsdarrt.assign(c + 1, -99.0f);
        rs.sdarrt.assign(n3 * c + 1, -99.0f);
        // Cell k owns arrival slots (k-1)*n3+1 to k*n3, so with n3 = 3 cell 2 owns slots 4 to 6.
        // An lm of 0 marks sea.
        for (size_t k = 1; k <= c; ++k) {
            const bool sea = rs.lm[k] == 0.0f;
            rs.maxsd[k] = sea ? -999.0f : 0.0f;
            rs.maxsdarrt[k] = sea ? -999.0f : -99.0f;
            for (size_t q = 1; q <= n3; ++q) rs.sdarrt[(k - 1) * n3 + q] = sea ? -999.0f : -99.0f;
        }
    }
}

std::vector<std::string> Outputs::files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "OUTPUT"))
        names.push_back(e.path().filename().string());
    // Sorted, since directory order is not fixed.
    std::sort(names.begin(), names.end());
    return names;
}

ResultGrid read_result(const std::filesystem::path& p) {
    const std::string b = testsupport::read_file(p);
    ResultGrid g;
    g.bytes = b.size();
    // A file under 28 bytes returns only its size.
    if (b.size() < 28) return g;
    std::memcpy(&g.x0, b.data(), 8);
    std::memcpy(&g.y0, b.data() + 8, 8);
    std::memcpy(&g.nx, b.data() + 16, 4);
    std::memcpy(&g.ny, b.data() + 20, 4);
    std::memcpy(&g.cell, b.data() + 24, 4);
    // The value count comes from the bytes left after the header, not from nx * ny.
    g.v.resize((b.size() - 28) / 4);
    std::memcpy(g.v.data(), b.data() + 28, g.v.size() * 4);
    return g;
}

}  // namespace recfix
