// The device layer's result records: the per-step arrival-time and maximum
// kernels, and the copies of the device records and running extremes into
// the kept host arrays for the writers; and the host copies' owner, which
// brings what a reader asks for up to date.
#include "deRariruv_state.h"
#include "kernels/arrival.cuh"

namespace surge {

void DeviceLayer::deRariruvCalCoastArrivalTime(int r, float t) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(CoastArrivalTime_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
    (r - 1, s.m_d_z.dev, s.m_d_hini, s.m_d_hz, s.m_d_ext, s.m_d_maxah, s.m_d_maxrh, s.m_d_arrth, s.m_d_arrtt, t);
    CHECK_LAUNCH();
    st.copies.mark(r, HostField::coast);
}

void DeviceLayer::deRariruvCalLandArrivalTime(int r, float t) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    // Only a non-linear region holds total depths and land points.
    if (s.nl != 1) return;
    KERNEL_LAUNCH(LandArrivalTime_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
    (r - 1, s.m_d_dz.dev, s.m_d_land, s.m_d_maxid, s.m_d_arrtd, t);
    CHECK_LAUNCH();
    st.copies.mark(r, HostField::land);
}

void DeviceLayer::deRariruvGetCoast(int r, int nep, int c1, int c2) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    const size_t np = static_cast<size_t>(std::max(nep, 0));
    CHECK_CUDA(cudaDeviceSynchronize());
    if (np > 0) {
        st.download(s.m_h_maxah, s.m_d_maxah, 2 * np);
        st.download(s.m_h_maxrh, s.m_d_maxrh, 2 * np);
    }
    if (c1 > 0 && np > 0) st.download(s.m_h_arrth, s.m_d_arrth, static_cast<size_t>(c1) * np);
    if (c2 > 0 && np > 0) st.download(s.m_h_arrtt, s.m_d_arrtt, static_cast<size_t>(c2) * np);
    CHECK_CUDA(cudaDeviceSynchronize());
    st.copies.caught_up(r, HostField::coast);
}

void DeviceLayer::deRariruvGetLand(int r, int nland, int c3) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    const size_t nd = static_cast<size_t>(std::max(nland, 0));
    CHECK_CUDA(cudaDeviceSynchronize());
    if (nd > 0) st.download(s.m_h_maxid, s.m_d_maxid, 2 * nd);
    if (c3 > 0 && nd > 0) st.download(s.m_h_arrtd, s.m_d_arrtd, static_cast<size_t>(c3) * nd);
    CHECK_CUDA(cudaDeviceSynchronize());
    st.copies.caught_up(r, HostField::land);
}

void DeviceLayer::deRariruvGetMaxMin(int r, int cnum) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    const size_t n = static_cast<size_t>(cnum);
    CHECK_CUDA(cudaDeviceSynchronize());
    st.download(s.m_h_zmax, s.m_d_zmax, n);
    st.download(s.m_h_zmin, s.m_d_zmin, n);
    st.download(s.m_h_mmax, s.m_d_mmax, n);
    st.download(s.m_h_mmin, s.m_d_mmin, n);
    st.download(s.m_h_nmax, s.m_d_nmax, n);
    st.download(s.m_h_nmin, s.m_d_nmin, n);
    CHECK_CUDA(cudaDeviceSynchronize());
    st.copies.caught_up(r, HostField::extremes);
}

// ---- Host copies -------------------------------------------------------------

void DeviceLayer::bring_host_copies(int r, HostFields fields) {
    const RegionSlot& s = st_->slot(r);
    const HostFields due = fields & st_->copies.behind(r);
    if (due.has(kHostLevels)) deRariruvGetLevels(r, s.cnum, s.nl);
    if (due.has(HostField::fluxes)) deRariruvGetFluxes(r, s.cnum);
    if (due.has(HostField::inflows)) deRariruvGetInflows(r);
    if (due.has(HostField::extremes)) deRariruvGetMaxMin(r, s.cnum);
    if (due.has(HostField::coast)) deRariruvGetCoast(r, s.nep, s.c1, s.c2);
    if (due.has(HostField::land)) deRariruvGetLand(r, s.nland, s.c3);
}

HostFields DeviceLayer::host_copies_behind(int r) const { return st_->copies.behind(r); }

}  // namespace surge
