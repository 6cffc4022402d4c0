// The device layer's start-up and teardown: device selection and
// description, the run constants in constant memory (defined here for every
// part's kernels), every region's device arrays and kept host arrays, their
// release, the inspection of device arrays, and the checked runtime calls
// that the other parts share.

// This part defines the run constants that deRariruvKernel.cuh declares.
#define DERARIRUV_DEFINE_CONSTANTS

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/error.h"
#include "deRariruvKernel.cuh"
#include "deRariruv_state.h"
#include "five_band_pattern.h"
#include "state/common.h"
#include "state/constant.h"
#include "state/tsunami.h"

namespace surge {

namespace {

static_assert(kGpuSpongeWidth == sposize, "the device's sponge table holds the solver's sponge band");

// Exit status of a failing runtime call.
constexpr int kRuntimeFailureStatus = 255;
const char* const m_libname = "cu_tsunami";

// Version number v (e.g. 13000) as major.minor (13.0).
float version_of(int v) { return static_cast<float>(v / 1000) + static_cast<float>((v % 100) / 10) * 0.1f; }

// Cell 1 of a 1-based per-cell vector; null for a field the region does
// not hold (a linear region has no total depths, friction or walls).
template <class T>
const T* cells(const std::vector<T>& v) {
    return v.empty() ? nullptr : v.data() + 1;
}
template <class T>
T* cells(std::vector<T>& v) {
    return v.empty() ? nullptr : v.data() + 1;
}

// The dispersive arrays of a region of cnum cells, allocated in their order.
void alloc_dispersive(DeviceLayer::State& st, DispersiveArrays& d, size_t cnum, int jnum, int nl) {
    const size_t nnz = static_cast<size_t>(d.m_nnz);
    st.alloc(d.m_d_imap, cnum);
    for (double** p : {&d.m_d_f1, &d.m_d_f2, &d.m_d_psi, &d.m_d_br}) st.alloc(*p, cnum);
    st.alloc(d.m_d_csrRowPtrA, cnum + 1);
    st.alloc(d.m_d_csrColIndA, nnz);
    st.alloc(d.m_d_csrValA, nnz);
    st.alloc(d.m_d_csrValM, nnz);
    for (double** p : {&d.m_d_r, &d.m_d_p, &d.m_d_rw, &d.m_d_q, &d.m_d_t, &d.m_d_ph, &d.m_d_s}) st.alloc(*p, cnum);
    st.alloc(d.m_d_xt, cnum);
    st.alloc(d.m_d_pivot, cnum);
    st.alloc(d.m_d_sums, static_cast<size_t>(jnum) + 1);
    if (nl == 1)
        for (float** p : {&d.m_d_mm, &d.m_d_nn, &d.m_d_msq, &d.m_d_nsq, &d.m_d_ddm, &d.m_d_ddn}) st.alloc(*p, cnum);
}

// The pattern uploaded, everything else zero, the mask included: its first
// row and column, which no kernel writes, stay out of the system.
void fill_dispersive(DeviceLayer::State& st, DispersiveArrays& d, const FiveBandPattern& pattern, size_t cnum) {
    const size_t nnz = static_cast<size_t>(d.m_nnz);
    st.upload(d.m_d_csrRowPtrA, pattern.row_ptr.data(), pattern.row_ptr.size());
    st.upload(d.m_d_csrColIndA, pattern.col.data(), pattern.col.size());
    st.zero(d.m_d_imap, cnum * sizeof(int));
    for (double* p : {d.m_d_f1, d.m_d_f2, d.m_d_psi, d.m_d_br}) st.zero(p, cnum * sizeof(double));
    for (double* p : {d.m_d_csrValA, d.m_d_csrValM}) st.zero(p, nnz * sizeof(double));
    for (double* p : {d.m_d_r, d.m_d_p, d.m_d_rw, d.m_d_q, d.m_d_t, d.m_d_ph, d.m_d_s, d.m_d_xt, d.m_d_pivot})
        st.zero(p, cnum * sizeof(double));
}

void free_dispersive(DeviceLayer::State& st, DispersiveArrays& d) {
    st.free(d.m_d_imap);
    for (double** p : {&d.m_d_f1, &d.m_d_f2, &d.m_d_psi, &d.m_d_br}) st.free(*p);
    st.free(d.m_d_csrRowPtrA);
    st.free(d.m_d_csrColIndA);
    for (double** p : {&d.m_d_csrValA, &d.m_d_csrValM, &d.m_d_r, &d.m_d_p, &d.m_d_rw, &d.m_d_q, &d.m_d_t, &d.m_d_ph,
                       &d.m_d_s, &d.m_d_xt, &d.m_d_pivot, &d.m_d_sums})
        st.free(*p);
    for (float** p : {&d.m_d_mm, &d.m_d_nn, &d.m_d_msq, &d.m_d_nsq, &d.m_d_ddm, &d.m_d_ddn}) st.free(*p);
    d = DispersiveArrays{};
}

}  // namespace

// ---- The state's checked runtime calls -----------------------------------------

void DeviceLayer::State::ErrorProcess(cudaError_t code, const char* file, int line) const {
    if (code == cudaSuccess) return;
    const char* name = file;
    for (const char* p = file; *p != '\0'; ++p)
        if (*p == '/') name = p + 1;
    std::ostream& e = *err;
    e << '\n'
      << " Abnormal action in \"" << m_libname << "\".\n"
      << "   Error Detail : CUDA Runtime Library error in\n"
      << "     file: " << name << '\n'
      << "     line: " << line << ":\n"
      << "     step: " << m_step << ":\n"
      << "     -- " << cudaGetErrorString(code) << '\n';
    e.flush();
    throw SolverExit{kRuntimeFailureStatus};
}

std::ostream& DeviceLayer::State::abnormal_action() const {
    return *err << '\n' << " Abnormal action in \"" << m_libname << "\".\n";
}

void* DeviceLayer::State::allocate(size_t bytes) {
    void* v = nullptr;
    CHECK_CUDA(cudaMalloc(&v, bytes));
    return v;
}

void DeviceLayer::State::release(void* p) {
    if (p != nullptr) CHECK_CUDA(cudaFree(p));
}

void DeviceLayer::State::to_device(void* dst, const void* src, size_t bytes) {
    CHECK_CUDA(cudaMemcpy(dst, src, bytes, cudaMemcpyHostToDevice));
}

void DeviceLayer::State::to_host(void* dst, const void* src, size_t bytes) {
    CHECK_CUDA(cudaMemcpy(dst, src, bytes, cudaMemcpyDeviceToHost));
}

void DeviceLayer::State::zero(void* p, size_t bytes) { CHECK_CUDA(cudaMemset(p, 0, bytes)); }

void DeviceLayer::State::register_mapped(void* p, size_t bytes) {
    if (p == nullptr || bytes == 0) return;
    CHECK_CUDA(cudaHostRegister(p, bytes, cudaHostRegisterMapped));
}

void DeviceLayer::State::unregister(void* p) {
    if (p != nullptr) CHECK_CUDA(cudaHostUnregister(p));
}

void DeviceLayer::State::synchronise() { CHECK_CUDA(cudaDeviceSynchronize()); }

void DeviceLayer::State::upload_fill(float* dst, size_t n, float v) {
    const std::vector<float> staging(std::max<size_t>(n, 1), v);
    upload(dst, staging.data(), n);
}

void DeviceLayer::State::alloc_pair(LevelPair& p, size_t cnum) {
    alloc(p.host[0], cnum);
    alloc(p.host[1], cnum);
    alloc(p.dev, 2);
}

void DeviceLayer::State::publish_pair(LevelPair& p) { upload(p.dev, p.host, 2); }

void DeviceLayer::State::free_pair_levels(LevelPair& p) {
    free(p.host[0]);
    free(p.host[1]);
}

// ---- The layer -------------------------------------------------------------------

DeviceLayer::DeviceLayer(std::ostream& err) : st_(std::make_unique<State>(err)) {}

DeviceLayer::~DeviceLayer() = default;
DeviceLayer::DeviceLayer(DeviceLayer&&) noexcept = default;
DeviceLayer& DeviceLayer::operator=(DeviceLayer&&) noexcept = default;

void DeviceLayer::deRariruvGetDeviceNum(int& count, int& status) {
    status = 0;
    int n = 0;
    CHECK_CUDA(cudaGetDeviceCount(&n));
    st_->m_h_devNum = n;
    count = n;
}

void DeviceLayer::deRariruvInit(int device, bool pinned, int& status) {
    State& l = *st_;
    status = 0;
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
        l.abnormal_action() << "   Error Detail : Warp size of Device and Definition at cuCommon is not equal.\n"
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

void DeviceLayer::deRariruvGetCalcInfo(int r, char* name, int grid[3], int block[3], int length, int& status) {
    status = 0;
    const State& l = *st_;
    const size_t n =
        std::min(strnlen(l.m_deviceInfo.name, sizeof(l.m_deviceInfo.name)), static_cast<size_t>(std::max(length, 0)));
    std::memcpy(name, l.m_deviceInfo.name, n);
    std::memset(name + n, ' ', static_cast<size_t>(std::max(length, 0)) - n);
    int blocks = 0;
    deRariruvLaunchGeometry(r, grid, block, blocks);
}

void DeviceLayer::deRariruvSetParams(const Common& run, const Tsunami& ts, int& ierr) {
    State& l = *st_;
    ierr = 0;
    l.m_h_warpSmemSize = 8;
    if (l.m_deviceInfo.max_block[0] < BLOCK_SIZE) {
        l.abnormal_action() << "   Error Detail : BLOCK_SIZE (" << BLOCK_SIZE << ") exceeds the limit of "
                            << l.m_deviceInfo.max_block[0] << ". \n";
        l.err->flush();
        ierr = 1;
        return;
    }
    constexpr double pi = 3.141592653589793;
    const int na = ts.na;
    float h_dt[kGpuMaxRegions] = {}, h_rx[kGpuMaxRegions] = {}, h_ry[kGpuMaxRegions] = {};
    float h_dxrad[kGpuMaxRegions] = {}, h_dyrad[kGpuMaxRegions] = {}, h_oyrad[kGpuMaxRegions] = {};
    int h_inum[kGpuMaxRegions] = {}, h_jnum[kGpuMaxRegions] = {}, h_nl[kGpuMaxRegions] = {};
    int h_jt[kGpuMaxRegions * 4] = {};
    for (int r = 1; r <= na; ++r) {
        const RegionState& rs = ts.region(r);
        const int q = r - 1;
        h_dt[q] = rs.dt;
        l.m_h_dx[q] = rs.dxy[0];
        l.m_h_dy[q] = rs.dxy[1];
        h_rx[q] = rs.dt / rs.dxy[0];
        h_ry[q] = rs.dt / rs.dxy[1];
        h_dxrad[q] = static_cast<float>(static_cast<double>(rs.dxy[0]) * pi / 180.0);
        h_dyrad[q] = static_cast<float>(static_cast<double>(rs.dxy[1]) * pi / 180.0);
        h_oyrad[q] = static_cast<float>(rs.origin[1] * pi / 180.0);
        h_inum[q] = rs.nxye[0];
        h_jnum[q] = rs.nxye[1];
        h_nl[q] = to_int(rs.nl);
        // Footprints count from 0 on the device (-1 for a top-level region).
        for (size_t e = 0; e < 4; ++e) h_jt[4 * q + static_cast<int>(e)] = rs.jt[e] - 1;
    }
    // Thresholds from cm to m, worked in double.
    float h_thr[3][kGpuMaxThresholds] = {};
    int nthr[3] = {};
    for (int t = 0; t < 3; ++t) {
        const arrival_setting& a = run.arrival(id_arrtch + t);
        nthr[t] = a.nthr;
        for (int k = 0; k < a.nthr; ++k)
            h_thr[t][k] = static_cast<float>(static_cast<double>(a.thr[static_cast<size_t>(k)]) * 0.01);
    }
    float h_spo[sposize] = {};
    for (int k = 0; k < sposize; ++k) h_spo[k] = static_cast<float>(sponge_coef[k + 1]);

    l.m_h_blockDim = dim3(BLOCK_SIZE, 8, 1);
    for (int r = 0; r < kGpuMaxRegions; ++r) {
        if (r < na) {
            l.m_h_gridDim[r] = dim3(static_cast<unsigned>((h_inum[r] - 1) / BLOCK_SIZE + 1),
                                    static_cast<unsigned>((h_jnum[r] - 1) / 8 + 1), 1);
            l.m_h_IRTmpSize[r] = static_cast<int>(l.m_h_gridDim[r].x * l.m_h_gridDim[r].y);
        } else {
            l.m_h_gridDim[r] = dim3(0, 0, 0);
            l.m_h_IRTmpSize[r] = 0;
        }
    }
    l.m_h_max_iter = run.max_iter;
    l.m_h_conv_tol = run.conv_val;
    std::copy(h_inum, h_inum + kGpuMaxRegions, l.m_h_inum);
    std::copy(h_jnum, h_jnum + kGpuMaxRegions, l.m_h_jnum);

    CHECK_CUDA(to_symbol(c_gg, gg));
    CHECK_CUDA(to_symbol(c_gr, gr));
    CHECK_CUDA(to_symbol(c_gomg, gomg));
    CHECK_CUDA(to_symbol(c_gx, gx));
    CHECK_CUDA(to_symbol(c_gy, gy));
    CHECK_CUDA(to_symbol(c_gz, gz));
    CHECK_CUDA(to_symbol(c_wall, wall));
    CHECK_CUDA(to_symbol(c_wall_boundary, wall_boundary));
    CHECK_CUDA(to_symbol(c_hmax, hmax));
    CHECK_CUDA(to_symbol(c_tide, run.tidewl));
    CHECK_CUDA(to_symbol(c_loading_coef, run.loading_coef));
    CHECK_CUDA(to_symbol(c_flow_lim, run.flow_lim));
    CHECK_CUDA(to_symbol(c_froude_lim, run.froude_lim));
    CHECK_CUDA(to_symbol(c_min_depth, run.min_depth));
    CHECK_CUDA(to_symbol(c_x73, 7.0f / 3.0f));
    CHECK_CUDA(to_symbol(c_rateL, 3));
    CHECK_CUDA(to_symbol(c_alp, 1.0 / 3.0));
    CHECK_CUDA(to_symbol(c_warpSmemSize, l.m_h_warpSmemSize));
    CHECK_CUDA(to_symbol(c_dt, h_dt));
    CHECK_CUDA(to_symbol(c_rx, h_rx));
    CHECK_CUDA(to_symbol(c_ry, h_ry));
    CHECK_CUDA(to_symbol(c_dxrad, h_dxrad));
    CHECK_CUDA(to_symbol(c_dyrad, h_dyrad));
    CHECK_CUDA(to_symbol(c_oyrad, h_oyrad));
    CHECK_CUDA(to_symbol(c_inum, h_inum));
    CHECK_CUDA(to_symbol(c_jnum, h_jnum));
    CHECK_CUDA(to_symbol(c_nl, h_nl));
    CHECK_CUDA(to_symbol(c_jt, h_jt));
    CHECK_CUDA(to_symbol(c_hthresnum, nthr[0]));
    CHECK_CUDA(to_symbol(c_hthres, h_thr[0]));
    CHECK_CUDA(to_symbol(c_tthresnum, nthr[1]));
    CHECK_CUDA(to_symbol(c_tthres, h_thr[1]));
    CHECK_CUDA(to_symbol(c_dthresnum, nthr[2]));
    CHECK_CUDA(to_symbol(c_dthres, h_thr[2]));
    CHECK_CUDA(to_symbol(c_sposize, sposize));
    CHECK_CUDA(to_symbol(c_spocoef, h_spo));
    CHECK_CUDA(to_symbol(c_IRTmpSize, l.m_h_IRTmpSize));
}

void DeviceLayer::deRariruvInitArrays(int r, const RegionState& rs, const RegionPointMaps& maps, const Common& run,
                                      int& ierr) {
    State& st = *st_;
    RegionSlot& s = st.slot(r);
    const int inum = rs.inum, jnum = rs.jnum, cnum = rs.cnum, nl = to_int(rs.nl), nep = rs.nep, nland = maps.nland;
    const int c1 = run.arrival(id_arrtch).nthr, c2 = run.arrival(id_arrtcrh).nthr, c3 = run.arrival(id_arrtli).nthr;
    s.used = true;
    s.cnum = cnum, s.inum = inum, s.jnum = jnum, s.nl = nl;
    s.nep = nep, s.c1 = c1, s.c2 = c2, s.nland = nland, s.c3 = c3;
    const size_t n = static_cast<size_t>(cnum), np = static_cast<size_t>(nep), nd = static_cast<size_t>(nland);
    const bool nonlinear = nl == 1;
    // A non-linear region given no wall types or crest heights holds none
    // (its device arrays are all 0: no face has a wall).
    const bool walls = nonlinear && rs.walls;
    const float *z = cells(rs.z[0]), *hini = cells(rs.hini), *hz = cells(rs.hz), *dz = cells(rs.dz[0]);
    const float *fm = cells(rs.fm), *bt = walls ? cells(rs.bt) : nullptr, *lm = cells(rs.lm);
    const int32_t *ir = walls ? cells(rs.ir) : nullptr, *ext = cells(maps.ext), *landp = cells(maps.landp);
    const float *maxwlt = cells(rs.maxwlt), *maxrht = cells(rs.maxrht), *wlarrt = cells(rs.wlarrt);
    const float *rharrt = cells(rs.rharrt), *maxsdt = cells(maps.maxsdt), *sdarrt1d = cells(maps.sdarrt1d);
    // A dispersive region's system pattern, built here and uploaded.
    const FiveBandPattern pattern = rs.dispersive == 1 ? five_band_pattern(inum, jnum) : FiveBandPattern{};
    s.disp.m_nnz = pattern.nnz();
    ierr = 0;
    if (rs.coordinate == Coordinates::latlon && !init_sphere_region(st, s, rs, run)) {
        ierr = 1;
        return;
    }

    TemporaryRegistrations reg(st);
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

    st.alloc_pair(s.m_d_z, n);
    st.alloc(s.m_d_upz, n);
    st.alloc_pair(s.m_d_m, n);
    st.alloc(s.m_d_mwst, static_cast<size_t>(jnum));
    st.alloc_pair(s.m_d_n, n);
    st.alloc(s.m_d_nsth, static_cast<size_t>(inum));
    st.alloc(s.m_d_hini, n);
    st.alloc(s.m_d_hz, n);
    st.alloc(s.m_d_hm, n);
    st.alloc(s.m_d_hn, n);
    if (nonlinear) {
        st.alloc_pair(s.m_d_dz, n);
        st.alloc_pair(s.m_d_dm, n);
        st.alloc_pair(s.m_d_dn, n);
        st.alloc(s.m_d_fm, n);
        st.alloc(s.m_d_ir, 2 * n);
        st.alloc(s.m_d_bt, 2 * n);
    }
    st.alloc(s.m_d_lm, n);
    st.alloc(s.m_d_ext, n);
    if (nonlinear) st.alloc(s.m_d_land, n);
    for (float** p : {&s.m_d_zmax, &s.m_d_zmin, &s.m_d_mmax, &s.m_d_mmin, &s.m_d_nmax, &s.m_d_nmin}) st.alloc(*p, n);
    // A count of 0 leaves a one-float placeholder.
    const size_t coast = nep > 0 ? 2 * np : 1;
    st.alloc(s.m_d_maxah, coast);
    st.alloc(s.m_d_maxrh, coast);
    if (nep > 0) {
        st.alloc(s.m_d_arrth, std::max<size_t>(static_cast<size_t>(c1) * np, 1));
        st.alloc(s.m_d_arrtt, std::max<size_t>(static_cast<size_t>(c2) * np, 1));
    }
    if (nonlinear) {
        st.alloc(s.m_d_maxid, nland > 0 ? 2 * nd : 1);
        if (nland > 0) st.alloc(s.m_d_arrtd, std::max<size_t>(static_cast<size_t>(c3) * nd, 1));
        st.alloc(s.m_d_updateIR, static_cast<size_t>(std::max(st.m_h_IRTmpSize[r - 1], 1)));
        st.alloc(s.m_d_breakIR, 2 * n);
    }
    if (rs.dispersive == 1) alloc_dispersive(st, s.disp, n, jnum, nl);

    st.upload(s.m_d_z.host[0], z, n);
    st.upload(s.m_d_z.host[1], z, n);
    st.publish_pair(s.m_d_z);
    st.upload(s.m_d_hini, hini, n);
    st.upload(s.m_d_hz, hz, n);
    if (nonlinear) {
        st.zero(s.m_d_breakIR, 2 * n);
        st.upload(s.m_d_dz.host[0], dz, n);
        st.upload(s.m_d_dz.host[1], dz, n);
        st.publish_pair(s.m_d_dz);
        st.upload(s.m_d_fm, fm, n);
        if (walls) {
            st.upload(s.m_d_ir, ir, 2 * n);
            st.upload(s.m_d_bt, bt, 2 * n);
        } else {
            st.zero(s.m_d_ir, 2 * n * sizeof(int));
            st.zero(s.m_d_bt, 2 * n * sizeof(float));
        }
    }
    st.upload(s.m_d_lm, lm, n);
    st.upload(s.m_d_ext, ext, n);
    if (nonlinear) st.upload(s.m_d_land, landp, n);

    const size_t bytes = n * sizeof(float);
    for (float* p : {s.m_d_upz, s.m_d_hm, s.m_d_hn, s.m_d_m.host[0], s.m_d_m.host[1], s.m_d_n.host[0], s.m_d_n.host[1]})
        st.zero(p, bytes);
    st.zero(s.m_d_mwst, static_cast<size_t>(jnum) * sizeof(float));
    st.zero(s.m_d_nsth, static_cast<size_t>(inum) * sizeof(float));
    if (nonlinear)
        for (float* p : {s.m_d_dm.host[0], s.m_d_dm.host[1], s.m_d_dn.host[0], s.m_d_dn.host[1]}) st.zero(p, bytes);
    st.publish_pair(s.m_d_m);
    st.publish_pair(s.m_d_n);
    if (nonlinear) {
        st.publish_pair(s.m_d_dm);
        st.publish_pair(s.m_d_dn);
    }

    // The running extremes start as the solver's do: the level's at the
    // initial level, the fluxes' beyond any value, so that the first value
    // seen sets them (a dry cell is never raised to 0).
    st.upload(s.m_d_zmax, z, n);
    st.upload(s.m_d_zmin, z, n);
    for (float* p : {s.m_d_mmin, s.m_d_nmin}) st.upload_fill(p, n, 1e38f);
    for (float* p : {s.m_d_mmax, s.m_d_nmax}) st.upload_fill(p, n, -1e38f);

    if (nep > 0) {
        st.upload(s.m_d_maxah, maxwlt, 2 * np);
        st.upload(s.m_d_maxrh, maxrht, 2 * np);
        if (c1 > 0)
            st.upload(s.m_d_arrth, wlarrt, static_cast<size_t>(c1) * np);
        else
            st.zero(s.m_d_arrth, sizeof(float));
        if (c2 > 0)
            st.upload(s.m_d_arrtt, rharrt, static_cast<size_t>(c2) * np);
        else
            st.zero(s.m_d_arrtt, sizeof(float));
    } else {
        st.zero(s.m_d_maxah, sizeof(float));
        st.zero(s.m_d_maxrh, sizeof(float));
    }
    if (nonlinear) {
        if (nland > 0) {
            st.upload(s.m_d_maxid, maxsdt, 2 * nd);
            if (c3 > 0)
                st.upload(s.m_d_arrtd, sdarrt1d, static_cast<size_t>(c3) * nd);
            else
                st.zero(s.m_d_arrtd, sizeof(float));
        } else {
            st.zero(s.m_d_maxid, sizeof(float));
        }
    }
    if (rs.dispersive == 1) fill_dispersive(st, s.disp, pattern, n);
    reg.release();
    // The host copies hold what the device started from (both levels the
    // set-up's level 1, fluxes and inflows 0, the records the host's) but for
    // the flux extremes, which start from a fill of their own.
    st.copies.forget(r);
    st.copies.mark(r, HostField::extremes);
}

void DeviceLayer::deRariruvJointArraysL(int r, RegionState& rs, const Common& run) {
    State& st = *st_;
    RegionSlot& s = st.slot(r);
    const int nep = rs.nep, c1 = run.arrival(id_arrtch).nthr, c2 = run.arrival(id_arrtcrh).nthr;
    float *z0 = cells(rs.z[0]), *z1 = cells(rs.z[1]), *m = cells(rs.m[1]), *n = cells(rs.n[1]);
    float *upz = cells(rs.upz), *hz = cells(rs.hz), *mwst = cells(rs.m_wst), *nsth = cells(rs.n_sth);
    float *zmax = cells(rs.zmax), *zmin = cells(rs.zmin), *mmax = cells(rs.mmax), *mmin = cells(rs.mmin);
    float *nmax = cells(rs.nmax), *nmin = cells(rs.nmin);
    float *maxwlt = cells(rs.maxwlt), *maxrht = cells(rs.maxrht), *wlarrt = cells(rs.wlarrt);
    float* rharrt = cells(rs.rharrt);
    s.m_h_z0 = z0, s.m_h_z1 = z1, s.m_h_m = m, s.m_h_n = n, s.m_h_upz = upz, s.m_h_hz = hz;
    s.m_h_mwst = mwst, s.m_h_nsth = nsth;
    s.m_h_zmax = zmax, s.m_h_zmin = zmin, s.m_h_mmax = mmax, s.m_h_mmin = mmin, s.m_h_nmax = nmax, s.m_h_nmin = nmin;
    if (nep > 0) {
        s.m_h_maxah = maxwlt, s.m_h_maxrh = maxrht;
        if (c1 > 0) s.m_h_arrth = wlarrt;
        if (c2 > 0) s.m_h_arrtt = rharrt;
    }
    if (!st.m_h_pinned) return;
    const size_t count = static_cast<size_t>(rs.cnum), np = static_cast<size_t>(std::max(nep, 0));
    for (float* p : {z0, z1, m, n, upz, hz, zmax, zmin, mmax, mmin, nmax, nmin}) st.keep_registered(p, count);
    if (nep > 0) {
        st.keep_registered(maxwlt, 2 * np);
        st.keep_registered(maxrht, 2 * np);
        if (c1 > 0) st.keep_registered(wlarrt, static_cast<size_t>(c1) * np);
        if (c2 > 0) st.keep_registered(rharrt, static_cast<size_t>(c2) * np);
    }
}

void DeviceLayer::deRariruvJointArraysNL(int r, RegionState& rs, RegionPointMaps& maps, const Common& run) {
    State& st = *st_;
    RegionSlot& s = st.slot(r);
    const int nland = maps.nland, c3 = run.arrival(id_arrtli).nthr;
    float *dz0 = cells(rs.dz[0]), *dz1 = cells(rs.dz[1]), *maxsdt = cells(maps.maxsdt);
    float* sdarrt1d = cells(maps.sdarrt1d);
    s.m_h_dz0 = dz0, s.m_h_dz1 = dz1;
    if (nland > 0) {
        s.m_h_maxid = maxsdt;
        if (c3 > 0) s.m_h_arrtd = sdarrt1d;
    }
    if (!st.m_h_pinned) return;
    st.keep_registered(dz0, static_cast<size_t>(rs.cnum));
    st.keep_registered(dz1, static_cast<size_t>(rs.cnum));
    if (nland > 0) {
        st.keep_registered(maxsdt, 2 * static_cast<size_t>(nland));
        if (c3 > 0) st.keep_registered(sdarrt1d, static_cast<size_t>(c3) * static_cast<size_t>(nland));
    }
}

void DeviceLayer::deRariruvDestroy(int r, int nl, int dispersive, int nep, int c1, int c2, int nland, int c3,
                                   int& ierr) {
    State& st = *st_;
    RegionSlot& s = st.slot(r);
    const bool nonlinear = nl == 1;
    ierr = 0;
    if (st.m_h_pinned) {
        for (float* p : {s.m_h_z0, s.m_h_z1, s.m_h_m, s.m_h_n}) st.unregister(p);
        if (nonlinear) {
            st.unregister(s.m_h_dz0);
            st.unregister(s.m_h_dz1);
        }
        for (float* p : {s.m_h_upz, s.m_h_hz, s.m_h_zmax, s.m_h_zmin, s.m_h_mmax, s.m_h_mmin, s.m_h_nmax, s.m_h_nmin})
            st.unregister(p);
        if (nep > 0) {
            st.unregister(s.m_h_maxah);
            st.unregister(s.m_h_maxrh);
            if (c1 > 0) st.unregister(s.m_h_arrth);
            if (c2 > 0) st.unregister(s.m_h_arrtt);
        }
        if (nonlinear && nland >= 1) {
            st.unregister(s.m_h_maxid);
            if (c3 > 0) st.unregister(s.m_h_arrtd);
        }
    }
    st.free_pair_levels(s.m_d_z);
    st.free_pair_levels(s.m_d_m);
    st.free_pair_levels(s.m_d_n);
    if (nonlinear) {
        st.free_pair_levels(s.m_d_dz);
        st.free_pair_levels(s.m_d_dm);
        st.free_pair_levels(s.m_d_dn);
    }
    st.free(s.m_d_z.dev);
    st.free(s.m_d_m.dev);
    st.free(s.m_d_mwst);
    st.free(s.m_d_n.dev);
    st.free(s.m_d_nsth);
    for (float** p : {&s.m_d_upz, &s.m_d_hini, &s.m_d_hz, &s.m_d_hm, &s.m_d_hn}) st.free(*p);
    if (nonlinear) {
        st.free(s.m_d_updateIR);
        st.free(s.m_d_breakIR);
        st.free(s.m_d_dz.dev);
        st.free(s.m_d_dm.dev);
        st.free(s.m_d_dn.dev);
        st.free(s.m_d_fm);
        st.free(s.m_d_ir);
        st.free(s.m_d_bt);
    }
    st.free(s.m_d_lm);
    for (float** p : {&s.m_d_zmax, &s.m_d_zmin, &s.m_d_mmax, &s.m_d_mmin, &s.m_d_nmax, &s.m_d_nmin}) st.free(*p);
    st.free(s.m_d_ext);
    if (nonlinear) st.free(s.m_d_land);
    for (float** p : {&s.m_d_maxah, &s.m_d_maxrh, &s.m_d_arrth, &s.m_d_arrtt, &s.m_d_maxid, &s.m_d_arrtd}) st.free(*p);
    if (dispersive == 1) free_dispersive(st, s.disp);
    free_sphere_region(st, s);
    // The control edge buffer of the region goes with it.
    st.free(st.m_d_edge_abszmax[r - 1]);
    s = RegionSlot{};
    st.copies.forget(r);
}

// ---- Inspection --------------------------------------------------------------------

const DeviceInfo& DeviceLayer::deRariruvDeviceInfo() const { return st_->m_deviceInfo; }

int DeviceLayer::deRariruvStepCount() const { return st_->m_step; }

void DeviceLayer::deRariruvLaunchGeometry(int r, int grid[3], int block[3], int& ir_tmp_size) const {
    const State& l = *st_;
    const dim3& g = l.m_h_gridDim[r - 1];
    grid[0] = static_cast<int>(g.x), grid[1] = static_cast<int>(g.y), grid[2] = static_cast<int>(g.z);
    block[0] = static_cast<int>(l.m_h_blockDim.x), block[1] = static_cast<int>(l.m_h_blockDim.y);
    block[2] = static_cast<int>(l.m_h_blockDim.z);
    ir_tmp_size = l.m_h_IRTmpSize[r - 1];
}

const void* DeviceLayer::deRariruvArray(int r, DeviceArray a, int level, size_t& bytes) const {
    const State& l = *st_;
    const RegionSlot& s = l.slot(r);
    const size_t n = static_cast<size_t>(s.cnum), f = sizeof(float);
    const size_t np = static_cast<size_t>(s.nep), nd = static_cast<size_t>(s.nland);
    const size_t d = sizeof(double), nnz = static_cast<size_t>(s.disp.m_nnz);
    const SphereTables& sphere = l.m_sphere;
    const auto cells_of = [&l](int q) {
        return q == 0 ? size_t{0} : static_cast<size_t>(l.m_h_inum[q - 1] * l.m_h_jnum[q - 1]);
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
            p = s.m_d_updateIR, bytes = static_cast<size_t>(std::max(l.m_h_IRTmpSize[r - 1], 1));
            break;
        case DeviceArray::edge_abszmax:
            p = l.m_d_edge_abszmax[r - 1], bytes = static_cast<size_t>(l.m_h_ctrlTmpSize[r - 1]) * f;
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
