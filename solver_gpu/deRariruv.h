// The device layer called by the GPU build's solver side: device selection
// and description, run constants, per-region device arrays, face depths and
// teardown. Regions are numbered from 1 here and arrays are the solver's
// region slices (cell 1 first). Every failing runtime call is reported on
// the error stream and ends the run with exit status 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "stepping/dispersive/sub_solve_bcg.h"

namespace surge {

// The device record filled by deRariruvInit.
struct DeviceInfo {
    int device = 0;
    char name[128] = {};
    float driver_version = 0.0f;
    float runtime_version = 0.0f;
    float compute_capability = 0.0f;
    int max_threads_per_block = 0;
    int max_block[3] = {};
    int max_grid[3] = {};
    float global_memory_mb = 0.0f;
    float constant_memory_kb = 0.0f;
};

// Where runtime failure reports go (standard error unless a test redirects it).
void deRariruvSetErrorStream(std::ostream& err);
// Clears the layer's state (call counter, device record, region tables) for
// a new run in the same process.
void deRariruvReset();

void deRariruvGetDeviceNum(int& count, int& status);
void deRariruvInit(int device, bool pinned, int& status);
// Copies the device name blank-padded to `length`, and the launch grid of
// region r and the launch block.
void deRariruvGetCalcInfo(int r, char* name, int grid[3], int block[3], int length, int& status);

// The run's fixed parameters into constant memory; per-region arrays hold
// na entries, two-value arrays (x, y) per region and jt four per region.
void deRariruvSetParams(int max_iter, int na, const float* dt, const float* dxy, const double* origin, const int* nxye,
                        double gg, double gr, double gomg, float gx, float gy, float gz, float wall,
                        float wall_boundary, float hmax, float tide, float loading_coef, float flow_lim,
                        float froude_lim, float min_depth, double conv_val, const int* nl, const int* jt,
                        const int* ista, const int* iend, const int* jsta, const int* jend, int nthr1,
                        const float* thr1, int nthr2, const float* thr2, int nthr3, const float* thr3, int sposize,
                        const double* spocoef, int& ierr);
void deRariruvInitCalcCtrl(int na, const int* inum, const int* jnum, int calctrl, const int* jtctrl, int& ierr);

void deRariruvInitArrays(int r, int inum, int jnum, int cnum, int nl, int dispersive, const float* z, const float* hini,
                         const float* hz, const float* dz, const float* fm, const int32_t* ir, const float* bt,
                         const float* lm, const int32_t* ext, const int32_t* landp, int nep, const float* maxwlt,
                         const float* maxrht, int nland, const float* maxsdt, int c1, const float* wlarrt, int c2,
                         const float* rharrt, int c3, const float* sdarrt1d, int& ierr);
void deRariruvJointArraysL(int r, int cnum, float* z0, float* z1, float* m, float* n, float* upz, float* vrt,
                           float* zmax, float* zmin, float* mmax, float* mmin, float* nmax, float* nmin, int nep,
                           float* maxwlt, float* maxrht, int c1, float* wlarrt, int c2, float* rharrt);
void deRariruvJointArraysNL(int r, int cnum, float* dz0, float* dz1, int nland, float* maxsdt, int c3, float* sdarrt1d);
void deRariruvDestroy(int r, int nl, int dispersive, int nep, int c1, int c2, int nland, int c3, int& ierr);

// Face depths of region r on the device; with `upload` the region's host vrt
// is first subtracted from the device still-water depths.
void deRariruvCalH(int r, int cnum, int nl, bool upload);

// Continuity step of region r on the device (linear / non-linear): `upload`
// sends the host upz (else the device increment is zero), `copy_back`
// brings both levels of z (and dz) to the host, `synchronise` waits for the
// device at the end. Each call counts one step of the error reports.
void deRariruvMassL(int r, int cnum, bool upload, bool copy_back, bool synchronise);
void deRariruvMassNL(int r, int cnum, bool upload, bool copy_back, bool synchronise);

// Open boundary of top-level region r (linear nl 0, non-linear nl 1) on its
// new level; counts one step of the error reports.
void deRariruvBound(int r, int nl);
// Sponge layers of top-level region r on its new level, and on its new fluxes.
void deRariruvSpongeBoundZ(int r);
void deRariruvSpongeBoundMN(int r);

// Linear momentum of region r; `copy_back` brings the new m and n to the
// host, `synchronise` waits for the device at the end.
void deRariruvMomentumL(int r, int cnum, bool copy_back, bool synchronise);
// Total depths at the flux faces of non-linear region r, both levels.
void deRariruvCalDMN(int r);
// Non-linear momentum of region r with the wall treatment; `wall_changed` is
// set (never cleared) when a wall of the region broke in this call.
void deRariruvMomentumNL(int r, int cnum, bool& wall_changed, bool copy_back, bool synchronise);

// Time-level change of region r on the device, with the running extremes.
void deRariruvChange(int r, int nl);

// Copies of the device fields into the region's kept host arrays: both
// levels of z (and of dz, non-linear), and the new m and n.
void deRariruvGetLevels(int r, int cnum, int nl);
void deRariruvGetFluxes(int r, int cnum);
// The running extremes of region r into its kept host arrays.
void deRariruvGetMaxMin(int r, int cnum);

// Child-to-parent feedback of the child r's new levels into the ring of its
// footprint in parent `base` (nl: the parent's non-linear switch), and the
// parent's fluxes onto the child's boundary lines on the child's due steps
// (ratio = rt(base) / rt(r), rt = rt(r)).
void deRariruvJointZ(int r, int base, int nl);
void deRariruvJointMN(int r, int base, int ratio, int step, int rt);

// Calculation control: the largest |new level| of parent `base` over the
// sea cells of child r's control edge, into `result` (0 for no sea cell).
void deRariruvEdgeAbsMaxZCart(int r, int base, int cnum, float& result);
// The same for a Cartesian child r of a latitude-longitude parent `base`:
// the largest |new level| over the sea cells among the 3 x 3 parent cells
// around the enclosing parent cell of each of the child's edge cells.
void deRariruvEdgeAbsMaxZSph(int r, int base, int cnum, float& result);
// The maximum of child r's edge buffer by one block of `threads` threads (a
// multiple of 32, at most 256), into `result`.
void deRariruvReduceEdge(int r, int threads, float& result);

// Result records of region r at time t: coastal points, and land points of a
// non-linear region.
void deRariruvCalCoastArrivalTime(int r, float t);
void deRariruvCalLandArrivalTime(int r, float t);
// Copies into the host arrays kept by deRariruvJointArraysL / NL: the
// coastal records (nep points, c1 and c2 thresholds) and the land records
// (nland points, c3 thresholds).
void deRariruvGetCoast(int r, int nep, int c1, int c2);
void deRariruvGetLand(int r, int nland, int c3);

// ---- Latitude-longitude regions, the sphere/plane pair, dispersive terms ----

// Continuity and momentum of a latitude-longitude region r (linear), with
// the flags of deRariruvMassL and of the momentum calls (copy_back: the new
// m and n to the host).
void deRariruvMassSpher(int r, int cnum, bool upload, bool copy_back, bool synchronise);
void deRariruvMomentumSpher(int r, int cnum, bool copy_back, bool synchronise);

// The exchange tables of Cartesian region r nested in latitude-longitude
// region `base`, as the set-up built them (cell tables from 1, 0 for a
// parent cell without feedback; child tables cnum_c long, parent tables
// cnum_p). Refused with ierr 1 and a report on the error stream when a pair
// already has tables, when the counts are not those of the two regions, or
// when a cell would make the exchange read beyond a grid: every enclosing
// parent cell three cells clear of the parent's edges, every feeding child
// cell one cell inside the child's.
void deRariruvInitArraysSpher(int r, int base, int cnum_c, int cnum_p, const int32_t* cell_s2c, const float* coef_s2c_1,
                              const float* coef_s2c_2, const float* coef_s2c_3, const float* coef_s2c_4,
                              const float* coef_smw2cm, const float* coef_smw2cn, const float* coef_sns2cm,
                              const float* coef_sns2cn, const float* coef_sme2cm, const float* coef_sme2cn,
                              const float* coef_snn2cm, const float* coef_snn2cn, const int32_t* cell_c2s,
                              const float* coef_c2s_1, const float* coef_c2s_2, const float* coef_c2s_3,
                              const float* coef_c2s_4, int& ierr);
// Releases the pair's tables (none: nothing to do).
void deRariruvDestroySpher();
// After the momentum step: the parent's new fluxes onto child r's edge
// (m_wst, n_sth, the east column's m and the north row's n).
void deRariruvInterpolateS2CBoundary(int r, int base);
// After the continuity step: child r's new levels into its parent's cells
// above the child's inner ring; nl is the child's non-linear switch (0 or 1;
// any other value feeds nothing back). A pair without tables is left alone.
void deRariruvInterpolateC2SBoundary(int r, int base, int nl, int cnum);

// Dispersive momentum of region r, with the flags of the momentum
// calls: the provisional fluxes with their forcing and the mask, the
// five-band system for the potential with its right side and starting
// values, its solve (deRariruvSolvePotential), then the fluxes corrected by
// the potential's differences (left uncorrected when the solve broke down).
// Cartesian: the CPU solver's arithmetic throughout. Latitude-longitude:
// trigonometry per thread, the mask and the correction off the first row
// and column.
void deRariruvMomentumDisp(int r, int cnum, bool copy_back, bool synchronise);
// The same for a non-linear Cartesian region, after deRariruvCalDMN: the
// non-linear provisional fluxes (run-up depths, advection, Manning friction),
// the correction with the cut-off and the limits, then the wall treatment;
// wall_changed is set when a wall broke.
void deRariruvMomentumDispNL(int r, int cnum, bool& wall_changed, bool copy_back, bool synchronise);
void deRariruvMomentumDispSpher(int r, int cnum, bool copy_back, bool synchronise);

// Outcome of a potential's solve: iter as the CPU solver's m1bcgs (the
// iteration that converged, max_iter + 1 at the limit, or kBcgPivot,
// kBcgDiverged, kBcgBreakdown), the norms of the preconditioned right side
// and of the last preconditioned residual.
struct PotentialSolve {
    int iter = kBcgPivot;
    double r0norm = 0.0, resnorm = 0.0;
};
// Solves the system that dispersive region r holds on the device (matrix,
// right side, mask) for its potential psi from the guess psi holds, with the
// iteration limit and tolerance of deRariruvSetParams.
PotentialSolve deRariruvSolvePotential(int r);

// ---- Inspection (tests and later copy-backs) --------------------------------
const DeviceInfo& deRariruvDeviceInfo();
int deRariruvStepCount();
void deRariruvLaunchGeometry(int r, int grid[3], int block[3], int& ir_tmp_size);

// The device arrays of a region, by name.
enum class DeviceArray {
    z,
    m,
    n,
    dz,
    dm,
    dn,
    upz,
    vrt,
    mwst,
    nsth,
    hini,
    hz,
    hm,
    hn,
    lm,
    ext,
    fm,
    ir,
    bt,
    land,
    zmax,
    zmin,
    mmax,
    mmin,
    nmax,
    nmin,
    maxah,
    maxrh,
    arrth,
    arrtt,
    maxid,
    arrtd,
    updateIR,
    edge_abszmax,
    // Dispersive regions.
    imap,
    f1,
    f2,
    psi,
    br,
    csrRowPtrA,
    csrColIndA,
    csrValA,
    csrValM,
    // The sphere/plane pair's tables (any r).
    cell_S2C,
    coef_S2C_1,
    cell_C2S,
    coef_C2S_1
};
// Address and size in bytes of a device array of region r (level 0 or 1 for
// the two-level fields); nullptr and 0 when the region has none.
const void* deRariruvArray(int r, DeviceArray a, int level, size_t& bytes);

}  // namespace surge
