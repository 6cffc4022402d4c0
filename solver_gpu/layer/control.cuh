// Host layer of calculation control: the largest |level| of a parent along
// a waiting child's control edge. Part of the device layer's translation
// unit.
namespace surge {

void deRariruvReduceEdge(int r, int threads, float& result) {
    const Layer& l = L();
    result = 0.0f;
    // A window without border cells has an empty buffer and maximum 0.
    if (l.m_h_ctrlTmpSize[r - 1] <= 0) return;
    // One shared entry per warp of the block.
    KERNEL_LAUNCH(AbsZmaxReduction_Kernel, dim3(1, 1, 1), dim3(static_cast<unsigned>(threads), 1, 1),
                  static_cast<size_t>(threads / WARP_SIZE) * sizeof(float))
    (r - 1, l.m_d_edge_abszmax[r - 1]);
    CHECK_LAUNCH();
    download(&result, l.m_d_edge_abszmax[r - 1], 1);
}

void deRariruvEdgeAbsMaxZCart(int r, int base, int /*cnum*/, float& result) {
    const Layer& l = L();
    const RegionSlot& p = slot(base);
    float* edge = l.m_d_edge_abszmax[r - 1];
    const size_t count = static_cast<size_t>(std::max(l.m_h_ctrlTmpSize[r - 1], 0));
    CHECK_CUDA(cudaDeviceSynchronize());
    if (count > 0) CHECK_CUDA(cudaMemset(edge, 0, count * sizeof(float)));
    KERNEL_LAUNCH(EdgeAbsMaxZCart_Kernel, l.m_h_gridDim[base - 1], l.m_h_blockDim,
                  static_cast<size_t>(l.m_h_warpSmemSize) * sizeof(float))
    (r - 1, base - 1, p.m_d_z.dev, p.m_d_lm, edge);
    CHECK_LAUNCH();
    CHECK_CUDA(cudaDeviceSynchronize());
    deRariruvReduceEdge(r, WARP_SIZE, result);
}

void deRariruvEdgeAbsMaxZSph(int r, int base, int /*cnum*/, float& result) {
    const Layer& l = L();
    const SphereTables& t = l.m_sphere;
    result = 0.0f;
    CHECK_CUDA(cudaDeviceSynchronize());
    if (t.child != r || t.parent != base) return;  // no tables for this pair
    const RegionSlot& p = slot(base);
    float* edge = l.m_d_edge_abszmax[r - 1];
    const size_t count = static_cast<size_t>(std::max(l.m_h_ctrlTmpSize[r - 1], 0));
    if (count > 0) CHECK_CUDA(cudaMemset(edge, 0, count * sizeof(float)));
    KERNEL_LAUNCH(EdgeAbsMaxZSph_Kernel, l.m_h_gridDim[r - 1], l.m_h_blockDim, 0)
    (r - 1, base - 1, p.m_d_z.dev, p.m_d_lm, t.m_d_cell_S2C, edge);
    CHECK_LAUNCH();
    CHECK_CUDA(cudaDeviceSynchronize());
    deRariruvReduceEdge(r, WARP_SIZE, result);
}

}  // namespace surge
