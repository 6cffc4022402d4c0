// A latitude-longitude region of the CPU solver's state for device tests.
#pragma once

#include <cmath>

#include "region_fixture.h"
#include "stepping/spherical.h"

namespace devtest {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kEarthRadius = 6371000.0;
inline constexpr double kTwoOmega = 2.0 * 7.27220522e-5;

// Sizes and fills the row tables of a latitude-longitude region from its
// origin and spacing.
inline void set_row_tables(surge::RegionState& rg) {
    const size_t rows = static_cast<size_t>(rg.jnum) + 1;
    for (auto* f : {&rg.coss, &rg.cosn, &rg.invcos, &rg.corim, &rg.corin}) f->assign(rows, 0.0f);
    for (auto* f : {&rg.coss8, &rg.cosn8, &rg.invcos8, &rg.corim8, &rg.corin8}) f->assign(rows, 0.0);
    surge::calc_sph_const(rg);
}

// Every sphere/plane table sized to `cells` entries of 0, as the set-up
// leaves them before it fills them.
inline void size_sphere_tables(surge::SphereNesting& sn, size_t cells) {
    for (surge::Field* f :
         {&sn.xc_s2c,      &sn.yc_s2c,      &sn.xsw_s2c,     &sn.ysw_s2c,     &sn.xse_s2c,     &sn.yse_s2c,
          &sn.xne_s2c,     &sn.yne_s2c,     &sn.xnw_s2c,     &sn.ynw_s2c,     &sn.coef_s2c_1,  &sn.coef_s2c_2,
          &sn.coef_s2c_3,  &sn.coef_s2c_4,  &sn.coef_smw2cm, &sn.coef_smw2cn, &sn.coef_sns2cm, &sn.coef_sns2cn,
          &sn.coef_sme2cm, &sn.coef_sme2cn, &sn.coef_snn2cm, &sn.coef_snn2cn, &sn.coef_c2s_1,  &sn.coef_c2s_2,
          &sn.coef_c2s_3,  &sn.coef_c2s_4})
        f->assign(cells, 0.0f);
    sn.cell_s2c.assign(cells, 0);
    sn.cell_c2s.assign(cells, 0);
}

// inum x jnum cells of `spacing` degrees, the south-west centre at
// (140, lat0), still water `depth` deep, with its row tables.
inline surge::RegionState sphere_region(int inum, int jnum, float spacing, double lat0, float depth, float dt) {
    surge::RegionState rg = fixture::flat_region(inum, jnum, depth, dt, spacing, spacing);
    rg.coordinate = surge::Coordinates::latlon;
    rg.nl = surge::LongWave::linear;
    rg.origin = {140.0, lat0};
    set_row_tables(rg);
    return rg;
}

// Latitude of row j (from 1) in radians: cell centres, or offset by a
// fraction of a row.
inline double latitude(const surge::RegionState& rg, int j, double offset = 0.0) {
    return (rg.origin[1] + (j - 1 + offset) * rg.dxy[1]) * kPi / 180.0;
}

}  // namespace devtest
