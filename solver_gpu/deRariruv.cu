// The device layer: device selection, run constants, per-region device
// arrays, face depths and teardown, with the kernels they launch in the same
// translation unit.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "console/error.h"
#include "cuCommon.h"
#include "deRariruv.h"
#include "deRariruvKernel.cuh"
#include "five_band_pattern.h"
#include "kernels/boundary.cuh"
#include "kernels/change.cuh"
#include "kernels/dispersive.cuh"
#include "kernels/momentum.cuh"
#include "kernels/potential_solve.cuh"
#include "kernels/sphere_nesting.cuh"
#include "kernels/spherical.cuh"

namespace surge {

namespace {

// Exit status of a failing runtime call.
constexpr int kRuntimeFailureStatus = 255;
const char* const m_libname = "cu_tsunami";
const char* const kSourceName = "deRariruv.cu";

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
    DispNLWork nl_work() const { return {m_d_mm, m_d_nn, m_d_msq, m_d_nsq, m_d_ddm, m_d_ddn}; }
};

// The sphere/plane nesting tables of the one pair that has them: child cells
// to enclosing parent cells with the corner and conversion weights, parent
// cells to the child cells that feed them back, with their weights.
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

// Device arrays and kept host arrays of one region.
struct RegionSlot {
    bool used = false;
    int cnum = 0, inum = 0, jnum = 0, nl = 0;
    int nep = 0, c1 = 0, c2 = 0, nland = 0, c3 = 0;
    LevelPair m_d_z, m_d_m, m_d_n, m_d_dz, m_d_dm, m_d_dn;
    float *m_d_upz = nullptr, *m_d_vrt = nullptr, *m_d_mwst = nullptr, *m_d_nsth = nullptr;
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
    // Kept host arrays of later copies.
    float *m_h_z0 = nullptr, *m_h_z1 = nullptr, *m_h_m = nullptr, *m_h_n = nullptr;
    float *m_h_upz = nullptr, *m_h_vrt = nullptr;
    float *m_h_zmax = nullptr, *m_h_zmin = nullptr, *m_h_mmax = nullptr, *m_h_mmin = nullptr;
    float *m_h_nmax = nullptr, *m_h_nmin = nullptr;
    float *m_h_maxah = nullptr, *m_h_maxrh = nullptr, *m_h_arrth = nullptr, *m_h_arrtt = nullptr;
    float *m_h_dz0 = nullptr, *m_h_dz1 = nullptr, *m_h_maxid = nullptr, *m_h_arrtd = nullptr;
};

struct Layer {
    std::ostream* err = &std::cerr;
    int m_h_devNum = 0;
    bool m_h_pinned = false;
    int m_step = 0;
    DeviceInfo m_deviceInfo;
    dim3 m_h_blockDim{0, 0, 0};
    dim3 m_h_gridDim[kMaxRegions] = {};
    int m_h_IRTmpSize[kMaxRegions] = {};
    unsigned int m_h_warpSmemSize = 0;
    int m_h_max_iter = 0;
    double m_h_conv_tol = 0.0;
    float m_h_dx[kMaxRegions] = {}, m_h_dy[kMaxRegions] = {};  // spacings as the run parameters gave them
    bool m_h_calctrl = false;
    int m_h_ctrlTmpSize[kMaxRegions] = {};
    float* m_d_edge_abszmax[kMaxRegions] = {};
    // Grid of every region as the run parameters gave it.
    int m_h_inum[kMaxRegions] = {}, m_h_jnum[kMaxRegions] = {};
    SphereTables m_sphere;
    RegionSlot regions[kMaxRegions];
};

Layer& L() {
    static Layer layer;
    return layer;
}

// Reports a failing runtime call and ends the run with status 255.
void ErrorProcess(cudaError_t code, const char* file, int line) {
    if (code == cudaSuccess) return;
    std::ostream& e = *L().err;
    e << '\n'
      << " Abnormal action in \"" << m_libname << "\".\n"
      << "   Error Detail : CUDA Runtime Library error in\n"
      << "     file: " << file << '\n'
      << "     line: " << line << ":\n"
      << "     step: " << L().m_step << ":\n"
      << "     -- " << cudaGetErrorString(code) << '\n';
    e.flush();
    throw SolverExit{kRuntimeFailureStatus};
}

#define CHECK_CUDA(call) ErrorProcess((call), kSourceName, __LINE__)
// A refused launch shows as the last error right after it.
#define CHECK_LAUNCH() ErrorProcess(cudaGetLastError(), kSourceName, __LINE__)

RegionSlot& slot(int r) { return L().regions[r - 1]; }

template <class T>
void device_alloc(T*& p, size_t count) {
    void* v = nullptr;
    CHECK_CUDA(cudaMalloc(&v, count * sizeof(T)));
    p = static_cast<T*>(v);
}

template <class T>
void device_free(T*& p) {
    if (p != nullptr) CHECK_CUDA(cudaFree(p));
    p = nullptr;
}

template <class T>
void upload(T* dst, const T* src, size_t count) {
    CHECK_CUDA(cudaMemcpy(dst, src, count * sizeof(T), cudaMemcpyHostToDevice));
}

// Device array of n floats all set to v (through a host staging copy).
void upload_fill(float* dst, size_t n, float v) {
    const std::vector<float> staging(std::max<size_t>(n, 1), v);
    upload(dst, staging.data(), n);
}

// Allocates a level pair of cnum floats per level and its device record.
void alloc_pair(LevelPair& p, size_t cnum) {
    device_alloc(p.host[0], cnum);
    device_alloc(p.host[1], cnum);
    device_alloc(p.dev, 2);
}

void publish_pair(LevelPair& p) { upload(p.dev, p.host, 2); }

void free_pair_levels(LevelPair& p) {
    device_free(p.host[0]);
    device_free(p.host[1]);
}

// Registers host arrays while the object lives and releases them at the end,
// after waiting for the device.
class TemporaryRegistrations {
public:
    template <class T>
    void add(const T* p, size_t count) {
        if (p == nullptr || count == 0) return;
        void* v = const_cast<T*>(p);
        CHECK_CUDA(cudaHostRegister(v, count * sizeof(T), cudaHostRegisterMapped));
        kept_.push_back(v);
    }
    void release() {
        CHECK_CUDA(cudaDeviceSynchronize());
        for (void* v : kept_) CHECK_CUDA(cudaHostUnregister(v));
        kept_.clear();
    }

private:
    std::vector<void*> kept_;
};

template <class T>
void keep_registered(T* p, size_t count) {
    if (p == nullptr || count == 0) return;
    CHECK_CUDA(cudaHostRegister(p, count * sizeof(T), cudaHostRegisterMapped));
}

template <class T>
void unregister(T* p) {
    if (p != nullptr) CHECK_CUDA(cudaHostUnregister(p));
}

// Version number v (e.g. 13000) as major.minor (13.0).
float version_of(int v) { return static_cast<float>(v / 1000) + static_cast<float>((v % 100) / 10) * 0.1f; }

template <class T, size_t N>
void to_symbol(T (&symbol)[N], const T* values) {
    CHECK_CUDA(cudaMemcpyToSymbol(symbol, values, sizeof(T) * N));
}
template <class T, size_t N, size_t M>
void to_symbol(T (&symbol)[N][M], const T* values) {
    CHECK_CUDA(cudaMemcpyToSymbol(symbol, values, sizeof(T) * N * M));
}
template <class T>
void to_symbol(T& symbol, T value) {
    CHECK_CUDA(cudaMemcpyToSymbol(symbol, &value, sizeof(T)));
}

// The dispersive arrays of a region of cnum cells, allocated in their order.
void alloc_dispersive(DispersiveArrays& d, size_t cnum, int jnum, int nl) {
    const size_t nnz = static_cast<size_t>(d.m_nnz);
    device_alloc(d.m_d_imap, cnum);
    for (double** p : {&d.m_d_f1, &d.m_d_f2, &d.m_d_psi, &d.m_d_br}) device_alloc(*p, cnum);
    device_alloc(d.m_d_csrRowPtrA, cnum + 1);
    device_alloc(d.m_d_csrColIndA, nnz);
    device_alloc(d.m_d_csrValA, nnz);
    device_alloc(d.m_d_csrValM, nnz);
    for (double** p : {&d.m_d_r, &d.m_d_p, &d.m_d_rw, &d.m_d_q, &d.m_d_t, &d.m_d_ph, &d.m_d_s}) device_alloc(*p, cnum);
    device_alloc(d.m_d_xt, cnum);
    device_alloc(d.m_d_pivot, cnum);
    device_alloc(d.m_d_sums, static_cast<size_t>(jnum) + 1);
    if (nl == 1)
        for (float** p : {&d.m_d_mm, &d.m_d_nn, &d.m_d_msq, &d.m_d_nsq, &d.m_d_ddm, &d.m_d_ddn}) device_alloc(*p, cnum);
}

// The pattern uploaded, everything else zero, the mask included: its first
// row and column, which no kernel writes, stay out of the system.
void fill_dispersive(DispersiveArrays& d, const FiveBandPattern& pattern, size_t cnum) {
    const size_t nnz = static_cast<size_t>(d.m_nnz);
    upload(d.m_d_csrRowPtrA, pattern.row_ptr.data(), pattern.row_ptr.size());
    upload(d.m_d_csrColIndA, pattern.col.data(), pattern.col.size());
    CHECK_CUDA(cudaMemset(d.m_d_imap, 0, cnum * sizeof(int)));
    for (double* p : {d.m_d_f1, d.m_d_f2, d.m_d_psi, d.m_d_br}) CHECK_CUDA(cudaMemset(p, 0, cnum * sizeof(double)));
    for (double* p : {d.m_d_csrValA, d.m_d_csrValM}) CHECK_CUDA(cudaMemset(p, 0, nnz * sizeof(double)));
    for (double* p : {d.m_d_r, d.m_d_p, d.m_d_rw, d.m_d_q, d.m_d_t, d.m_d_ph, d.m_d_s, d.m_d_xt, d.m_d_pivot})
        CHECK_CUDA(cudaMemset(p, 0, cnum * sizeof(double)));
}

void free_dispersive(DispersiveArrays& d) {
    device_free(d.m_d_imap);
    for (double** p : {&d.m_d_f1, &d.m_d_f2, &d.m_d_psi, &d.m_d_br}) device_free(*p);
    device_free(d.m_d_csrRowPtrA);
    device_free(d.m_d_csrColIndA);
    for (double** p : {&d.m_d_csrValA, &d.m_d_csrValM, &d.m_d_r, &d.m_d_p, &d.m_d_rw, &d.m_d_q, &d.m_d_t, &d.m_d_ph,
                       &d.m_d_s, &d.m_d_xt, &d.m_d_pivot, &d.m_d_sums})
        device_free(*p);
    for (float** p : {&d.m_d_mm, &d.m_d_nn, &d.m_d_msq, &d.m_d_nsq, &d.m_d_ddm, &d.m_d_ddn}) device_free(*p);
    d = DispersiveArrays{};
}

}  // namespace

void deRariruvSetErrorStream(std::ostream& err) { L().err = &err; }

void deRariruvReset() {
    std::ostream* err = L().err;
    L() = Layer{};
    L().err = err;
}

void deRariruvGetDeviceNum(int& count, int& status) {
    status = 0;
    int n = 0;
    CHECK_CUDA(cudaGetDeviceCount(&n));
    L().m_h_devNum = n;
    count = n;
}

void deRariruvInit(int device, bool pinned, int& status) {
    status = 0;
    Layer& l = L();
    l.m_h_pinned = pinned;
    l.m_deviceInfo.device = device;
    CHECK_CUDA(cudaSetDevice(device));
    // Mapped host memory must be enabled before any other call opens the device.
    CHECK_CUDA(cudaSetDeviceFlags(cudaDeviceMapHost));
    cudaDeviceProp prop;
    CHECK_CUDA(cudaGetDeviceProperties(&prop, device));
    for (int d = 0; d < 3; ++d) {
        l.m_deviceInfo.max_block[d] = prop.maxThreadsDim[d];
        l.m_deviceInfo.max_grid[d] = prop.maxGridSize[d];
    }
    if (prop.warpSize != WARP_SIZE) {
        *l.err << '\n'
               << " Abnormal action in \"" << m_libname << "\".\n"
               << "   Error Detail : Warp size of Device and Definition at cuCommon is not equal.\n"
               << "     Please fix the value of \"WARP_SIZE\".\n"
               << "     WARP_SIZE    = " << WARP_SIZE << '\n'
               << "     Device Value = " << prop.warpSize << '\n';
        l.err->flush();
        status = 1;
    }
    int driver = 0, runtime = 0;
    CHECK_CUDA(cudaDriverGetVersion(&driver));
    CHECK_CUDA(cudaRuntimeGetVersion(&runtime));
    l.m_deviceInfo.driver_version = version_of(driver);
    l.m_deviceInfo.runtime_version = version_of(runtime);
    // The name is copied with a bound and always terminated.
    const size_t len = strnlen(prop.name, std::min(sizeof(prop.name), sizeof(l.m_deviceInfo.name) - 1));
    std::memset(l.m_deviceInfo.name, 0, sizeof(l.m_deviceInfo.name));
    std::memcpy(l.m_deviceInfo.name, prop.name, len);
    l.m_deviceInfo.compute_capability = static_cast<float>(prop.major) + 0.1f * static_cast<float>(prop.minor);
    l.m_deviceInfo.max_threads_per_block = prop.maxThreadsPerBlock;
    l.m_deviceInfo.global_memory_mb = static_cast<float>(prop.totalGlobalMem) / 1048576.0f;
    l.m_deviceInfo.constant_memory_kb = static_cast<float>(prop.totalConstMem) / 1024.0f;
}

void deRariruvGetCalcInfo(int r, char* name, int grid[3], int block[3], int length, int& status) {
    status = 0;
    const Layer& l = L();
    const size_t n =
        std::min(strnlen(l.m_deviceInfo.name, sizeof(l.m_deviceInfo.name)), static_cast<size_t>(std::max(length, 0)));
    std::memcpy(name, l.m_deviceInfo.name, n);
    std::memset(name + n, ' ', static_cast<size_t>(std::max(length, 0)) - n);
    const dim3& g = l.m_h_gridDim[r - 1];
    grid[0] = static_cast<int>(g.x);
    grid[1] = static_cast<int>(g.y);
    grid[2] = static_cast<int>(g.z);
    block[0] = static_cast<int>(l.m_h_blockDim.x);
    block[1] = static_cast<int>(l.m_h_blockDim.y);
    block[2] = static_cast<int>(l.m_h_blockDim.z);
}

void deRariruvSetParams(int max_iter, int na, const float* dt, const float* dxy, const double* origin, const int* nxye,
                        double v_gg, double v_gr, double v_gomg, float v_gx, float v_gy, float v_gz, float v_wall,
                        float v_wall_boundary, float v_hmax, float tide, float loading_coef, float flow_lim,
                        float froude_lim, float min_depth, double conv_val, const int* nl, const int* jt,
                        const int* ista, const int* iend, const int* jsta, const int* jend, int nthr1,
                        const float* thr1, int nthr2, const float* thr2, int nthr3, const float* thr3, int v_sposize,
                        const double* spocoef, int& ierr) {
    (void)ista, (void)iend, (void)jsta, (void)jend;
    Layer& l = L();
    ierr = 0;
    l.m_h_warpSmemSize = 8;
    if (l.m_deviceInfo.max_block[0] < BLOCK_SIZE) {
        *l.err << '\n' << " Abnormal action in \"" << m_libname << "\".\n";
        *l.err << "   Error Detail : BLOCK_SIZE (" << BLOCK_SIZE << ") exceeds the limit of "
               << l.m_deviceInfo.max_block[0] << ". \n";
        l.err->flush();
        ierr = 1;
        return;
    }
    constexpr double pi = 3.141592653589793;
    float h_dt[kMaxRegions] = {}, h_rx[kMaxRegions] = {}, h_ry[kMaxRegions] = {};
    float h_dxrad[kMaxRegions] = {}, h_dyrad[kMaxRegions] = {}, h_oyrad[kMaxRegions] = {};
    int h_inum[kMaxRegions] = {}, h_jnum[kMaxRegions] = {}, h_nl[kMaxRegions] = {};
    int h_jt[kMaxRegions * 4] = {};
    for (int r = 0; r < na; ++r) {
        h_dt[r] = dt[r];
        l.m_h_dx[r] = dxy[2 * r];
        l.m_h_dy[r] = dxy[2 * r + 1];
        h_rx[r] = dt[r] / dxy[2 * r];
        h_ry[r] = dt[r] / dxy[2 * r + 1];
        h_dxrad[r] = static_cast<float>(static_cast<double>(dxy[2 * r]) * pi / 180.0);
        h_dyrad[r] = static_cast<float>(static_cast<double>(dxy[2 * r + 1]) * pi / 180.0);
        h_oyrad[r] = static_cast<float>(origin[2 * r + 1] * pi / 180.0);
        h_inum[r] = nxye[2 * r];
        h_jnum[r] = nxye[2 * r + 1];
        h_nl[r] = nl[r];
        for (int e = 0; e < 4; ++e) h_jt[4 * r + e] = jt[4 * r + e] - 1;
    }
    // Thresholds from cm to m, worked in double.
    float h_thr[3][kMaxThresholds] = {};
    const float* thr[3] = {thr1, thr2, thr3};
    const int nthr[3] = {nthr1, nthr2, nthr3};
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < nthr[t]; ++k) h_thr[t][k] = static_cast<float>(static_cast<double>(thr[t][k]) * 0.01);
    float h_spo[kSpongeWidth] = {};
    for (int k = 0; k < v_sposize; ++k) h_spo[k] = static_cast<float>(spocoef[k]);

    l.m_h_blockDim = dim3(BLOCK_SIZE, 8, 1);
    for (int r = 0; r < kMaxRegions; ++r) {
        if (r < na) {
            l.m_h_gridDim[r] = dim3(static_cast<unsigned>((h_inum[r] - 1) / BLOCK_SIZE + 1),
                                    static_cast<unsigned>((h_jnum[r] - 1) / 8 + 1), 1);
            l.m_h_IRTmpSize[r] = static_cast<int>(l.m_h_gridDim[r].x * l.m_h_gridDim[r].y);
        } else {
            l.m_h_gridDim[r] = dim3(0, 0, 0);
            l.m_h_IRTmpSize[r] = 0;
        }
    }
    l.m_h_max_iter = max_iter;
    l.m_h_conv_tol = conv_val;
    std::copy(h_inum, h_inum + kMaxRegions, l.m_h_inum);
    std::copy(h_jnum, h_jnum + kMaxRegions, l.m_h_jnum);

    to_symbol(c_gg, static_cast<float>(v_gg));
    to_symbol(c_gr, static_cast<float>(v_gr));
    to_symbol(c_gomg, static_cast<float>(v_gomg));
    to_symbol(c_gx, v_gx);
    to_symbol(c_gy, v_gy);
    to_symbol(c_gz, v_gz);
    to_symbol(c_wall, v_wall);
    to_symbol(c_wall_boundary, v_wall_boundary);
    to_symbol(c_hmax, v_hmax);
    to_symbol(c_tide, tide);
    to_symbol(c_loading_coef, loading_coef);
    to_symbol(c_flow_lim, flow_lim);
    to_symbol(c_froude_lim, froude_lim);
    to_symbol(c_min_depth, min_depth);
    to_symbol(c_x73, 7.0f / 3.0f);
    to_symbol(c_rateL, 3);
    to_symbol(c_alp, 1.0 / 3.0);
    to_symbol(c_warpSmemSize, l.m_h_warpSmemSize);
    to_symbol(c_dt, h_dt);
    to_symbol(c_rx, h_rx);
    to_symbol(c_ry, h_ry);
    to_symbol(c_dxrad, h_dxrad);
    to_symbol(c_dyrad, h_dyrad);
    to_symbol(c_oyrad, h_oyrad);
    to_symbol(c_inum, h_inum);
    to_symbol(c_jnum, h_jnum);
    to_symbol(c_nl, h_nl);
    to_symbol(c_jt, h_jt);
    to_symbol(c_hthresnum, nthr1);
    to_symbol(c_hthres, h_thr[0]);
    to_symbol(c_tthresnum, nthr2);
    to_symbol(c_tthres, h_thr[1]);
    to_symbol(c_dthresnum, nthr3);
    to_symbol(c_dthres, h_thr[2]);
    to_symbol(c_sposize, v_sposize);
    to_symbol(c_spocoef, h_spo);
    to_symbol(c_IRTmpSize, l.m_h_IRTmpSize);
}

// Cells on the border of a grid of `columns` x `rows`: 2 x ((columns - 1) +
// (rows - 1)) for at least two of each, every cell of a grid one row or one
// column wide.
int border_cells(int columns, int rows) { return columns * rows - std::max(columns - 2, 0) * std::max(rows - 2, 0); }

void deRariruvInitCalcCtrl(int na, const int* inum, const int* jnum, int calctrl, const int* jtctrl, int& ierr) {
    (void)inum, (void)jnum;
    Layer& l = L();
    ierr = 0;
    l.m_h_calctrl = calctrl != 0;
    if (calctrl == 0) return;
    int window[kMaxRegions * 4] = {};
    int sides[kMaxRegions * 2] = {};
    for (int r = 0; r < kMaxRegions; ++r) l.m_h_ctrlTmpSize[r] = 0;
    for (int r = 0; r < na; ++r) {
        int* w = window + 4 * r;
        for (int e = 0; e < 4; ++e) w[e] = jtctrl[4 * r + e] > 0 ? jtctrl[4 * r + e] - 1 : 0;
        // One entry per border cell of the window.
        const int row = w[2] - w[0] + 1, col = w[3] - w[1] + 1;
        l.m_h_ctrlTmpSize[r] = border_cells(row, col);
        // Border numbering: the south row, then the north row, then the west
        // and east columns without their corners; these are the offsets at
        // which the north row and the west column start.
        sides[2 * r] = row;
        sides[2 * r + 1] = 2 * row;
    }
    to_symbol(c_jtctrl, window);
    to_symbol(c_ctrlTmpSize, l.m_h_ctrlTmpSize);
    to_symbol(c_ctrlEdgeSize, sides);
    for (int r = 0; r < na; ++r) {
        const size_t count = static_cast<size_t>(std::max(l.m_h_ctrlTmpSize[r], 0));
        device_alloc(l.m_d_edge_abszmax[r], count);
        CHECK_CUDA(cudaMemset(l.m_d_edge_abszmax[r], 0, count * sizeof(float)));
    }
}

void deRariruvInitArrays(int r, int inum, int jnum, int cnum, int nl, int dispersive, const float* z, const float* hini,
                         const float* hz, const float* dz, const float* fm, const int32_t* ir, const float* bt,
                         const float* lm, const int32_t* ext, const int32_t* landp, int nep, const float* maxwlt,
                         const float* maxrht, int nland, const float* maxsdt, int c1, const float* wlarrt, int c2,
                         const float* rharrt, int c3, const float* sdarrt1d, int& ierr) {
    RegionSlot& s = slot(r);
    s.used = true;
    s.cnum = cnum, s.inum = inum, s.jnum = jnum, s.nl = nl;
    s.nep = nep, s.c1 = c1, s.c2 = c2, s.nland = nland, s.c3 = c3;
    const size_t n = static_cast<size_t>(cnum), np = static_cast<size_t>(nep), nd = static_cast<size_t>(nland);
    const bool nonlinear = nl == 1;
    // A dispersive region's system pattern, built here and uploaded.
    const FiveBandPattern pattern = dispersive == 1 ? five_band_pattern(inum, jnum) : FiveBandPattern{};
    s.disp.m_nnz = pattern.nnz();
    ierr = 0;

    TemporaryRegistrations reg;
    for (const float* p : {z, hini, hz, dz, fm, lm}) reg.add(p, n);
    reg.add(ir, 2 * n);
    reg.add(bt, 2 * n);
    reg.add(ext, n);
    reg.add(landp, n);
    if (nep > 0) {
        reg.add(maxwlt, 2 * np);
        reg.add(maxrht, 2 * np);
        if (c1 > 0) reg.add(wlarrt, static_cast<size_t>(c1) * np);
        if (c2 > 0) reg.add(rharrt, static_cast<size_t>(c2) * np);
    }
    if (nland > 0) {
        reg.add(maxsdt, 2 * nd);
        if (c3 > 0) reg.add(sdarrt1d, static_cast<size_t>(c3) * nd);
    }
    reg.add(pattern.row_ptr.data(), pattern.row_ptr.size());
    reg.add(pattern.col.data(), pattern.col.size());

    alloc_pair(s.m_d_z, n);
    device_alloc(s.m_d_upz, n);
    device_alloc(s.m_d_vrt, n);
    alloc_pair(s.m_d_m, n);
    device_alloc(s.m_d_mwst, static_cast<size_t>(jnum));
    alloc_pair(s.m_d_n, n);
    device_alloc(s.m_d_nsth, static_cast<size_t>(inum));
    device_alloc(s.m_d_hini, n);
    device_alloc(s.m_d_hz, n);
    device_alloc(s.m_d_hm, n);
    device_alloc(s.m_d_hn, n);
    if (nonlinear) {
        alloc_pair(s.m_d_dz, n);
        alloc_pair(s.m_d_dm, n);
        alloc_pair(s.m_d_dn, n);
        device_alloc(s.m_d_fm, n);
        device_alloc(s.m_d_ir, 2 * n);
        device_alloc(s.m_d_bt, 2 * n);
    }
    device_alloc(s.m_d_lm, n);
    device_alloc(s.m_d_ext, n);
    if (nonlinear) device_alloc(s.m_d_land, n);
    for (float** p : {&s.m_d_zmax, &s.m_d_zmin, &s.m_d_mmax, &s.m_d_mmin, &s.m_d_nmax, &s.m_d_nmin})
        device_alloc(*p, n);
    // A count of 0 leaves a one-float placeholder.
    const size_t coast = nep > 0 ? 2 * np : 1;
    device_alloc(s.m_d_maxah, coast);
    device_alloc(s.m_d_maxrh, coast);
    if (nep > 0) {
        device_alloc(s.m_d_arrth, std::max<size_t>(static_cast<size_t>(c1) * np, 1));
        device_alloc(s.m_d_arrtt, std::max<size_t>(static_cast<size_t>(c2) * np, 1));
    }
    if (nonlinear) {
        device_alloc(s.m_d_maxid, nland > 0 ? 2 * nd : 1);
        if (nland > 0) device_alloc(s.m_d_arrtd, std::max<size_t>(static_cast<size_t>(c3) * nd, 1));
        device_alloc(s.m_d_updateIR, static_cast<size_t>(std::max(L().m_h_IRTmpSize[r - 1], 1)));
        device_alloc(s.m_d_breakIR, 2 * n);
    }
    if (dispersive == 1) alloc_dispersive(s.disp, n, jnum, nl);

    upload(s.m_d_z.host[0], z, n);
    upload(s.m_d_z.host[1], z, n);
    publish_pair(s.m_d_z);
    upload(s.m_d_hini, hini, n);
    upload(s.m_d_hz, hz, n);
    if (nonlinear) {
        CHECK_CUDA(cudaMemset(s.m_d_breakIR, 0, 2 * n));
        upload(s.m_d_dz.host[0], dz, n);
        upload(s.m_d_dz.host[1], dz, n);
        publish_pair(s.m_d_dz);
        upload(s.m_d_fm, fm, n);
        upload(s.m_d_ir, ir, 2 * n);
        upload(s.m_d_bt, bt, 2 * n);
    }
    upload(s.m_d_lm, lm, n);
    upload(s.m_d_ext, ext, n);
    if (nonlinear) upload(s.m_d_land, landp, n);

    const size_t bytes = n * sizeof(float);
    for (float* p :
         {s.m_d_upz, s.m_d_vrt, s.m_d_hm, s.m_d_hn, s.m_d_m.host[0], s.m_d_m.host[1], s.m_d_n.host[0], s.m_d_n.host[1]})
        CHECK_CUDA(cudaMemset(p, 0, bytes));
    CHECK_CUDA(cudaMemset(s.m_d_mwst, 0, static_cast<size_t>(jnum) * sizeof(float)));
    CHECK_CUDA(cudaMemset(s.m_d_nsth, 0, static_cast<size_t>(inum) * sizeof(float)));
    if (nonlinear)
        for (float* p : {s.m_d_dm.host[0], s.m_d_dm.host[1], s.m_d_dn.host[0], s.m_d_dn.host[1]})
            CHECK_CUDA(cudaMemset(p, 0, bytes));
    publish_pair(s.m_d_m);
    publish_pair(s.m_d_n);
    if (nonlinear) {
        publish_pair(s.m_d_dm);
        publish_pair(s.m_d_dn);
    }

    // The running extremes start as the solver's do: the level's at the
    // initial level, the fluxes' beyond any value, so that the first value
    // seen sets them (a dry cell is never raised to 0).
    upload(s.m_d_zmax, z, n);
    upload(s.m_d_zmin, z, n);
    for (float* p : {s.m_d_mmin, s.m_d_nmin}) upload_fill(p, n, 1e38f);
    for (float* p : {s.m_d_mmax, s.m_d_nmax}) upload_fill(p, n, -1e38f);

    if (nep > 0) {
        upload(s.m_d_maxah, maxwlt, 2 * np);
        upload(s.m_d_maxrh, maxrht, 2 * np);
        if (c1 > 0)
            upload(s.m_d_arrth, wlarrt, static_cast<size_t>(c1) * np);
        else
            CHECK_CUDA(cudaMemset(s.m_d_arrth, 0, sizeof(float)));
        if (c2 > 0)
            upload(s.m_d_arrtt, rharrt, static_cast<size_t>(c2) * np);
        else
            CHECK_CUDA(cudaMemset(s.m_d_arrtt, 0, sizeof(float)));
    } else {
        CHECK_CUDA(cudaMemset(s.m_d_maxah, 0, sizeof(float)));
        CHECK_CUDA(cudaMemset(s.m_d_maxrh, 0, sizeof(float)));
    }
    if (nonlinear) {
        if (nland > 0) {
            upload(s.m_d_maxid, maxsdt, 2 * nd);
            if (c3 > 0)
                upload(s.m_d_arrtd, sdarrt1d, static_cast<size_t>(c3) * nd);
            else
                CHECK_CUDA(cudaMemset(s.m_d_arrtd, 0, sizeof(float)));
        } else {
            CHECK_CUDA(cudaMemset(s.m_d_maxid, 0, sizeof(float)));
        }
    }
    if (dispersive == 1) fill_dispersive(s.disp, pattern, n);
    reg.release();
}

void deRariruvJointArraysL(int r, int cnum, float* z0, float* z1, float* m, float* n, float* upz, float* vrt,
                           float* zmax, float* zmin, float* mmax, float* mmin, float* nmax, float* nmin, int nep,
                           float* maxwlt, float* maxrht, int c1, float* wlarrt, int c2, float* rharrt) {
    RegionSlot& s = slot(r);
    s.m_h_z0 = z0, s.m_h_z1 = z1, s.m_h_m = m, s.m_h_n = n, s.m_h_upz = upz, s.m_h_vrt = vrt;
    s.m_h_zmax = zmax, s.m_h_zmin = zmin, s.m_h_mmax = mmax, s.m_h_mmin = mmin, s.m_h_nmax = nmax, s.m_h_nmin = nmin;
    if (nep > 0) {
        s.m_h_maxah = maxwlt, s.m_h_maxrh = maxrht;
        if (c1 > 0) s.m_h_arrth = wlarrt;
        if (c2 > 0) s.m_h_arrtt = rharrt;
    }
    if (!L().m_h_pinned) return;
    const size_t cells = static_cast<size_t>(cnum), np = static_cast<size_t>(std::max(nep, 0));
    for (float* p : {z0, z1, m, n, upz, vrt, zmax, zmin, mmax, mmin, nmax, nmin}) keep_registered(p, cells);
    if (nep > 0) {
        keep_registered(maxwlt, 2 * np);
        keep_registered(maxrht, 2 * np);
        if (c1 > 0) keep_registered(wlarrt, static_cast<size_t>(c1) * np);
        if (c2 > 0) keep_registered(rharrt, static_cast<size_t>(c2) * np);
    }
}

void deRariruvJointArraysNL(int r, int cnum, float* dz0, float* dz1, int nland, float* maxsdt, int c3,
                            float* sdarrt1d) {
    RegionSlot& s = slot(r);
    s.m_h_dz0 = dz0, s.m_h_dz1 = dz1;
    if (nland > 0) {
        s.m_h_maxid = maxsdt;
        if (c3 > 0) s.m_h_arrtd = sdarrt1d;
    }
    if (!L().m_h_pinned) return;
    keep_registered(dz0, static_cast<size_t>(cnum));
    keep_registered(dz1, static_cast<size_t>(cnum));
    if (nland > 0) {
        keep_registered(maxsdt, 2 * static_cast<size_t>(nland));
        if (c3 > 0) keep_registered(sdarrt1d, static_cast<size_t>(c3) * static_cast<size_t>(nland));
    }
}

void deRariruvDestroy(int r, int nl, int dispersive, int nep, int c1, int c2, int nland, int c3, int& ierr) {
    RegionSlot& s = slot(r);
    const bool nonlinear = nl == 1;
    ierr = 0;
    if (L().m_h_pinned) {
        for (float* p : {s.m_h_z0, s.m_h_z1, s.m_h_m, s.m_h_n}) unregister(p);
        if (nonlinear) {
            unregister(s.m_h_dz0);
            unregister(s.m_h_dz1);
        }
        for (float* p : {s.m_h_upz, s.m_h_vrt, s.m_h_zmax, s.m_h_zmin, s.m_h_mmax, s.m_h_mmin, s.m_h_nmax, s.m_h_nmin})
            unregister(p);
        if (nep > 0) {
            unregister(s.m_h_maxah);
            unregister(s.m_h_maxrh);
            if (c1 > 0) unregister(s.m_h_arrth);
            if (c2 > 0) unregister(s.m_h_arrtt);
        }
        if (nonlinear && nland >= 1) {
            unregister(s.m_h_maxid);
            if (c3 > 0) unregister(s.m_h_arrtd);
        }
    }
    free_pair_levels(s.m_d_z);
    free_pair_levels(s.m_d_m);
    free_pair_levels(s.m_d_n);
    if (nonlinear) {
        free_pair_levels(s.m_d_dz);
        free_pair_levels(s.m_d_dm);
        free_pair_levels(s.m_d_dn);
    }
    device_free(s.m_d_z.dev);
    device_free(s.m_d_m.dev);
    device_free(s.m_d_mwst);
    device_free(s.m_d_n.dev);
    device_free(s.m_d_nsth);
    for (float** p : {&s.m_d_upz, &s.m_d_vrt, &s.m_d_hini, &s.m_d_hz, &s.m_d_hm, &s.m_d_hn}) device_free(*p);
    if (nonlinear) {
        device_free(s.m_d_updateIR);
        device_free(s.m_d_breakIR);
        device_free(s.m_d_dz.dev);
        device_free(s.m_d_dm.dev);
        device_free(s.m_d_dn.dev);
        device_free(s.m_d_fm);
        device_free(s.m_d_ir);
        device_free(s.m_d_bt);
    }
    device_free(s.m_d_lm);
    for (float** p : {&s.m_d_zmax, &s.m_d_zmin, &s.m_d_mmax, &s.m_d_mmin, &s.m_d_nmax, &s.m_d_nmin}) device_free(*p);
    device_free(s.m_d_ext);
    if (nonlinear) device_free(s.m_d_land);
    for (float** p : {&s.m_d_maxah, &s.m_d_maxrh, &s.m_d_arrth, &s.m_d_arrtt, &s.m_d_maxid, &s.m_d_arrtd})
        device_free(*p);
    if (dispersive == 1) free_dispersive(s.disp);
    // The control edge buffer of the region goes with it.
    device_free(L().m_d_edge_abszmax[r - 1]);
    s = RegionSlot{};
}

void deRariruvCalH(int r, int cnum, int nl, bool upload_vrt) {
    RegionSlot& s = slot(r);
    const Layer& l = L();
    const size_t n = static_cast<size_t>(cnum);
    CHECK_CUDA(cudaDeviceSynchronize());
    if (upload_vrt) {
        upload(s.m_d_vrt, s.m_h_vrt, n);
        KERNEL_LAUNCH(UpdateHZ, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)(r - 1, s.m_d_hz, s.m_d_vrt);
        CHECK_LAUNCH();
    } else {
        CHECK_CUDA(cudaMemset(s.m_d_vrt, 0, n * sizeof(float)));
    }
    CHECK_CUDA(cudaDeviceSynchronize());
    if (nl == 0) {
        KERNEL_LAUNCH(CalHL_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)
        (r - 1, s.m_d_hz, s.m_d_hm, s.m_d_hn, s.m_d_vrt);
        CHECK_LAUNCH();
    } else if (nl == 1) {
        KERNEL_LAUNCH(CalHNL_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)
        (r - 1, s.m_d_hz, s.m_d_hm, s.m_d_hn, s.m_d_ir, s.m_d_bt, s.m_d_z.dev, s.m_d_dz.dev, s.m_d_vrt);
        CHECK_LAUNCH();
    }
}

namespace {

template <class T>
void download(T* dst, const T* src, size_t count) {
    CHECK_CUDA(cudaMemcpy(dst, src, count * sizeof(T), cudaMemcpyDeviceToHost));
}

// The common part of both continuity host calls, around the kernel launch.
template <class Launch>
void mass_step(int r, int cnum, bool upload_upz, bool copy_back, bool synchronise, bool nonlinear, Launch launch) {
    Layer& l = L();
    RegionSlot& s = slot(r);
    const size_t n = static_cast<size_t>(cnum);
    ++l.m_step;
    CHECK_CUDA(cudaDeviceSynchronize());
    if (upload_upz)
        upload(s.m_d_upz, s.m_h_upz, n);
    else
        CHECK_CUDA(cudaMemset(s.m_d_upz, 0, n * sizeof(float)));
    CHECK_CUDA(cudaDeviceSynchronize());
    launch(l, s);
    CHECK_LAUNCH();
    if (copy_back) deRariruvGetLevels(r, cnum, nonlinear ? 1 : 0);
    if (synchronise) CHECK_CUDA(cudaDeviceSynchronize());
}

}  // namespace

void deRariruvMassL(int r, int cnum, bool upload_upz, bool copy_back, bool synchronise) {
    mass_step(r, cnum, upload_upz, copy_back, synchronise, false, [r](const Layer& l, RegionSlot& s) {
        KERNEL_LAUNCH(MassL_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)
        (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_mwst, s.m_d_n.dev, s.m_d_nsth, s.m_d_upz, s.m_d_hz);
    });
}

void deRariruvMassNL(int r, int cnum, bool upload_upz, bool copy_back, bool synchronise) {
    mass_step(r, cnum, upload_upz, copy_back, synchronise, true, [r](const Layer& l, RegionSlot& s) {
        KERNEL_LAUNCH(MassNL_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)
        (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_mwst, s.m_d_n.dev, s.m_d_nsth, s.m_d_upz, s.m_d_dz.dev, s.m_d_hz,
         s.m_d_lm);
    });
}

void deRariruvBound(int r, int nl) {
    Layer& l = L();
    RegionSlot& s = slot(r);
    ++l.m_step;
    CHECK_CUDA(cudaDeviceSynchronize());
    if (nl == 0) {
        KERNEL_LAUNCH(BoundL_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)
        (r - 1, s.m_d_z.dev, s.m_d_hz, s.m_d_m.dev, s.m_d_n.dev);
        CHECK_LAUNCH();
    } else if (nl == 1) {
        KERNEL_LAUNCH(BoundNL_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)
        (r - 1, s.m_d_z.dev, s.m_d_dz.dev, s.m_d_hz, s.m_d_m.dev, s.m_d_n.dev);
        CHECK_LAUNCH();
    }
}

void deRariruvSpongeBoundZ(int r) {
    const Layer& l = L();
    RegionSlot& s = slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(SpongeBoundZ_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)(r - 1, s.m_d_z.dev);
    CHECK_LAUNCH();
}

void deRariruvSpongeBoundMN(int r) {
    const Layer& l = L();
    RegionSlot& s = slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(SpongeBoundMN_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)(r - 1, s.m_d_m.dev, s.m_d_n.dev);
    CHECK_LAUNCH();
}

void deRariruvGetLevels(int r, int cnum, int nl) {
    RegionSlot& s = slot(r);
    const size_t n = static_cast<size_t>(cnum);
    CHECK_CUDA(cudaDeviceSynchronize());
    download(s.m_h_z0, s.m_d_z.host[0], n);
    download(s.m_h_z1, s.m_d_z.host[1], n);
    if (nl == 1) {
        download(s.m_h_dz0, s.m_d_dz.host[0], n);
        download(s.m_h_dz1, s.m_d_dz.host[1], n);
    }
}

void deRariruvGetFluxes(int r, int cnum) {
    RegionSlot& s = slot(r);
    const size_t n = static_cast<size_t>(cnum);
    CHECK_CUDA(cudaDeviceSynchronize());
    download(s.m_h_m, s.m_d_m.host[1], n);
    download(s.m_h_n, s.m_d_n.host[1], n);
}

void deRariruvGetMaxMin(int r, int cnum) {
    RegionSlot& s = slot(r);
    const size_t n = static_cast<size_t>(cnum);
    CHECK_CUDA(cudaDeviceSynchronize());
    download(s.m_h_zmax, s.m_d_zmax, n);
    download(s.m_h_zmin, s.m_d_zmin, n);
    download(s.m_h_mmax, s.m_d_mmax, n);
    download(s.m_h_mmin, s.m_d_mmin, n);
    download(s.m_h_nmax, s.m_d_nmax, n);
    download(s.m_h_nmin, s.m_d_nmin, n);
    CHECK_CUDA(cudaDeviceSynchronize());
}

void deRariruvMomentumL(int r, int cnum, bool copy_back, bool synchronise) {
    const Layer& l = L();
    RegionSlot& s = slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(MomentumL_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)
    (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev, s.m_d_hm, s.m_d_hn);
    CHECK_LAUNCH();
    if (copy_back) deRariruvGetFluxes(r, cnum);
    if (synchronise) CHECK_CUDA(cudaDeviceSynchronize());
}

void deRariruvCalDMN(int r) {
    const Layer& l = L();
    RegionSlot& s = slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(CalDMN_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)
    (r - 1, s.m_d_z.dev, s.m_d_dz.dev, s.m_d_dm.dev, s.m_d_dn.dev, s.m_d_hm, s.m_d_hn, s.m_d_lm, s.m_d_ir);
    CHECK_LAUNCH();
}

namespace {

// After a momentum launch that recorded its wall breaks per block: the
// region's flag, and the broken walls gone from the next call on.
void take_wall_breaks(int r, bool& wall_changed) {
    const Layer& l = L();
    RegionSlot& s = slot(r);
    KERNEL_LAUNCH(IRFlagReductionOR_Kernel, dim3(1, 1, 1), dim3(WARP_SIZE, 1, 1), l.m_h_warpSmemSize)
    (r - 1, s.m_d_updateIR);
    CHECK_LAUNCH();
    unsigned char broke = 0;
    download(&broke, s.m_d_updateIR, 1);
    if (broke != 0) {
        KERNEL_LAUNCH(BreakWalls_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)(r - 1, s.m_d_ir, s.m_d_breakIR);
        CHECK_LAUNCH();
        wall_changed = true;
    }
}

}  // namespace

void deRariruvMomentumNL(int r, int cnum, bool& wall_changed, bool copy_back, bool synchronise) {
    const Layer& l = L();
    RegionSlot& s = slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(MomentumNL_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, l.m_h_warpSmemSize)
    (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev, s.m_d_dz.dev, s.m_d_dm.dev, s.m_d_dn.dev, s.m_d_hz, s.m_d_hm,
     s.m_d_hn, s.m_d_fm, s.m_d_ir, s.m_d_zmax, s.m_d_breakIR, s.m_d_updateIR);
    CHECK_LAUNCH();
    CHECK_CUDA(cudaDeviceSynchronize());
    take_wall_breaks(r, wall_changed);
    if (copy_back) deRariruvGetFluxes(r, cnum);
    if (synchronise) CHECK_CUDA(cudaDeviceSynchronize());
}

void deRariruvChange(int r, int nl) {
    const Layer& l = L();
    RegionSlot& s = slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    const dim3 grid = l.m_h_gridDim[r - 1];
    if (nl == 0) {
        KERNEL_LAUNCH(MaxMin2DL_Kernel, grid, l.m_h_blockDim, 0)
        (r - 1, s.m_d_zmax, s.m_d_zmin, s.m_d_mmax, s.m_d_mmin, s.m_d_nmax, s.m_d_nmin, s.m_d_z.dev, s.m_d_m.dev,
         s.m_d_n.dev);
        CHECK_LAUNCH();
        KERNEL_LAUNCH(ChangeL_Kernel, grid, l.m_h_blockDim, 0)(r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev);
        CHECK_LAUNCH();
    } else if (nl == 1) {
        KERNEL_LAUNCH(MaxMin2DNL_Kernel, grid, l.m_h_blockDim, 0)
        (r - 1, s.m_d_zmax, s.m_d_zmin, s.m_d_mmax, s.m_d_mmin, s.m_d_nmax, s.m_d_nmin, s.m_d_z.dev, s.m_d_m.dev,
         s.m_d_n.dev, s.m_d_dz.dev, s.m_d_lm);
        CHECK_LAUNCH();
        KERNEL_LAUNCH(ChangeNL_Kernel, grid, l.m_h_blockDim, 0)
        (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev, s.m_d_dz.dev);
        CHECK_LAUNCH();
    }
}

#include "deRariruv_spherical.inc"
// After the latitude-longitude operations: it shares their momentum helper.
#include "deRariruv_dispersive.inc"

const DeviceInfo& deRariruvDeviceInfo() { return L().m_deviceInfo; }
int deRariruvStepCount() { return L().m_step; }

void deRariruvLaunchGeometry(int r, int grid[3], int block[3], int& ir_tmp_size) {
    const Layer& l = L();
    const dim3& g = l.m_h_gridDim[r - 1];
    grid[0] = static_cast<int>(g.x), grid[1] = static_cast<int>(g.y), grid[2] = static_cast<int>(g.z);
    block[0] = static_cast<int>(l.m_h_blockDim.x), block[1] = static_cast<int>(l.m_h_blockDim.y);
    block[2] = static_cast<int>(l.m_h_blockDim.z);
    ir_tmp_size = l.m_h_IRTmpSize[r - 1];
}

const void* deRariruvArray(int r, DeviceArray a, int level, size_t& bytes) {
    const RegionSlot& s = slot(r);
    const size_t n = static_cast<size_t>(s.cnum), f = sizeof(float);
    const size_t np = static_cast<size_t>(s.nep), nd = static_cast<size_t>(s.nland);
    const size_t d = sizeof(double), nnz = static_cast<size_t>(s.disp.m_nnz);
    const SphereTables& sphere = L().m_sphere;
    const auto cells_of = [](int q) {
        return q == 0 ? size_t{0} : static_cast<size_t>(L().m_h_inum[q - 1] * L().m_h_jnum[q - 1]);
    };
    const size_t child = cells_of(sphere.child), parent = cells_of(sphere.parent);
    const void* p = nullptr;
    bytes = n * f;
    const auto level_of = [level](const LevelPair& pair) -> const void* { return pair.host[level]; };
    switch (a) {
        case DeviceArray::z: p = level_of(s.m_d_z); break;
        case DeviceArray::m: p = level_of(s.m_d_m); break;
        case DeviceArray::n: p = level_of(s.m_d_n); break;
        case DeviceArray::dz: p = level_of(s.m_d_dz); break;
        case DeviceArray::dm: p = level_of(s.m_d_dm); break;
        case DeviceArray::dn: p = level_of(s.m_d_dn); break;
        case DeviceArray::upz: p = s.m_d_upz; break;
        case DeviceArray::vrt: p = s.m_d_vrt; break;
        case DeviceArray::mwst: p = s.m_d_mwst, bytes = static_cast<size_t>(s.jnum) * f; break;
        case DeviceArray::nsth: p = s.m_d_nsth, bytes = static_cast<size_t>(s.inum) * f; break;
        case DeviceArray::hini: p = s.m_d_hini; break;
        case DeviceArray::hz: p = s.m_d_hz; break;
        case DeviceArray::hm: p = s.m_d_hm; break;
        case DeviceArray::hn: p = s.m_d_hn; break;
        case DeviceArray::lm: p = s.m_d_lm; break;
        case DeviceArray::ext: p = s.m_d_ext; break;
        case DeviceArray::fm: p = s.m_d_fm; break;
        case DeviceArray::ir: p = s.m_d_ir, bytes = 2 * n * sizeof(int); break;
        case DeviceArray::bt: p = s.m_d_bt, bytes = 2 * n * f; break;
        case DeviceArray::land: p = s.m_d_land; break;
        case DeviceArray::zmax: p = s.m_d_zmax; break;
        case DeviceArray::zmin: p = s.m_d_zmin; break;
        case DeviceArray::mmax: p = s.m_d_mmax; break;
        case DeviceArray::mmin: p = s.m_d_mmin; break;
        case DeviceArray::nmax: p = s.m_d_nmax; break;
        case DeviceArray::nmin: p = s.m_d_nmin; break;
        case DeviceArray::maxah: p = s.m_d_maxah, bytes = (s.nep > 0 ? 2 * np : 1) * f; break;
        case DeviceArray::maxrh: p = s.m_d_maxrh, bytes = (s.nep > 0 ? 2 * np : 1) * f; break;
        case DeviceArray::arrth:
            p = s.m_d_arrth, bytes = std::max<size_t>(static_cast<size_t>(s.c1) * np, 1) * f;
            break;
        case DeviceArray::arrtt:
            p = s.m_d_arrtt, bytes = std::max<size_t>(static_cast<size_t>(s.c2) * np, 1) * f;
            break;
        case DeviceArray::maxid: p = s.m_d_maxid, bytes = (s.nland > 0 ? 2 * nd : 1) * f; break;
        case DeviceArray::arrtd:
            p = s.m_d_arrtd, bytes = std::max<size_t>(static_cast<size_t>(s.c3) * nd, 1) * f;
            break;
        case DeviceArray::updateIR:
            p = s.m_d_updateIR, bytes = static_cast<size_t>(std::max(L().m_h_IRTmpSize[r - 1], 1));
            break;
        case DeviceArray::edge_abszmax:
            p = L().m_d_edge_abszmax[r - 1], bytes = static_cast<size_t>(L().m_h_ctrlTmpSize[r - 1]) * f;
            break;
        case DeviceArray::imap: p = s.disp.m_d_imap, bytes = n * sizeof(int); break;
        case DeviceArray::f1: p = s.disp.m_d_f1, bytes = n * d; break;
        case DeviceArray::f2: p = s.disp.m_d_f2, bytes = n * d; break;
        case DeviceArray::psi: p = s.disp.m_d_psi, bytes = n * d; break;
        case DeviceArray::br: p = s.disp.m_d_br, bytes = n * d; break;
        case DeviceArray::csrRowPtrA: p = s.disp.m_d_csrRowPtrA, bytes = (n + 1) * sizeof(int); break;
        case DeviceArray::csrColIndA: p = s.disp.m_d_csrColIndA, bytes = nnz * sizeof(int); break;
        case DeviceArray::csrValA: p = s.disp.m_d_csrValA, bytes = nnz * d; break;
        case DeviceArray::csrValM: p = s.disp.m_d_csrValM, bytes = nnz * d; break;
        case DeviceArray::cell_S2C: p = sphere.m_d_cell_S2C, bytes = child * sizeof(int); break;
        case DeviceArray::coef_S2C_1: p = sphere.m_d_coef_S2C_1, bytes = child * f; break;
        case DeviceArray::cell_C2S: p = sphere.m_d_cell_C2S, bytes = parent * sizeof(int); break;
        case DeviceArray::coef_C2S_1: p = sphere.m_d_coef_C2S_1, bytes = parent * f; break;
    }
    if (p == nullptr) bytes = 0;
    return p;
}

}  // namespace surge

// Host layer of the nesting exchange, the result records and calculation
// control, in this translation unit beside the kernels they launch.
#include "layer/control.cuh"
#include "layer/nesting.cuh"
#include "layer/results.cuh"
