// Host layer of the nesting exchange: launches on the child's grid, no copy
// and no final wait. Part of the device layer's translation unit.
namespace surge {

void deRariruvJointZ(int r, int base, int nl) {
    const Layer& l = L();
    const RegionSlot& c = slot(r);
    const RegionSlot& p = slot(base);
    CHECK_CUDA(cudaDeviceSynchronize());
    if (nl == 0) {
        KERNEL_LAUNCH(JointZL_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)
        (r - 1, base - 1, p.m_d_z.dev, p.m_d_hz, c.m_d_z.dev, c.m_d_dz.dev, c.m_d_hz);
        CHECK_LAUNCH();
    } else if (nl == 1) {
        KERNEL_LAUNCH(JointZNL_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)
        (r - 1, base - 1, p.m_d_z.dev, p.m_d_dz.dev, p.m_d_hz, c.m_d_z.dev, c.m_d_dz.dev, c.m_d_hz);
        CHECK_LAUNCH();
    }
}

void deRariruvJointMN(int r, int base, int ratio, int step, int rt) {
    const Layer& l = L();
    const RegionSlot& c = slot(r);
    const RegionSlot& p = slot(base);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(JointMN_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)
    (r - 1, base - 1, p.m_d_m.dev, p.m_d_n.dev, c.m_d_m.dev, c.m_d_mwst, c.m_d_n.dev, c.m_d_nsth, c.m_d_hz, ratio, step,
     rt);
    CHECK_LAUNCH();
}

}  // namespace surge
