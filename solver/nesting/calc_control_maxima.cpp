// Largest water levels over sea cells that calculation control looks at
// beyond the Cartesian control edge: around and under a child of a
// latitude-longitude parent, over a parent rectangle, and per region.
#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/error.h"
#include "nesting/calc_control.h"
#include "nesting/geometry.h"
#include "state/solver.h"

namespace surge {

namespace {

// Folds |z| of parent cell (ip, jp) into zmax when the cell lies in the
// parent grid and is a sea cell.
inline void offer_cell(const RegionState& p, int ip, int jp, float& zmax) {
    if (ip < 1 || ip > p.inum || jp < 1 || jp > p.jnum) return;
    const int k = (jp - 1) * p.inum + ip;
    if (p.lm[k] == 0.0f) zmax = std::max(zmax, std::fabs(p.z[1][k]));
}

}  // namespace

float edge_absmaxz_sph(const RegionState& parent, const RegionState& child, const int32_t* cell_s2c) {
    float zmax = 0.0f;
    for (int j = child.jsta; j <= child.jend; ++j)
        for (int i = child.ista; i <= child.iend; ++i) {
            if (i != 1 && i != child.inum && j != 1 && j != child.jnum) continue;
            const int kp = cell_s2c[(j - 1) * child.inum + i];
            if (kp < 1) continue;
            const auto [ip, jp] = get_ij(kp, parent.inum, 1);
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) offer_cell(parent, ip + di, jp + dj, zmax);
        }
    return zmax;
}

float areal_absmaxz_cart(const Solver& s, const RegionState& parent, const std::array<int, 4>& e) {
    if (parent.coordinate != Coordinates::cartesian) {
        s.out << " Please check an argument of tsunami::areal_absmaxz_cart(coord_b must be a cartes_!).\n";
        er_stop(s.out, kCodeCoordinates);
    }
    float zmax = 0.0f;
    for (int jp = e[1]; jp <= e[3]; ++jp)
        for (int ip = e[0]; ip <= e[2]; ++ip) offer_cell(parent, ip, jp, zmax);
    return zmax;
}

float areal_absmaxz_sph(const Solver& s, const RegionState& parent, const RegionState& child, const int32_t* cell_s2c) {
    if (parent.coordinate != Coordinates::latlon) {
        s.out << " Please check an argument of tsunami::areal_absmaxz_sph(coord_b must be a sphere_!).\n";
        er_stop(s.out, kCodeCoordinates);
    }
    float zmax = 0.0f;
    const int ilast = child.ista + child.inum - 1;
    const int jlast = child.jsta + child.jnum - 1;
    for (int j = child.jsta; j <= jlast; ++j)
        for (int i = child.ista; i <= ilast; ++i) {
            const int kp = cell_s2c[(j - 1) * child.inum + i];
            if (kp < 1) continue;
            const auto [ip, jp] = get_ij(kp, parent.inum, 1);
            offer_cell(parent, ip, jp, zmax);
            if (i == ilast) offer_cell(parent, ip + 1, jp, zmax);  // east neighbour along the last column
            if (j == jlast) offer_cell(parent, ip, jp + 1, zmax);  // north neighbour along the last row
        }
    return zmax;
}

void calc_maxz(const Solver& s) {
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& rg = s.ts.region(r);
        float zmax = 0.0f;
        for (int j = rg.jsta; j <= rg.jend; ++j)
            for (int i = rg.ista; i <= rg.iend; ++i) offer_cell(rg, i, j, zmax);
        s.out << FreeLine().text(" REGION:").i(r).text(" MAXZ:").r(zmax).str() << '\n';
    }
}

}  // namespace surge
