// The device layer's calculation control: the control windows of the
// regions and their edge buffers, the largest |level| of a parent along a
// waiting child's control edge, and its reduction.
#include "deRariruv_state.h"
#include "kernels/control.cuh"

namespace surge {

void DeviceLayer::deRariruvInitCalcCtrl(int na, const int* inum, const int* jnum, int calctrl, const int* jtctrl,
                                        int& ierr) {
    (void)inum, (void)jnum;
    State& st = *st_;
    ierr = 0;
    st.m_h_calctrl = calctrl != 0;
    if (calctrl == 0) return;
    int window[kGpuMaxRegions * 4] = {};
    int sides[kGpuMaxRegions * 2] = {};
    for (int r = 0; r < kGpuMaxRegions; ++r) st.m_h_ctrlTmpSize[r] = 0;
    for (int r = 0; r < na; ++r) {
        int* w = window + 4 * r;
        for (int e = 0; e < 4; ++e) w[e] = jtctrl[4 * r + e] > 0 ? jtctrl[4 * r + e] - 1 : 0;
        // One entry per border cell of the window.
        const int row = w[2] - w[0] + 1, col = w[3] - w[1] + 1;
        st.m_h_ctrlTmpSize[r] = border_cells(row, col);
        // Border numbering: the south row, then the north row, then the west
        // and east columns without their corners; these are the offsets at
        // which the north row and the west column start.
        sides[2 * r] = row;
        sides[2 * r + 1] = 2 * row;
    }
    CHECK_CUDA(to_symbol(c_jtctrl, window));
    CHECK_CUDA(to_symbol(c_ctrlTmpSize, st.m_h_ctrlTmpSize));
    CHECK_CUDA(to_symbol(c_ctrlEdgeSize, sides));
    for (int r = 0; r < na; ++r) {
        const size_t count = static_cast<size_t>(std::max(st.m_h_ctrlTmpSize[r], 0));
        st.alloc(st.m_d_edge_abszmax[r], count);
        st.zero(st.m_d_edge_abszmax[r], count * sizeof(float));
    }
}

void DeviceLayer::deRariruvReduceEdge(int r, int threads, float& result) {
    State& st = *st_;
    result = 0.0f;
    // A window without border cells has an empty buffer and maximum 0.
    if (st.m_h_ctrlTmpSize[r - 1] <= 0) return;
    // One shared entry per warp of the block.
    KERNEL_LAUNCH(AbsZmaxReduction_Kernel, dim3(1, 1, 1), dim3(static_cast<unsigned>(threads), 1, 1),
                  static_cast<size_t>(threads / WARP_SIZE) * sizeof(float))
    (r - 1, st.m_d_edge_abszmax[r - 1]);
    CHECK_LAUNCH();
    st.download(&result, st.m_d_edge_abszmax[r - 1], 1);
}

void DeviceLayer::deRariruvEdgeAbsMaxZCart(int r, int base, int /*cnum*/, float& result) {
    const State& st = *st_;
    const RegionSlot& p = st.slot(base);
    float* edge = st.m_d_edge_abszmax[r - 1];
    const size_t count = static_cast<size_t>(std::max(st.m_h_ctrlTmpSize[r - 1], 0));
    CHECK_CUDA(cudaDeviceSynchronize());
    if (count > 0) CHECK_CUDA(cudaMemset(edge, 0, count * sizeof(float)));
    KERNEL_LAUNCH(EdgeAbsMaxZCart_Kernel, st.m_h_gridDim[base - 1], st.m_h_blockDim,
                  static_cast<size_t>(st.m_h_warpSmemSize) * sizeof(float))
    (r - 1, base - 1, p.m_d_z.dev, p.m_d_lm, edge);
    CHECK_LAUNCH();
    CHECK_CUDA(cudaDeviceSynchronize());
    deRariruvReduceEdge(r, WARP_SIZE, result);
}

}  // namespace surge
