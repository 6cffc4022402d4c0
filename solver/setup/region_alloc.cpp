/*
 * Builds the per-region state from the parsed case. alloc_region_params sizes the region list,
 * set_regional_param fills each region's scalars and point lists (widening region 1 by the sponge
 * band when it is on), and alloc_tsunami_array sizes every grid field according to the region's
 * kind. The threshold routines size the arrival records. set_regional_param must run before
 * alloc_tsunami_array, because the nl and walls flags it sets decide which fields exist. The
 * caller must also set cnum, ijmax and cmax first. Every allocation goes through alloc_checked
 * with a label, so a refused request ends the run naming the array.
 */
#include "setup/region_alloc.h"

#include <string>
#include <tuple>
#include <utility>

#include "console/console.h"
#include "state/alloc.h"
#include "state/constant.h"
#include "state/solver.h"

namespace surge {

namespace {

// Prefix of every grid field's label, so a failure message names the routine and the field.
const std::string kArrayLabel = "tsunami::alloc_tsunami_array::";

// Which regions hold a field: every region, the non-linear Cartesian ones
// alone (a latitude-longitude region is always linear), or the non-linear
// ones given walls.
enum class Kinds { all, nonlinear, walled };

bool holds(const RegionState& rs, Kinds kinds) {
    switch (kinds) {
        case Kinds::all: return true;
        case Kinds::nonlinear: return rs.nl == LongWave::nonlinear;
        case Kinds::walled: return rs.walls;
    }
    // Reached only if kinds holds a value outside the three enumerators.
    return true;
}

// Allocates one field in every region of the given kinds, in region order,
// so that a failure reports the field's label whichever region it hits.
template <class T, class Group, class Size>
void each_region(Solver& s, std::vector<T> Group::*field, const std::string& label, Size size, T fill = T{},
                 Kinds kinds = Kinds::all) {
    for (RegionState& rs : s.ts.regions)
        if (holds(rs, kinds)) alloc_checked<T>(s.out, rs.*field, size(rs), label, fill);
}

// Field2 holds several levels of one field; each level gets its own cnum+1 floats and the same
// label.
void each_region2(Solver& s, Field2 RegionFields::*field, const std::string& label, Kinds kinds = Kinds::all) {
    for (RegionState& rs : s.ts.regions)
        if (holds(rs, kinds))
            for (Field& level : rs.*field) alloc_checked<float>(s.out, level, rs.cnum + 1LL, label);
}

// True when a Cartesian region nests in a latitude-longitude parent: only
// then are the sphere-to-Cartesian work arrays filled and read.
bool has_sphere_nesting(const Tsunami& ts) {
    // base is the parent region's number, and 0 marks a top region with no parent.
    for (const RegionState& rs : ts.regions)
        if (rs.base != 0 && rs.coordinate == Coordinates::cartesian &&
            ts.region(rs.base).coordinate == Coordinates::latlon)
            return true;
    return false;
}

// All sphere-to-Cartesian arrays get cmax+1 entries, enough for any region. Arrays of one group
// share a label, so a failure names the group rather than the single array.
void alloc_sphere_nesting(Solver& s, SphereNesting& sn, long long nest) {
    for (Field* f : {&sn.xc_s2c, &sn.yc_s2c, &sn.xsw_s2c, &sn.ysw_s2c, &sn.xse_s2c, &sn.yse_s2c, &sn.xne_s2c,
                     &sn.yne_s2c, &sn.xnw_s2c, &sn.ynw_s2c})
        alloc_checked<float>(s.out, *f, nest, kArrayLabel + "xy_S2C");
    alloc_checked<int32_t>(s.out, sn.cell_s2c, nest, kArrayLabel + "cell_S2C");
    for (Field* f :
         {&sn.coef_s2c_1, &sn.coef_s2c_2, &sn.coef_s2c_3, &sn.coef_s2c_4, &sn.coef_smw2cm, &sn.coef_smw2cn,
          &sn.coef_sns2cm, &sn.coef_sns2cn, &sn.coef_sme2cm, &sn.coef_sme2cn, &sn.coef_snn2cm, &sn.coef_snn2cn})
        alloc_checked<float>(s.out, *f, nest, kArrayLabel + "coef_S2C");
    alloc_checked<int32_t>(s.out, sn.cell_c2s, nest, kArrayLabel + "cell_C2S");
    for (Field* f : {&sn.coef_c2s_1, &sn.coef_c2s_2, &sn.coef_c2s_3, &sn.coef_c2s_4})
        alloc_checked<float>(s.out, *f, nest, kArrayLabel + "coef_C2S");
}

}  // namespace

void alloc_region_params(Solver& s, int na) {
    // Set before the allocation, so the region count is in place even when the allocation ends the
    // run.
    s.ts.na = na;
    alloc_checked<RegionState>(s.out, s.ts.regions, na, "epsg");
}

void set_regional_param(Solver& s, int r, int k) {
    // A k of 0 means there is no parsed block to copy, so the zero-initialized record is left as
    // it is.
    if (k == 0) return;
    const region_param& R = s.param.region(k);
    RegionState& rs = s.ts.region(r);
    rs.epsg = R.epsg;
    // The case file's numbers: coordinate type 1 and "Non-Linear Term" 1
    // select latitude-longitude and the non-linear equations.
    rs.coordinate = R.coordtype == 1 ? Coordinates::latlon : Coordinates::cartesian;
    rs.dt = R.dt;
    // A latitude-longitude region is always linear.
    rs.nl = R.nl == 1 && rs.coordinate == Coordinates::cartesian ? LongWave::nonlinear : LongWave::linear;
    // Walls exist only in non-linear regions that name an ir or wbh file. This flag later selects
    // which regions get ir, wbh and bt.
    rs.walls = rs.nl == LongWave::nonlinear && (!is_blank(R.ir_file) || !is_blank(R.wbh_file));
    rs.base = R.base;
    rs.dispersive = R.dispersive;

    // Only region 1 carries the sponge band. With sposize 50 it gains 50 cells on every side, so
    // inum 100 becomes 200, and every index read from the case moves by 50.
    const bool banded = s.common.is_valid_sponge == 1 && r == 1;
    const int shift = banded ? sposize : 0;
    rs.inum = R.inum + 2 * shift;
    rs.jnum = R.jnum + 2 * shift;
    rs.nxye = {rs.inum, rs.jnum};
    rs.origin = R.origin;
    if (banded) {
        // The product is taken in float and then widened to double. For example, with dxy 90 the
        // origin moves 4500 m west and south, so the unwidened grid keeps its place.
        const double d = static_cast<double>(static_cast<float>(sposize) * R.dxy);
        rs.origin = {R.origin[0] - d, R.origin[1] - d};
    }
    rs.dxy = {R.dxy, R.dxy};

    rs.nog = R.nog;
    alloc_checked(s.out, rs.og, rs.nog, "o2d");
    // Output grid corners are given in case-file cells, so they shift with the band.
    for (int g = 0; g < rs.nog; ++g)
        rs.og[static_cast<size_t>(g)] = {R.og[static_cast<size_t>(g)][0] + shift,
                                         R.og[static_cast<size_t>(g)][1] + shift};
    // Only stations assigned to region 1 move, because only that region was widened.
    if (banded) {
        Common& c = s.common;
        for (int u = 0; u < c.nuog; ++u)
            if (c.uogrn[static_cast<size_t>(u)] == 1) {
                c.uogi[static_cast<size_t>(u)] += shift;
                c.uogj[static_cast<size_t>(u)] += shift;
            }
    }

    rs.nep = R.nep;
    alloc_checked(s.out, rs.ep, rs.nep, "ep");
    alloc_checked(s.out, rs.epid, rs.nep, "epid_");
    for (int p = 0; p < rs.nep; ++p) {
        const size_t q = static_cast<size_t>(p);
        // Extract points shift like the grid corners; their ids are copied unchanged.
        rs.ep[q] = {R.ep[q][0] + shift, R.ep[q][1] + shift};
        rs.epid[q] = R.epid[q];
    }

    rs.ndeform = R.ndeform;
    alloc_checked(s.out, rs.vrtdeform, rs.ndeform, "vrtdeform");
    // The time-window lists are copied whole, including each entry's applied share.
    for (int w = 0; w < rs.ndeform; ++w) rs.vrtdeform[static_cast<size_t>(w)] = R.vrtdeform[static_cast<size_t>(w)];
    rs.nwave = R.nwave;
    alloc_checked(s.out, rs.waveheight, rs.nwave, "waveheight");
    for (int w = 0; w < rs.nwave; ++w) rs.waveheight[static_cast<size_t>(w)] = R.waveheight[static_cast<size_t>(w)];
}

void alloc_tsunami_array(Solver& s) {
    // cnum+1 entries per cell field and 2*cnum+1 per face field, with east face 2k and north face
    // 2k-1. A 200 by 200 region gets 40001 and 80001 entries. Row fields get ijmax+1 in every
    // region.
    const auto cells = [](const RegionState& rs) { return rs.cnum + 1LL; };
    const auto faces = [](const RegionState& rs) { return 2LL * rs.cnum + 1; };
    const long long rows = s.ts.ijmax + 1LL;
    const auto row = [rows](const RegionState&) { return rows; };
    const long long nest = s.ts.cmax + 1LL;

    each_region2(s, &RegionState::z, kArrayLabel + "z");
    each_region2(s, &RegionState::m, kArrayLabel + "m");
    each_region(s, &RegionState::m_wst, kArrayLabel + "m_wst", row);
    each_region2(s, &RegionState::n, kArrayLabel + "n");
    each_region(s, &RegionState::n_sth, kArrayLabel + "n_sth", row);
    // The flux-depth levels exist only in non-linear regions.
    each_region2(s, &RegionState::dz, kArrayLabel + "dz", Kinds::nonlinear);
    // Running extremes start below (maxima) or above (minima) any value, so
    // the first value they see sets them: the initial level for zmax and
    // zmin, the first fluxes for the others. A dry cell is thus never raised
    // to 0, and a region that never advances keeps these fills.
    constexpr float lowest = -1e38f, highest = 1e38f;
    const std::tuple<Field RegionState::*, const char*, float> cell_fields[] = {
        {&RegionState::hz, "hz", 0.0f},        {&RegionState::tpg, "tpg", 0.0f},
        {&RegionState::hini, "hini", 0.0f},    {&RegionState::vrt, "vrt", 0.0f},
        {&RegionState::upz, "upz", 0.0f},      {&RegionState::zmax, "zmax", lowest},
        {&RegionState::zmin, "zmin", highest}, {&RegionState::mmax, "mmax", lowest},
        {&RegionState::nmax, "nmax", lowest},  {&RegionState::mmin, "mmin", highest},
        {&RegionState::nmin, "nmin", highest}};
    for (const auto& [f, name, fill] : cell_fields) each_region(s, f, kArrayLabel + name, cells, fill);
    // Roughness is needed only by non-linear regions; wall index, wall height and crest depth
    // exist only where walls are on. The land map lm goes to every region.
    each_region(s, &RegionState::fm, kArrayLabel + "fm", cells, 0.0f, Kinds::nonlinear);
    each_region(s, &RegionState::ir, kArrayLabel + "ir", faces, 0, Kinds::walled);
    each_region(s, &RegionState::wbh, kArrayLabel + "wbh", faces, 0.0f, Kinds::walled);
    each_region(s, &RegionState::bt, kArrayLabel + "bt", faces, 0.0f, Kinds::walled);
    each_region(s, &RegionState::lm, kArrayLabel + "lm", cells);

    SphereNesting& sn = s.ts.s2c;
    // When no Cartesian child sits in a latitude-longitude parent, the nesting work arrays stay
    // empty.
    if (has_sphere_nesting(s.ts)) alloc_sphere_nesting(s, sn, nest);

    each_region(s, &RegionState::coss, kArrayLabel + "coss", row);
    each_region(s, &RegionState::cosn, kArrayLabel + "coss", row);
    each_region(s, &RegionState::invcos, kArrayLabel + "invdy", row);
    each_region(s, &RegionState::corim, kArrayLabel + "coriy", row);
    each_region(s, &RegionState::corin, kArrayLabel + "corix", row);
    each_region(s, &RegionState::coss8, kArrayLabel + "coss", row);
    each_region(s, &RegionState::cosn8, kArrayLabel + "coss", row);
    each_region(s, &RegionState::invcos8, kArrayLabel + "invdy", row);
    each_region(s, &RegionState::corim8, kArrayLabel + "coriy", row);
    each_region(s, &RegionState::corin8, kArrayLabel + "corix", row);
    // Face depths get separate arrays only when host_face_depths is set; otherwise hm, hn, dm and
    // dn are not allocated here.
    if (s.ts.host_face_depths) {
        each_region2(s, &RegionState::dm, kArrayLabel + "dm", Kinds::nonlinear);
        each_region2(s, &RegionState::dn, kArrayLabel + "dn", Kinds::nonlinear);
        each_region(s, &RegionState::hm, kArrayLabel + "hm", cells);
        each_region(s, &RegionState::hn, kArrayLabel + "hn", cells);
    }

    // Cleared here; tsunami_init fills them per region once the spacings and steps are known.
    for (RegionState& rs : s.ts.regions) rs.rxy = rs.rt = 0;
}

void alloc_threshold_1d(Solver& s, int npt) {
    const long long n1 = s.common.arrival(id_arrtch).nthr, n2 = s.common.arrival(id_arrtcrh).nthr;
    const std::string label = "tsunami::alloc_threshold_1d::";
    // Each record holds per*npt+1 entries. With npt 10 points and 3 thresholds, wlarrt gets 31
    // entries and maxwlt gets 21, all preset to nodata.
    const auto points = [npt](long long per) { return [n = per * npt + 1](const RegionState&) { return n; }; };
    each_region(s, &RegionState::maxwlt, label + "maxwlt", points(2), nodata);
    each_region(s, &RegionState::maxrht, label + "maxrht", points(2), nodata);
    each_region(s, &RegionState::wlarrt, label + "wlarrt", points(n1), nodata);
    each_region(s, &RegionState::rharrt, label + "rharrt", points(n2), nodata);
}

void alloc_threshold_2d(Solver& s) {
    const long long n3 = s.common.arrival(id_arrtli).nthr;
    const std::string label = "tsunami::alloc_threshold_2d::";
    const auto cells = [](const RegionState& rs) { return rs.cnum + 1LL; };
    each_region(s, &RegionState::maxsd, label + "maxsd", cells, 0.0f, Kinds::nonlinear);
    // -99 marks a cell or threshold not yet reached. sdarrt holds one entry per threshold per
    // cell, so 3 thresholds on 40000 cells give 120001 entries.
    each_region(s, &RegionState::maxsdarrt, label + "maxsdarrt", cells, -99.0f, Kinds::nonlinear);
    each_region(
        s, &RegionState::sdarrt, label + "sdarrt", [n3](const RegionState& rs) { return n3 * rs.cnum + 1; }, -99.0f,
        Kinds::nonlinear);
}

}  // namespace surge
