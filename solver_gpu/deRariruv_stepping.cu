// The device layer's stepping: face depths, continuity, open boundary and
// sponge, linear and non-linear momentum with the wall treatment, the
// time-level change with the running extremes, and the copies of the fields
// back to the host. Each operation marks the host copies it makes stale.
#include "deRariruv_state.h"
#include "kernels/boundary.cuh"
#include "kernels/change.cuh"
#include "kernels/continuity.cuh"
#include "kernels/face_depth.cuh"
#include "kernels/momentum.cuh"

namespace surge {

void DeviceLayer::deRariruvCalH(int r, int cnum, int nl, bool upload) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    if (upload) st.upload(s.m_d_hz, s.m_h_hz, static_cast<size_t>(cnum));
    if (nl == 0) {
        KERNEL_LAUNCH(CalHL_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)(r - 1, s.m_d_hz, s.m_d_hm, s.m_d_hn);
        CHECK_LAUNCH();
    } else if (nl == 1) {
        KERNEL_LAUNCH(CalHNL_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
        (r - 1, s.m_d_hz, s.m_d_hm, s.m_d_hn, s.m_d_ir, s.m_d_bt);
        CHECK_LAUNCH();
    }
}

void DeviceLayer::begin_mass(int r, int cnum, bool upload_upz) {
    State& st = *st_;
    RegionSlot& s = st.slot(r);
    const size_t n = static_cast<size_t>(cnum);
    ++st.m_step;
    CHECK_CUDA(cudaDeviceSynchronize());
    if (upload_upz)
        st.upload(s.m_d_upz, s.m_h_upz, n);
    else
        CHECK_CUDA(cudaMemset(s.m_d_upz, 0, n * sizeof(float)));
    CHECK_CUDA(cudaDeviceSynchronize());
}

void DeviceLayer::end_mass(int r, bool synchronise) {
    st_->copies.mark(r, HostField::new_levels);
    if (synchronise) CHECK_CUDA(cudaDeviceSynchronize());
}

void DeviceLayer::end_momentum(int r, bool synchronise) {
    st_->copies.mark(r, HostField::fluxes);
    if (synchronise) CHECK_CUDA(cudaDeviceSynchronize());
}

void DeviceLayer::deRariruvMassL(int r, int cnum, bool upload_upz, bool synchronise) {
    begin_mass(r, cnum, upload_upz);
    const State& st = *st_;
    const RegionSlot& s = st.slot(r);
    KERNEL_LAUNCH(MassL_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
    (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_mwst, s.m_d_n.dev, s.m_d_nsth, s.m_d_upz, s.m_d_hz);
    CHECK_LAUNCH();
    end_mass(r, synchronise);
}

void DeviceLayer::deRariruvMassNL(int r, int cnum, bool upload_upz, bool synchronise) {
    begin_mass(r, cnum, upload_upz);
    const State& st = *st_;
    const RegionSlot& s = st.slot(r);
    KERNEL_LAUNCH(MassNL_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
    (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_mwst, s.m_d_n.dev, s.m_d_nsth, s.m_d_upz, s.m_d_dz.dev, s.m_d_hz, s.m_d_lm);
    CHECK_LAUNCH();
    end_mass(r, synchronise);
}

void DeviceLayer::deRariruvBound(int r, int nl) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    ++st.m_step;
    CHECK_CUDA(cudaDeviceSynchronize());
    if (nl == 0) {
        KERNEL_LAUNCH(BoundL_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
        (r - 1, s.m_d_z.dev, s.m_d_hz, s.m_d_m.dev, s.m_d_n.dev);
        CHECK_LAUNCH();
    } else if (nl == 1) {
        KERNEL_LAUNCH(BoundNL_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
        (r - 1, s.m_d_z.dev, s.m_d_dz.dev, s.m_d_hz, s.m_d_m.dev, s.m_d_n.dev);
        CHECK_LAUNCH();
    }
    st.copies.mark(r, HostField::new_levels);
}

void DeviceLayer::deRariruvSpongeBoundZ(int r) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(SpongeBoundZ_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)(r - 1, s.m_d_z.dev);
    CHECK_LAUNCH();
    st.copies.mark(r, HostField::new_levels);
}

void DeviceLayer::deRariruvSpongeBoundMN(int r) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(SpongeBoundMN_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)(r - 1, s.m_d_m.dev, s.m_d_n.dev);
    CHECK_LAUNCH();
    st.copies.mark(r, HostField::fluxes);
}

void DeviceLayer::deRariruvGetLevels(int r, int cnum, int nl) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    const size_t n = static_cast<size_t>(cnum);
    CHECK_CUDA(cudaDeviceSynchronize());
    st.download(s.m_h_z0, s.m_d_z.host[0], n);
    st.download(s.m_h_z1, s.m_d_z.host[1], n);
    if (nl == 1) {
        st.download(s.m_h_dz0, s.m_d_dz.host[0], n);
        st.download(s.m_h_dz1, s.m_d_dz.host[1], n);
    }
    st.copies.caught_up(r, kHostLevels);
}

void DeviceLayer::deRariruvGetFluxes(int r, int cnum) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    const size_t n = static_cast<size_t>(cnum);
    CHECK_CUDA(cudaDeviceSynchronize());
    st.download(s.m_h_m, s.m_d_m.host[1], n);
    st.download(s.m_h_n, s.m_d_n.host[1], n);
    st.copies.caught_up(r, HostField::fluxes);
}

void DeviceLayer::deRariruvGetInflows(int r) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    st.download(s.m_h_mwst, s.m_d_mwst, static_cast<size_t>(s.jnum));
    st.download(s.m_h_nsth, s.m_d_nsth, static_cast<size_t>(s.inum));
    st.copies.caught_up(r, HostField::inflows);
}

void DeviceLayer::deRariruvMomentumL(int r, int /*cnum*/, bool synchronise) {
    const State& st = *st_;
    const RegionSlot& s = st.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(MomentumL_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
    (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev, s.m_d_hm, s.m_d_hn, st.m_h_dx[r - 1], st.m_h_dy[r - 1]);
    CHECK_LAUNCH();
    end_momentum(r, synchronise);
}

void DeviceLayer::deRariruvCalDMN(int r) {
    const State& st = *st_;
    const RegionSlot& s = st.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(CalDMN_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
    (r - 1, s.m_d_z.dev, s.m_d_dz.dev, s.m_d_dm.dev, s.m_d_dn.dev, s.m_d_hm, s.m_d_hn, s.m_d_lm, s.m_d_ir);
    CHECK_LAUNCH();
}

void DeviceLayer::take_wall_breaks(int r, bool& wall_changed) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    KERNEL_LAUNCH(IRFlagReductionOR_Kernel, dim3(1, 1, 1), dim3(WARP_SIZE, 1, 1), st.m_h_warpSmemSize)
    (r - 1, s.m_d_updateIR);
    CHECK_LAUNCH();
    unsigned char broke = 0;
    st.download(&broke, s.m_d_updateIR, 1);
    if (broke != 0) {
        KERNEL_LAUNCH(BreakWalls_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)(r - 1, s.m_d_ir, s.m_d_breakIR);
        CHECK_LAUNCH();
        wall_changed = true;
    }
}

void DeviceLayer::deRariruvMomentumNL(int r, int /*cnum*/, bool& wall_changed, bool synchronise) {
    const State& st = *st_;
    const RegionSlot& s = st.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(MomentumNL_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, st.m_h_warpSmemSize)
    (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev, s.m_d_dz.dev, s.m_d_dm.dev, s.m_d_dn.dev, s.m_d_hz, s.m_d_hm,
     s.m_d_hn, s.m_d_fm, s.m_d_ir, s.m_d_zmax, s.m_d_breakIR, s.m_d_updateIR);
    CHECK_LAUNCH();
    CHECK_CUDA(cudaDeviceSynchronize());
    take_wall_breaks(r, wall_changed);
    end_momentum(r, synchronise);
}

void DeviceLayer::wall_faces(int r, bool& wall_changed) {
    const State& st = *st_;
    const RegionSlot& s = st.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(WallFacesNL_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, st.m_h_warpSmemSize)
    (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev, s.m_d_hz, s.m_d_hm, s.m_d_hn, s.m_d_ir, s.m_d_zmax, s.m_d_breakIR,
     s.m_d_updateIR);
    CHECK_LAUNCH();
    CHECK_CUDA(cudaDeviceSynchronize());
    take_wall_breaks(r, wall_changed);
}

void DeviceLayer::deRariruvChange(int r, int nl) {
    State& st = *st_;
    const RegionSlot& s = st.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    const dim3 grid = st.m_h_gridDim[r - 1];
    if (nl == 0) {
        KERNEL_LAUNCH(MaxMin2DL_Kernel, grid, st.m_h_blockDim, 0)
        (r - 1, s.m_d_zmax, s.m_d_zmin, s.m_d_mmax, s.m_d_mmin, s.m_d_nmax, s.m_d_nmin, s.m_d_z.dev, s.m_d_m.dev,
         s.m_d_n.dev);
        CHECK_LAUNCH();
        KERNEL_LAUNCH(ChangeL_Kernel, grid, st.m_h_blockDim, 0)(r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev);
        CHECK_LAUNCH();
    } else if (nl == 1) {
        KERNEL_LAUNCH(MaxMin2DNL_Kernel, grid, st.m_h_blockDim, 0)
        (r - 1, s.m_d_zmax, s.m_d_zmin, s.m_d_mmax, s.m_d_mmin, s.m_d_nmax, s.m_d_nmin, s.m_d_z.dev, s.m_d_m.dev,
         s.m_d_n.dev, s.m_d_dz.dev, s.m_d_lm);
        CHECK_LAUNCH();
        KERNEL_LAUNCH(ChangeNL_Kernel, grid, st.m_h_blockDim, 0)
        (r - 1, s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev, s.m_d_dz.dev);
        CHECK_LAUNCH();
    }
    st.copies.mark(r, HostField::old_levels | HostField::extremes);
}

}  // namespace surge
