// The device layer's state and the helpers its parts share: the device
// arrays and kept host arrays of every region, the sphere/plane tables, the
// launch geometry, and the checked runtime calls. Included by the layer's
// parts (deRariruv*.cu) only; the rest of the build sees deRariruv.h.
//
// Host-layer arguments count regions from 1; slot r - 1 holds region r.
// Device arrays count cells from 0: device cell k0 = k - 1 for the solver's
// cell k.
#pragma once

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <type_traits>
#include <vector>

#include "cuCommon.h"
#include "deRariruv.h"
#include "rules/spherical.h"

// A runtime call's result to ErrorProcess, with this source file and line.
#define CHECK_CUDA(call) layer_state().ErrorProcess((call), __FILE__, __LINE__)
// A refused launch shows as the last error right after it.
#define CHECK_LAUNCH() CHECK_CUDA(cudaGetLastError())

namespace surge {

// A level pair: the host record of the two device levels and its device copy.
struct LevelPair {
    float* host[2] = {nullptr, nullptr};  // host record {level 1, level 2}
    float** dev = nullptr;                // device copy of the record
};

// The dispersive arrays of a region whose dispersive switch is set: the
// mask, forcing terms, potential and right side, the five-band system in
// compressed rows (a second value array of the same pattern, unused) and the
// vectors of the potential's solve: residual r, direction p, shadow residual
// rw, scratch q, t, the preconditioned product ph = M^-1 A p (s unused), the
// working solution xt, the inverse pivots and the row sums of the inner
// products (jnum + 1 entries, the last the total).
struct DispersiveArrays {
    int* m_d_imap = nullptr;
    double *m_d_f1 = nullptr, *m_d_f2 = nullptr, *m_d_psi = nullptr, *m_d_br = nullptr;
    int *m_d_csrRowPtrA = nullptr, *m_d_csrColIndA = nullptr;
    double *m_d_csrValA = nullptr, *m_d_csrValM = nullptr;
    double *m_d_r = nullptr, *m_d_p = nullptr, *m_d_rw = nullptr, *m_d_q = nullptr, *m_d_t = nullptr, *m_d_ph = nullptr,
           *m_d_s = nullptr;
    double *m_d_xt = nullptr, *m_d_pivot = nullptr, *m_d_sums = nullptr;
    // Non-linear regions: sums and squares of the old fluxes, flux depths.
    float *m_d_mm = nullptr, *m_d_nn = nullptr, *m_d_msq = nullptr, *m_d_nsq = nullptr, *m_d_ddm = nullptr,
          *m_d_ddn = nullptr;
    int m_nnz = 0;
};

// The sphere/plane nesting tables of the one pair that has them: child cells
// to enclosing parent cells with the corner and conversion weights, parent
// cells to the child cells that feed them back, with their weights. Cells
// count from 0 here; a parent cell without feedback holds -1.
struct SphereTables {
    int child = 0, parent = 0;  // region numbers; 0 while there are no tables
    int* m_d_cell_S2C = nullptr;
    float *m_d_coef_S2C_1 = nullptr, *m_d_coef_S2C_2 = nullptr, *m_d_coef_S2C_3 = nullptr, *m_d_coef_S2C_4 = nullptr;
    float *m_d_coef_SMw2CM = nullptr, *m_d_coef_SMw2CN = nullptr, *m_d_coef_SNs2CM = nullptr,
          *m_d_coef_SNs2CN = nullptr;
    float *m_d_coef_SMe2CM = nullptr, *m_d_coef_SMe2CN = nullptr, *m_d_coef_SNn2CM = nullptr,
          *m_d_coef_SNn2CN = nullptr;
    int* m_d_cell_C2S = nullptr;
    float *m_d_coef_C2S_1 = nullptr, *m_d_coef_C2S_2 = nullptr, *m_d_coef_C2S_3 = nullptr, *m_d_coef_C2S_4 = nullptr;
};

// A latitude-longitude region's share: the row tables of the CPU's set-up on
// the device, five runs of jnum floats (coss, cosn, invcos, corim, corin;
// row j0 of each at its entry j0, the CPU's row j0 + 1), and the region's
// factors of continuity and momentum, formed on the host by the rules the
// CPU calls.
struct SphereRegion {
    float* m_d_rows = nullptr;
    SphereContinuityScale continuity{};
    SphereMomentumScale momentum{};
};

// Device arrays and kept host arrays of one region.
struct RegionSlot {
    bool used = false;
    int cnum = 0, inum = 0, jnum = 0, nl = 0;
    int nep = 0, c1 = 0, c2 = 0, nland = 0, c3 = 0;
    LevelPair m_d_z, m_d_m, m_d_n, m_d_dz, m_d_dm, m_d_dn;
    float *m_d_upz = nullptr, *m_d_mwst = nullptr, *m_d_nsth = nullptr;
    float *m_d_hini = nullptr, *m_d_hz = nullptr, *m_d_hm = nullptr, *m_d_hn = nullptr;
    float *m_d_lm = nullptr, *m_d_fm = nullptr, *m_d_bt = nullptr;
    int *m_d_ext = nullptr, *m_d_ir = nullptr, *m_d_land = nullptr;
    float *m_d_zmax = nullptr, *m_d_zmin = nullptr, *m_d_mmax = nullptr, *m_d_mmin = nullptr;
    float *m_d_nmax = nullptr, *m_d_nmin = nullptr;
    float *m_d_maxah = nullptr, *m_d_maxrh = nullptr, *m_d_arrth = nullptr, *m_d_arrtt = nullptr;
    float *m_d_maxid = nullptr, *m_d_arrtd = nullptr;
    unsigned char* m_d_updateIR = nullptr;
    unsigned char* m_d_breakIR = nullptr;  // walls broken in the last momentum call, one byte per face

    DispersiveArrays disp;  // dispersive regions only
    SphereRegion sphere;    // latitude-longitude regions only
    // Kept host arrays of later copies (cell 1 first).
    float *m_h_z0 = nullptr, *m_h_z1 = nullptr, *m_h_m = nullptr, *m_h_n = nullptr;
    float *m_h_upz = nullptr, *m_h_hz = nullptr, *m_h_mwst = nullptr, *m_h_nsth = nullptr;
    float *m_h_zmax = nullptr, *m_h_zmin = nullptr, *m_h_mmax = nullptr, *m_h_mmin = nullptr;
    float *m_h_nmax = nullptr, *m_h_nmin = nullptr;
    float *m_h_maxah = nullptr, *m_h_maxrh = nullptr, *m_h_arrth = nullptr, *m_h_arrtt = nullptr;
    float *m_h_dz0 = nullptr, *m_h_dz1 = nullptr, *m_h_maxid = nullptr, *m_h_arrtd = nullptr;
};

struct DeviceLayer::State {
    explicit State(std::ostream& e) : err(&e) {}

    std::ostream* err;  // runtime failure reports
    int m_h_devNum = 0;
    bool m_h_pinned = false;
    int m_step = 0;  // continuity and open-boundary calls so far, shown in the reports
    DeviceInfo m_deviceInfo;
    dim3 m_h_blockDim{0, 0, 0};
    dim3 m_h_gridDim[kGpuMaxRegions] = {};
    int m_h_IRTmpSize[kGpuMaxRegions] = {};  // blocks of a region's grid: its wall-break flags
    unsigned int m_h_warpSmemSize = 0;
    int m_h_max_iter = 0;
    double m_h_conv_tol = 0.0;
    float m_h_dx[kGpuMaxRegions] = {}, m_h_dy[kGpuMaxRegions] = {};  // spacings as the run parameters gave them
    bool m_h_calctrl = false;
    int m_h_ctrlTmpSize[kGpuMaxRegions] = {};  // entries of a region's control edge buffer
    float* m_d_edge_abszmax[kGpuMaxRegions] = {};
    // Grid of every region as the run parameters gave it.
    int m_h_inum[kGpuMaxRegions] = {}, m_h_jnum[kGpuMaxRegions] = {};
    SphereTables m_sphere;
    RegionSlot regions[kGpuMaxRegions];
    // What of each region's kept host arrays lags behind its device fields:
    // marked by the operations that write the fields, cleared by the copies.
    HostCopies copies;

    RegionSlot& slot(int r) { return regions[r - 1]; }
    const RegionSlot& slot(int r) const { return regions[r - 1]; }
    State& layer_state() { return *this; }

    // Reports a failing runtime call (code not cudaSuccess) on the error
    // stream, with the file name of `file` and the line, and ends the run
    // with status 255.
    void ErrorProcess(cudaError_t code, const char* file, int line) const;
    // Writes the first two lines of a report of the layer's own.
    std::ostream& abnormal_action() const;

    // Checked runtime calls (their reports name deRariruv.cu).
    void* allocate(size_t bytes);
    void release(void* p);  // nothing for nullptr
    void to_device(void* dst, const void* src, size_t bytes);
    void to_host(void* dst, const void* src, size_t bytes);
    void zero(void* p, size_t bytes);
    void register_mapped(void* p, size_t bytes);  // nothing for nullptr or 0 bytes
    void unregister(void* p);                     // nothing for nullptr
    void synchronise();

    template <class T>
    void alloc(T*& p, size_t count) {
        p = static_cast<T*>(allocate(count * sizeof(T)));
    }
    template <class T>
    void free(T*& p) {
        release(p);
        p = nullptr;
    }
    template <class T>
    void upload(T* dst, const T* src, size_t count) {
        to_device(dst, src, count * sizeof(T));
    }
    template <class T>
    void download(T* dst, const T* src, size_t count) {
        to_host(dst, src, count * sizeof(T));
    }
    template <class T>
    void keep_registered(T* p, size_t count) {
        register_mapped(const_cast<std::remove_const_t<T>*>(p), count * sizeof(T));
    }
    // Device array of n floats all set to v (through a host staging copy).
    void upload_fill(float* dst, size_t n, float v);

    // Level pairs: both levels of cnum floats and the device record; the
    // record published once both levels exist; the levels released.
    void alloc_pair(LevelPair& p, size_t cnum);
    void publish_pair(LevelPair& p);
    void free_pair_levels(LevelPair& p);
};

inline DeviceLayer::State& DeviceLayer::layer_state() const { return *st_; }

// Registers host arrays while the object lives and releases them at the end,
// after waiting for the device.
class TemporaryRegistrations {
public:
    explicit TemporaryRegistrations(DeviceLayer::State& st) : st_(st) {}
    template <class T>
    void add(const T* p, size_t count) {
        if (p == nullptr || count == 0) return;
        st_.keep_registered(p, count);
        kept_.push_back(const_cast<T*>(p));
    }
    void release() {
        st_.synchronise();
        for (void* v : kept_) st_.unregister(v);
        kept_.clear();
    }

private:
    DeviceLayer::State& st_;
    std::vector<void*> kept_;
};

// Copies into a constant symbol: the whole array, or one value.
template <class T, size_t N>
cudaError_t to_symbol(T (&symbol)[N], const T* values) {
    return cudaMemcpyToSymbol(symbol, values, sizeof(T) * N);
}
template <class T, size_t N, size_t M>
cudaError_t to_symbol(T (&symbol)[N][M], const T* values) {
    return cudaMemcpyToSymbol(symbol, values, sizeof(T) * N * M);
}
template <class T>
cudaError_t to_symbol(T& symbol, T value) {
    return cudaMemcpyToSymbol(symbol, &value, sizeof(T));
}

// A latitude-longitude region's row tables to the device and its factors,
// from its state and the run's loading coefficient (false, with a report,
// when its tables are short); their release (nothing for another region).
// In deRariruv_spherical.cu.
bool init_sphere_region(DeviceLayer::State& st, RegionSlot& s, const RegionState& rs, const Common& run);
void free_sphere_region(DeviceLayer::State& st, RegionSlot& s);

// Cells on the border of a grid of `columns` x `rows`: 2 x ((columns - 1) +
// (rows - 1)) for at least two of each, every cell of a grid one row or one
// column wide.
inline int border_cells(int columns, int rows) {
    return columns * rows - std::max(columns - 2, 0) * std::max(rows - 2, 0);
}

}  // namespace surge
