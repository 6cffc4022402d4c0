// The device layer's nesting exchange between a parent and a child of the
// same coordinates: launches on the child's grid, no copy and no final wait;
// the parent's levels and the child's fluxes and inflows are marked as
// changed on the device.
#include "deRariruv_state.h"
#include "kernels/nesting.cuh"

namespace surge {

void DeviceLayer::deRariruvJointZ(int r, int base, int nl) {
    State& st = *st_;
    const RegionSlot& c = st.slot(r);
    const RegionSlot& p = st.slot(base);
    CHECK_CUDA(cudaDeviceSynchronize());
    if (nl == 0) {
        KERNEL_LAUNCH(JointZL_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
        (r - 1, base - 1, p.m_d_z.dev, p.m_d_hz, c.m_d_z.dev, c.m_d_dz.dev, c.m_d_hz);
        CHECK_LAUNCH();
    } else if (nl == 1) {
        KERNEL_LAUNCH(JointZNL_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
        (r - 1, base - 1, p.m_d_z.dev, p.m_d_dz.dev, p.m_d_hz, c.m_d_z.dev, c.m_d_dz.dev, c.m_d_hz);
        CHECK_LAUNCH();
    }
    st.copies.mark(base, HostField::new_levels);
}

bool DeviceLayer::deRariruvJointMN(int r, int base, int ratio, int step, int rt) {
    if (!boundary_flux_step(step, rt)) return false;
    State& st = *st_;
    const RegionSlot& c = st.slot(r);
    const RegionSlot& p = st.slot(base);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(JointMN_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
    (r - 1, base - 1, p.m_d_m.dev, p.m_d_n.dev, c.m_d_m.dev, c.m_d_mwst, c.m_d_n.dev, c.m_d_nsth, c.m_d_hz, ratio, step,
     rt);
    CHECK_LAUNCH();
    st.copies.mark(r, HostField::fluxes | HostField::inflows);
    return true;
}

}  // namespace surge
