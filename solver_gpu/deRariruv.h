// The device layer of the GPU build: one object, owned by the GPU solver,
// that holds the device's description, the host records of the run
// constants in constant memory, every region's device arrays and the host
// arrays it copies to and from. Regions are numbered from 1 here and host
// arrays are the solver's (cell 1 at index 1); device arrays count cells
// from 0. Every failing runtime call is reported on the layer's error stream
// and ends the run (SolverExit with status 255).
//
// The layer owns the host copies of the device fields (host_copies.h): every
// operation marks the fields it writes on the device, and the host reads a
// copy only after asking for it (bring_host_copies), which copies what the
// device changed since the last copy and nothing else.
//
// The operations are defined by concern: start-up and teardown
// (deRariruv.cu), stepping (deRariruv_stepping.cu), nesting
// (deRariruv_nesting.cu), calculation control (deRariruv_control.cu),
// results (deRariruv_results.cu), latitude-longitude regions and the
// sphere/plane pair (deRariruv_spherical.cu) and the dispersive terms
// (deRariruv_dispersive.cu).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "device_limits.h"
#include "host_copies.h"
#include "stepping/dispersive/sub_solve_bcg.h"

namespace surge {

struct Common;
struct Tsunami;
struct RegionState;
struct SphereNesting;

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

// The point maps of one region that the GPU start-up builds for the device
// (per cell, cell 1 at index 1, index 0 unused): the coastal extract point
// number `ext` and the land point number `landp` of each cell (0 for none),
// the land point count, and the land records per land point p: the largest
// depth at 2p-1 and its time at 2p (`maxsdt`), the arrival time of
// threshold t at (p-1)*nthr3 + t (`sdarrt1d`).
struct RegionPointMaps {
    std::vector<int32_t> ext, landp;
    int nland = 0;
    std::vector<float> maxsdt, sdarrt1d;
};

// Outcome of a potential's solve, the CPU solver's (bcg_iteration.h): the
// iteration that converged, max_iter + 1 at the limit, or kBcgPivot,
// kBcgDiverged, kBcgBreakdown; the norms of the preconditioned right side and
// of the last preconditioned residual.
using PotentialSolve = BcgResult;

// The device arrays of a region, by name (for inspection).
enum class DeviceArray {
    z,
    m,
    n,
    dz,
    dm,
    dn,
    upz,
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

class DeviceLayer {
public:
    // Runtime failure reports go to `err`.
    explicit DeviceLayer(std::ostream& err);
    // Releases the host state only: device memory and registrations are
    // released by deRariruvDestroy and deRariruvDestroySpher (a failing
    // runtime call cannot be reported from a destructor). A moved-from layer
    // takes no further calls.
    ~DeviceLayer();
    DeviceLayer(DeviceLayer&&) noexcept;
    DeviceLayer& operator=(DeviceLayer&&) noexcept;

    // ---- Start-up and teardown (deRariruv.cu) --------------------------------

    void deRariruvGetDeviceNum(int& count, int& status);
    void deRariruvInit(int device, bool pinned, int& status);
    // Copies the device name blank-padded to `length`, and the launch grid of
    // region r and the launch block.
    void deRariruvGetCalcInfo(int r, char* name, int grid[3], int block[3], int length, int& status);

    // The run constants into constant memory: from the run settings the
    // solve's limit and tolerance, the tide, the loading coefficient, the
    // flow and Froude limits, the least depth and the thresholds of the
    // three arrival lists; from regions 1..na their time steps, spacings,
    // origins, grids, kinds and footprints; the physical constants and the
    // sponge divisors from the solver's constant table. Refused with ierr 1
    // when the device's blocks are narrower than BLOCK_SIZE.
    void deRariruvSetParams(const Common& run, const Tsunami& ts, int& ierr);

    // Region r's device arrays, filled from its state and point maps (the
    // run settings give the threshold counts). A non-linear region without
    // walls gets wall types and crest depths of 0.
    void deRariruvInitArrays(int r, const RegionState& rs, const RegionPointMaps& maps, const Common& run, int& ierr);
    // The host arrays that later copies fill: both levels of z, the new m
    // and n, the edge inflows, upz, the still-water depths, the six extremes
    // and the coastal records of region r;
    // and, non-linear, both levels of dz and the land records of its point
    // maps. They are registered when the layer was opened pinned, and must
    // stay at their addresses until deRariruvDestroy.
    void deRariruvJointArraysL(int r, RegionState& rs, const Common& run);
    void deRariruvJointArraysNL(int r, RegionState& rs, RegionPointMaps& maps, const Common& run);
    void deRariruvDestroy(int r, int nl, int dispersive, int nep, int c1, int c2, int nland, int c3, int& ierr);

    // Inspection (tests and later copy-backs).
    const DeviceInfo& deRariruvDeviceInfo() const;
    int deRariruvStepCount() const;
    void deRariruvLaunchGeometry(int r, int grid[3], int block[3], int& ir_tmp_size) const;
    // Address and size in bytes of a device array of region r (level 0 or 1
    // for the two-level fields); nullptr and 0 when the region has none.
    const void* deRariruvArray(int r, DeviceArray a, int level, size_t& bytes) const;

    // ---- Stepping (deRariruv_stepping.cu) ------------------------------------

    // Face depths of region r on the device; with `upload` the device first
    // takes the region's host still-water depths (after a deformation: each
    // region's increment, and the children's depths joined into their
    // parents' footprints, as the CPU's depth pass left them).
    void deRariruvCalH(int r, int cnum, int nl, bool upload);

    // Continuity step of region r on the device (linear / non-linear): `upload`
    // sends the host upz (else the device increment is zero), `synchronise`
    // waits for the device at the end. Each call counts one step of the error
    // reports.
    void deRariruvMassL(int r, int cnum, bool upload, bool synchronise);
    void deRariruvMassNL(int r, int cnum, bool upload, bool synchronise);

    // Open boundary of top-level region r (linear nl 0, non-linear nl 1) on
    // its new level; counts one step of the error reports.
    void deRariruvBound(int r, int nl);
    // Sponge layers of top-level region r on its new level, and on its new fluxes.
    void deRariruvSpongeBoundZ(int r);
    void deRariruvSpongeBoundMN(int r);

    // Linear momentum of region r; `synchronise` waits for the device at the
    // end.
    void deRariruvMomentumL(int r, int cnum, bool synchronise);
    // Total depths at the flux faces of non-linear region r, both levels.
    void deRariruvCalDMN(int r);
    // Non-linear momentum of region r with the wall treatment; `wall_changed`
    // is set (never cleared) when a wall of the region broke in this call.
    void deRariruvMomentumNL(int r, int cnum, bool& wall_changed, bool synchronise);

    // Time-level change of region r on the device, with the running extremes.
    void deRariruvChange(int r, int nl);

    // Copies of the device fields into the region's kept host arrays: both
    // levels of z (and of dz, non-linear), and the new m and n. Every copy
    // here and under Results clears the marks of the fields it copied.
    void deRariruvGetLevels(int r, int cnum, int nl);
    void deRariruvGetFluxes(int r, int cnum);
    // The edge inflows of child r (west m_wst per row, south n_sth per
    // column) into its kept host arrays.
    void deRariruvGetInflows(int r);

    // ---- Nesting (deRariruv_nesting.cu) --------------------------------------

    // Child-to-parent feedback of the child r's new levels into the ring of
    // its footprint in parent `base` (nl: the parent's non-linear switch),
    // and the parent's fluxes onto the child's boundary lines on the child's
    // boundary flux steps (ratio = rt(base) / rt(r), rt = rt(r)); JointMN
    // tells whether `step` was one, so that the child's fluxes changed.
    void deRariruvJointZ(int r, int base, int nl);
    bool deRariruvJointMN(int r, int base, int ratio, int step, int rt);

    // ---- Calculation control (deRariruv_control.cu) --------------------------

    // The control windows (jtctrl, four per region, from 1) and their edge
    // buffers, when calctrl is not 0.
    void deRariruvInitCalcCtrl(int na, const int* inum, const int* jnum, int calctrl, const int* jtctrl, int& ierr);
    // The largest |new level| of parent `base` over the sea cells of child
    // r's control edge, into `result` (0 for no sea cell).
    void deRariruvEdgeAbsMaxZCart(int r, int base, int cnum, float& result);
    // The maximum of child r's edge buffer by one block of `threads` threads
    // (a multiple of 32, at most 256), into `result`.
    void deRariruvReduceEdge(int r, int threads, float& result);

    // ---- Results (deRariruv_results.cu) --------------------------------------

    // Result records of region r at time t: coastal points, and land points
    // of a non-linear region.
    void deRariruvCalCoastArrivalTime(int r, float t);
    void deRariruvCalLandArrivalTime(int r, float t);
    // Copies into the kept host arrays: the coastal records (nep points, c1
    // and c2 thresholds), the land records (nland points, c3 thresholds) and
    // the running extremes of region r.
    void deRariruvGetCoast(int r, int nep, int c1, int c2);
    void deRariruvGetLand(int r, int nland, int c3);
    void deRariruvGetMaxMin(int r, int cnum);

    // ---- Host copies (deRariruv_results.cu) ----------------------------------

    // Brings region r's host copies of `fields` up to date: copies, each once,
    // those of them that the device changed since their last copy (the copies
    // above, with the region's own counts).
    void bring_host_copies(int r, HostFields fields);
    // The fields of region r whose host copies lag behind the device.
    HostFields host_copies_behind(int r) const;

    // ---- Latitude-longitude regions and the sphere/plane pair ----------------
    // ---- (deRariruv_spherical.cu) --------------------------------------------

    // Continuity and momentum of a latitude-longitude region r (linear), with
    // the flags of deRariruvMassL and of the momentum calls.
    void deRariruvMassSpher(int r, int cnum, bool upload, bool synchronise);
    void deRariruvMomentumSpher(int r, int cnum, bool synchronise);

    // The exchange tables of Cartesian region r nested in latitude-longitude
    // region `base`, as the set-up built them (cell tables from 1, 0 for a
    // parent cell without feedback; child tables cnum_c long, parent tables
    // cnum_p, cell 1 at index 1). Refused with ierr 1 and a report on the
    // error stream when a pair already has tables, when the counts are not
    // those of the two regions, or when a cell would make the exchange read
    // beyond a grid: every enclosing parent cell three cells clear of the
    // parent's edges, every feeding child cell one cell inside the child's.
    void deRariruvInitArraysSpher(int r, int base, int cnum_c, int cnum_p, const SphereNesting& tables, int& ierr);
    // Releases the pair's tables (none: nothing to do).
    void deRariruvDestroySpher();
    // After the momentum step: the parent's new fluxes onto child r's edge
    // (m_wst, n_sth, the east column's m and the north row's n).
    void deRariruvInterpolateS2CBoundary(int r, int base);
    // After the continuity step: child r's new levels into its parent's cells
    // above the child's inner ring; nl is the child's non-linear switch (0 or
    // 1; any other value feeds nothing back). A pair without tables is left
    // alone.
    void deRariruvInterpolateC2SBoundary(int r, int base, int nl, int cnum);
    // Calculation control of a Cartesian child r of a latitude-longitude
    // parent `base`: the largest |new level| over the sea cells among the
    // 3 x 3 parent cells around the enclosing parent cell of each of the
    // child's edge cells.
    void deRariruvEdgeAbsMaxZSph(int r, int base, int cnum, float& result);

    // ---- Dispersive terms (deRariruv_dispersive.cu) --------------------------

    // Dispersive momentum of region r, with the flags of the momentum calls:
    // the provisional fluxes with their forcing and the mask, the five-band
    // system for the potential with its right side and starting values, its
    // solve (deRariruvSolvePotential), then the fluxes corrected by the
    // potential's differences (left uncorrected when the solve broke down).
    // Cartesian: the CPU solver's arithmetic throughout. Latitude-longitude:
    // trigonometry per thread, the mask and the correction off the first row
    // and column.
    void deRariruvMomentumDisp(int r, int cnum, bool synchronise);
    // The same for a non-linear Cartesian region, after deRariruvCalDMN: the
    // non-linear provisional fluxes (run-up depths, advection, Manning
    // friction), the correction with the cut-off and the limits, then the
    // wall treatment; wall_changed is set when a wall broke.
    void deRariruvMomentumDispNL(int r, int cnum, bool& wall_changed, bool synchronise);
    void deRariruvMomentumDispSpher(int r, int cnum, bool synchronise);
    // Solves the system that dispersive region r holds on the device (matrix,
    // right side, mask) for its potential psi from the guess psi holds, with
    // the iteration limit and tolerance of deRariruvSetParams.
    PotentialSolve deRariruvSolvePotential(int r);

    // The layer's state and its helpers, known to the layer's parts only
    // (deRariruv_state.h).
    struct State;

private:
    std::unique_ptr<State> st_;
    // The state, for the runtime checks that the parts and the state's own
    // helpers write alike (CHECK_CUDA).
    State& layer_state() const;

    // Steps that several parts share.
    // Before a continuity kernel: counts the step, sends the host upz (or
    // zeros it on the device) between two waits.
    void begin_mass(int r, int cnum, bool upload_upz);
    // After a continuity or momentum kernel: the new levels or the new
    // fluxes marked as changed on the device, and the wait the caller asked
    // for.
    void end_mass(int r, bool synchronise);
    void end_momentum(int r, bool synchronise);
    // The wall treatment of the new fluxes of non-linear region r (a
    // separate pass after the dispersive correction), then the breaks.
    void wall_faces(int r, bool& wall_changed);
    // After a momentum launch that recorded its wall breaks per block: the
    // region's flag, and the broken walls gone from the next call on.
    void take_wall_breaks(int r, bool& wall_changed);
    // BiCGSTAB over region r's system on the device (deRariruv_dispersive.cu).
    PotentialSolve solve_potential(int r);
    // A Cartesian region's system for the potential from its forcing, then
    // its solve; false when the solve broke down, which leaves the
    // provisional fluxes uncorrected.
    bool solve_cartesian_system(int r);
};

}  // namespace surge
