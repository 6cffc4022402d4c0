// State of one solver run: per-region scalars and lists, per-cell, per-face
// and per-row fields, the nesting work arrays, the arrival-time and maximum
// records and the station-series buffers.
//
// Indexing is 1-based: cell k = (j-1)*inum + i
// of a region, i eastward fastest, j northward from the southern row. Every
// per-cell vector has cnum+1 entries (entry 0 unused), so kernels read like
// their equations: z1[k], m1[k+1], n1[k-inum]. Per-face vectors hold the
// north face of cell k at 2k-1 and its east face at 2k (2*cnum+1 entries).
// Two-level fields keep the old level at index 0 and the new one at index 1:
// z[0] is level 1 (old), z[1] is level 2 (new).
//
// A region holds only the arrays its kind reads; the others stay empty:
//   every region: z, m, n, m_wst, n_sth, hz, tpg, hini, vrt, upz, the six
//     extremes, lm, hm and hn (hm, hn, dm, dn only where the host keeps face
//     depths), the per-row constants and the coastal records;
//   non-linear regions only: dz, dm, dn, fm and the land records maxsd,
//     maxsdarrt, sdarrt (nlwork only once a dispersive non-linear step has
//     run); the per-face ir, wbh and bt only where the region is given wall
//     types or crest heights (`walls`): without them no face has a wall.
// The sphere-to-Cartesian arrays (Tsunami::s2c) exist only in a run where a
// Cartesian region nests in a latitude-longitude parent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/bcg_work.h"
#include "state/parameter.h"
#include "state/region_kind.h"

namespace surge {

using Field = std::vector<float>;
using Field2 = std::array<std::vector<float>, 2>;

// The computed window of a region (1-based, inclusive) with its row length
// and row count, as the kernels receive it.
struct CellWindow {
    int ista, iend, inum, jsta, jend, jnum;
    // The region's cells, the measure of a loop's work over its rows.
    long long cells() const { return static_cast<long long>(inum) * jnum; }
};

// Work arrays of the dispersive non-linear momentum, sized by the region and
// kept from one call to the next: neighbour sums and squares of the old
// fluxes (mm = m(k)+m(k+inum), nn = n(k)+n(k+1), m2 = m(k)^2, n2 = n(k)^2).
struct NlMomentumWork {
    std::vector<float> mm, m2, nn, n2;
};

// Work arrays of the dispersive momentum of a region, sized at its first
// dispersive step and kept, so that a step allocates nothing. Grid arrays
// (imap, psi, the bands, br, and f1g/f2g of a latitude-longitude region)
// hold (j-1)*inum + i like the cell fields; f1, f2, ddm, ddn are per cell.
struct DispersiveWork {
    std::vector<int32_t> imap;     // 1 where the cell is in the system
    std::vector<float> f1, f2;     // provisional forcing of the east and north faces, per second
    std::vector<double> f1g, f2g;  // the same in double precision (latitude-longitude regions)
    std::vector<float> ddm, ddn;   // flux depths of the east and north faces (non-linear regions)
    std::vector<double> psi;       // correction potential
    std::vector<double> ajk, ajmk, ajkm, ajpk, ajkp, br;  // bands and right side of the system
    BcgWork bcg;
};

// The region state, one group per concern. RegionState is composed of all of
// them, so every member reads as rg.z, rg.inum, ...; a procedure that reads
// one concern only can take its group (const RegionGrid&, ...).

// Grid and computed window: where the grid lies and which cells are stepped.
struct RegionGrid {
    int epsg = 0;                    // EPSG code of the grid's coordinate reference system
    std::array<float, 2> dxy{};      // spacing in x and y (equal), m or degrees
    std::array<double, 2> origin{};  // centre of the south-west cell
    std::array<int, 2> nxye{};       // grid size: inum, jnum
    int inum = 0, jnum = 0;          // columns, rows (region 1 with the sponge band included)
    int cnum = 0;                    // cells, inum*jnum
    int ista = 0, iend = 0;          // first and last computed column
    int jsta = 0, jend = 0;          // first and last computed row
    int csta = 0;                    // first cell of the computed window, (jsta-1)*inum + ista

    CellWindow window() const { return {ista, iend, inum, jsta, jend, jnum}; }
};

// Kind: which equations and which kernels step the region.
struct RegionKind {
    Coordinates coordinate = Coordinates::cartesian;
    LongWave nl = LongWave::linear;  // a latitude-longitude region is always linear
    bool walls = false;              // a non-linear region given wall types or crest heights
    int dispersive = 0;              // not 0: the dispersive momentum replaces the plain one
};

// Time step and calculation state.
struct RegionSchedule {
    float dt = 0.0f;  // time step, s
    int rt = 0;       // step multiple: the region steps once every rt steps of dtmin
    CalcState calc = CalcState::not_yet;
    // Stepped by the drivers: calculating, or starting (a region started in
    // a step already takes that step's momentum and exchange).
    bool calculating() const { return calc != CalcState::not_yet; }
    // Set by the mass driver when the region took the whole step row by row
    // (stepping/row_pipeline.h); the momentum driver and the level change
    // then leave it alone, and the level change clears it.
    bool stepped_whole = false;
};

// Deformation and initial-height time windows, entries 0..count-1 valid.
struct RegionWindows {
    int ndeform = 0;                     // vertical-deformation windows
    std::vector<time_window> vrtdeform;  // their grids and times
    int nwave = 0;                       // initial-wave-height windows
    std::vector<time_window> waveheight;
};

// Fields and time levels: per-cell (cnum+1 entries), per-face (2*cnum+1)
// and per-row (ijmax+1) arrays, entry 0 unused.
struct RegionFields {
    Field2 z, m, n;           // level and east and north fluxes, two time levels
    Field2 dz, dm, dn;        // total depth at the cell and on the east and north faces (non-linear)
    Field hz;                 // still-water depth: hini minus the deformation so far
    Field tpg;                // ground elevation read, positive up
    Field hini;               // initial still-water depth
    Field vrt, upz;           // pending deformation and initial-height increments
    Field fm;                 // Manning roughness (non-linear)
    Field lm;                 // land map: 0 sea, 1 land that starts dry, 2 land that starts like sea
    Field hm, hn;             // still-water depth on the east and north faces
    std::vector<int32_t> ir;  // wall type per face, 0 no wall
    Field wbh;                // wall crest height per face as read
    Field bt;                 // wall crest depth per face
    // Per-row constants of a latitude-longitude region: cosines at the
    // south and north edges, inverse cosine, Coriolis parameters at the x and
    // y faces, in single and double precision.
    Field coss, cosn, invcos, corim, corin;
    std::vector<double> coss8, cosn8, invcos8, corim8, corin8;

    // A region stepped row by row keeps one time level of z, m and n,
    // updated in place in level 1 (index 0): each cell's continuity reads
    // only its own old level and each linear face's momentum only its own old
    // flux, and the row order has every old value read before it is
    // replaced. Its level-2 arrays are released at its first such step.
    bool single_level = false;
    // The level holding the values of the step being taken once the mass
    // driver has run: level 2, or level 1 of a region keeping one level.
    int new_level() const { return single_level ? 0 : 1; }
};

// Running extremes of the fields, and the records of the land cells: the
// greatest inundation depth, its time and the arrival time of each threshold.
struct RegionExtremes {
    Field zmax, zmin, mmax, nmax, mmin, nmin;  // per cell
    Field maxsd, maxsdarrt;                    // per cell
    Field sdarrt;                              // nthr3 per cell: entry (k-1)*nthr3 + t
};

// Point records: gauges, coastal extract points (lists from entry 0) and
// what is recorded at the points (1-based like the fields, entry 0 unused).
struct RegionPoints {
    int nog = 0;                         // gauges
    std::vector<std::array<int, 2>> og;  // gauge cells: column, row
    int nt = 0;                          // rows of the per-gauge series; stays 0 (the run's rows are Tsunami::ntu)
    int nep = 0;                         // coastal extract points
    std::vector<std::array<int, 2>> ep;  // coastal extract point cells: column, row
    std::vector<std::string> epid;       // coastal extract point names
    Field maxwlt, maxrht;                // 2*maxnep: highest level and relative height at 2p-1, time at 2p
    Field wlarrt, rharrt;                // nthr*maxnep: arrival time at entry (p-1)*nthr + t
};

// Nesting link: the parent, the footprint in its grid and the fluxes it
// hands down.
struct RegionNesting {
    int base = 0;                 // parent region, 0 for a top-level region
    int rxy = 0;                  // spacing ratio to the finest region
    std::array<int, 4> jt{};      // footprint in the parent: first col, first row, last col, last row
    std::array<int, 4> jtctrl{};  // control edge in the parent: the ring whose levels start the region
    Field m_wst;                  // per row: the x-flux entering across the west edge, from the parent
    Field n_sth;                  // per column: the y-flux entering across the south edge, from the parent
};

// Dispersive work, kept from one step to the next.
struct RegionDispersive {
    NlMomentumWork nlwork;  // dispersive non-linear regions only
    DispersiveWork disp;    // regions whose dispersive switch is set
};

struct RegionState : RegionGrid,
                     RegionKind,
                     RegionSchedule,
                     RegionWindows,
                     RegionFields,
                     RegionExtremes,
                     RegionPoints,
                     RegionNesting,
                     RegionDispersive {};

// Sphere-to-Cartesian nesting work arrays (at most one such nesting).
struct SphereNesting {
    Field xc_s2c, yc_s2c, xsw_s2c, ysw_s2c, xse_s2c, yse_s2c, xne_s2c, yne_s2c, xnw_s2c, ynw_s2c;
    std::vector<int32_t> cell_s2c;
    Field coef_s2c_1, coef_s2c_2, coef_s2c_3, coef_s2c_4;
    Field coef_smw2cm, coef_smw2cn, coef_sns2cm, coef_sns2cn, coef_sme2cm, coef_sme2cn, coef_snn2cm, coef_snn2cn;
    std::vector<int32_t> cell_c2s;
    Field coef_c2s_1, coef_c2s_2, coef_c2s_3, coef_c2s_4;
};

struct Tsunami {
    int na = 0;                 // number of regions
    int cmax = 0;               // cells of the largest region (the sponge band included)
    int ijmax = 0;              // largest row or column count of all regions
    int maxnep = 0;             // largest coastal extract point count of all regions
    float dtmin = 0.0f;         // finest time step, s
    int o1dstartstep = 0;       // first step of the station series
    int o1dintervalstep = 0;    // steps between two rows of the station series
    int ntu = 0;                // rows of the station series
    bool wall_changed = false;  // a wall broke or was overtopped in this step: face depths are redone
    // False in the device build, where the face depths (hm, hn) and total
    // face depths (dm, dn) live only on the device: they get no host arrays.
    bool host_face_depths = true;
    // Every region steps pass by pass (mass, momentum, level change), never
    // row by row: the reference order that tests compare the fused step to.
    bool plain_order = false;

    std::vector<RegionState> regions;  // regions[r-1] is region r
    RegionState& region(int r) { return regions[static_cast<size_t>(r - 1)]; }
    const RegionState& region(int r) const { return regions[static_cast<size_t>(r - 1)]; }

    SphereNesting s2c;

    // Work array of the time-window input: one grid of the largest region
    // (cmax+1 entries), allocated at set-up and reused by every call.
    Field window_work;

    // Station-series buffers: per gauge (buffer1d: ntu rows of time, level,
    // x-flux, y-flux per gauge) or unified (buffer1dt the row times;
    // buffer1dz, buffer1dd, buffer1dm, buffer1dn level, total-depth change,
    // fluxes, one row of all stations after another; predepth each station's
    // total depth at step 0).
    std::vector<float> buffer1d;
    std::vector<float> buffer1dt, buffer1dz, buffer1dd, buffer1dm, buffer1dn;
    std::vector<double> predepth;

    // Work arrays of the result writers, obtained once before step 0: the
    // record of one result grid (7 header words and cmax values) and one
    // grid of values (cmax+1 entries, 1-based).
    std::vector<uint32_t> odata;  // one result grid as it goes to the file: header words, then values
    Field tmp;                    // one grid of values, 1-based
};

}  // namespace surge
