// The device layer's latitude-longitude regions and the sphere/plane pair:
// continuity and momentum of a latitude-longitude region, the exchange
// tables of a Cartesian child in a latitude-longitude parent, the exchange
// both ways and the calculation control of such a child.
#include <string>
#include <vector>

#include "deRariruv_state.h"
#include "kernels/sphere_nesting.cuh"
#include "kernels/spherical.cuh"
#include "rules/gravity.h"
#include "state/common.h"
#include "state/constant.h"
#include "state/tsunami.h"

namespace surge {

namespace {

// The enclosing parent cell (from 1) of every child cell must lie three cells
// clear of the parent's edges, and every feeding child cell (from 1, 0 for
// none) one cell inside the child's: the kernels read their neighbours.
std::string check_sphere_tables(const DeviceLayer::State& st, int r, int base, int cnum_c, int cnum_p,
                                const int32_t* cell_s2c, const int32_t* cell_c2s) {
    if (r < 1 || r > kGpuMaxRegions || base < 1 || base > kGpuMaxRegions || base == r) return "no such region pair";
    const int ci = st.m_h_inum[r - 1], cj = st.m_h_jnum[r - 1];
    const int pi = st.m_h_inum[base - 1], pj = st.m_h_jnum[base - 1];
    if (cnum_c != ci * cj || cnum_p != pi * pj || cnum_c < 1 || cnum_p < 1)
        return "the cell counts " + std::to_string(cnum_c) + " and " + std::to_string(cnum_p) +
               " are not those of regions " + std::to_string(r) + " and " + std::to_string(base);
    for (int k = 0; k < cnum_c; ++k) {
        const int q = cell_s2c[k];
        if (q < 1 || q > cnum_p || !clear_of_parent_edges((q - 1) % pi + 1, (q - 1) / pi + 1, pi, pj))
            return "child cell " + std::to_string(k + 1) + " lies in parent cell " + std::to_string(q) +
                   ", not three cells clear of the parent's edges";
    }
    for (int p = 0; p < cnum_p; ++p) {
        const int kc = cell_c2s[p];
        if (kc == 0) continue;
        const int ic = (kc - 1) % ci + 1, jc = (kc - 1) / ci + 1;
        if (kc < 0 || kc > cnum_c || ic < 2 || ic > ci - 1 || jc < 2 || jc > cj - 1)
            return "parent cell " + std::to_string(p + 1) + " takes child cell " + std::to_string(kc) +
                   ", not inside the child's edge";
    }
    return {};
}

// The row tables of a region's slot as the kernels take them.
SphereRows sphere_rows(const RegionSlot& s) {
    const float* t = s.sphere.m_d_rows;
    const size_t rows = static_cast<size_t>(s.jnum);
    return {t, t + rows, t + 2 * rows, t + 3 * rows, t + 4 * rows};
}

}  // namespace

bool init_sphere_region(DeviceLayer::State& st, RegionSlot& s, const RegionState& rs, const Common& run) {
    // The CPU's tables hold rows 1 .. jnum at entries 1 .. jnum.
    const size_t rows = static_cast<size_t>(rs.jnum);
    const Field* tables[5] = {&rs.coss, &rs.cosn, &rs.invcos, &rs.corim, &rs.corin};
    for (const Field* table : tables)
        if (table->size() < rows + 1) {
            st.abnormal_action() << "   Error Detail : The row tables of a latitude-longitude region hold fewer than "
                                 << rows << " rows.\n";
            st.err->flush();
            return false;
        }
    std::vector<float> packed;
    packed.reserve(5 * rows);
    for (const Field* table : tables)
        packed.insert(packed.end(), table->begin() + 1, table->begin() + 1 + static_cast<std::ptrdiff_t>(rows));
    st.alloc(s.sphere.m_d_rows, packed.size());
    st.upload(s.sphere.m_d_rows, packed.data(), packed.size());
    s.sphere.continuity = sphere_continuity_scale(rs.dt, rs.dxy[0], rs.dxy[1]);
    s.sphere.momentum = sphere_momentum_scale(rs.dt, rs.dxy[0], rs.dxy[1], effective_gravity(gg, run.loading_coef));
    return true;
}

void free_sphere_region(DeviceLayer::State& st, RegionSlot& s) {
    st.free(s.sphere.m_d_rows);
    s.sphere = SphereRegion{};
}

void DeviceLayer::deRariruvMassSpher(int r, int cnum, bool upload_upz, bool synchronise) {
    begin_mass(r, cnum, upload_upz);
    const State& st = *st_;
    const RegionSlot& s = st.slot(r);
    KERNEL_LAUNCH(MassSpher_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
    (r - 1, s.sphere.continuity, sphere_rows(s), s.m_d_z.dev, s.m_d_m.dev, s.m_d_mwst, s.m_d_n.dev, s.m_d_nsth,
     s.m_d_upz, s.m_d_hz);
    CHECK_LAUNCH();
    end_mass(r, synchronise);
}

void DeviceLayer::deRariruvMomentumSpher(int r, int /*cnum*/, bool synchronise) {
    const State& st = *st_;
    const RegionSlot& s = st.slot(r);
    CHECK_CUDA(cudaDeviceSynchronize());
    KERNEL_LAUNCH(MomentumSpher_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
    (r - 1, s.sphere.momentum, sphere_rows(s), s.m_d_z.dev, s.m_d_m.dev, s.m_d_n.dev, s.m_d_hm, s.m_d_hn);
    CHECK_LAUNCH();
    end_momentum(r, synchronise);
}

void DeviceLayer::deRariruvInitArraysSpher(int r, int base, int cnum_c, int cnum_p, const SphereNesting& tables,
                                           int& ierr) {
    State& st = *st_;
    SphereTables& t = st.m_sphere;
    ierr = 0;
    // Reports a table that the exchange cannot use and refuses it.
    const auto refuse = [&st, &ierr](const std::string& detail) {
        st.abnormal_action() << "   Error Detail : " << detail << '\n';
        st.err->flush();
        ierr = 1;
    };
    if (t.child != 0) {
        refuse("Only one region can be nested in a latitude-longitude region: regions " + std::to_string(t.child) +
               " and " + std::to_string(r) + ".");
        return;
    }
    // The set-up's tables count cells from 1, entry 0 unused.
    const auto from_cell_1 = [](const auto& v) { return v.data() + 1; };
    const int32_t *cell_s2c = from_cell_1(tables.cell_s2c), *cell_c2s = from_cell_1(tables.cell_c2s);
    const std::string fault = check_sphere_tables(st, r, base, cnum_c, cnum_p, cell_s2c, cell_c2s);
    if (!fault.empty()) {
        refuse("Nesting tables of region " + std::to_string(r) + " in region " + std::to_string(base) + ": " + fault +
               ".");
        return;
    }
    const size_t nc = static_cast<size_t>(cnum_c), np = static_cast<size_t>(cnum_p);
    // The device counts cells from 0; a parent cell without feedback gets -1.
    std::vector<int> s2c(cell_s2c, cell_s2c + nc), c2s(cell_c2s, cell_c2s + np);
    for (int& q : s2c) --q;
    for (int& q : c2s) --q;
    const float* child_coef[12] = {
        from_cell_1(tables.coef_s2c_1),  from_cell_1(tables.coef_s2c_2),  from_cell_1(tables.coef_s2c_3),
        from_cell_1(tables.coef_s2c_4),  from_cell_1(tables.coef_smw2cm), from_cell_1(tables.coef_smw2cn),
        from_cell_1(tables.coef_sns2cm), from_cell_1(tables.coef_sns2cn), from_cell_1(tables.coef_sme2cm),
        from_cell_1(tables.coef_sme2cn), from_cell_1(tables.coef_snn2cm), from_cell_1(tables.coef_snn2cn)};
    const float* parent_coef[4] = {from_cell_1(tables.coef_c2s_1), from_cell_1(tables.coef_c2s_2),
                                   from_cell_1(tables.coef_c2s_3), from_cell_1(tables.coef_c2s_4)};
    float** child_dev[12] = {&t.m_d_coef_S2C_1,  &t.m_d_coef_S2C_2,  &t.m_d_coef_S2C_3,  &t.m_d_coef_S2C_4,
                             &t.m_d_coef_SMw2CM, &t.m_d_coef_SMw2CN, &t.m_d_coef_SNs2CM, &t.m_d_coef_SNs2CN,
                             &t.m_d_coef_SMe2CM, &t.m_d_coef_SMe2CN, &t.m_d_coef_SNn2CM, &t.m_d_coef_SNn2CN};
    float** parent_dev[4] = {&t.m_d_coef_C2S_1, &t.m_d_coef_C2S_2, &t.m_d_coef_C2S_3, &t.m_d_coef_C2S_4};

    TemporaryRegistrations reg(st);
    reg.add(s2c.data(), nc);
    reg.add(c2s.data(), np);
    for (const float* p : child_coef) reg.add(p, nc);
    for (const float* p : parent_coef) reg.add(p, np);
    st.alloc(t.m_d_cell_S2C, nc);
    for (float** p : child_dev) st.alloc(*p, nc);
    st.alloc(t.m_d_cell_C2S, np);
    for (float** p : parent_dev) st.alloc(*p, np);
    st.upload(t.m_d_cell_S2C, s2c.data(), nc);
    for (int a = 0; a < 12; ++a) st.upload(*child_dev[a], child_coef[a], nc);
    st.upload(t.m_d_cell_C2S, c2s.data(), np);
    for (int a = 0; a < 4; ++a) st.upload(*parent_dev[a], parent_coef[a], np);
    reg.release();
    t.child = r;
    t.parent = base;
    // Calculation control of this child looks at its own edge cells, one
    // buffer entry each, rather than at a window of the parent's grid.
    if (st.m_h_calctrl) {
        const int count = border_cells(st.m_h_inum[r - 1], st.m_h_jnum[r - 1]);
        st.free(st.m_d_edge_abszmax[r - 1]);
        st.alloc(st.m_d_edge_abszmax[r - 1], static_cast<size_t>(count));
        st.zero(st.m_d_edge_abszmax[r - 1], static_cast<size_t>(count) * sizeof(float));
        st.m_h_ctrlTmpSize[r - 1] = count;
        CHECK_CUDA(to_symbol(c_ctrlTmpSize, st.m_h_ctrlTmpSize));
    }
}

void DeviceLayer::deRariruvDestroySpher() {
    State& st = *st_;
    SphereTables& t = st.m_sphere;
    st.free(t.m_d_cell_S2C);
    for (float** p : {&t.m_d_coef_S2C_1, &t.m_d_coef_S2C_2, &t.m_d_coef_S2C_3, &t.m_d_coef_S2C_4, &t.m_d_coef_SMw2CM,
                      &t.m_d_coef_SMw2CN, &t.m_d_coef_SNs2CM, &t.m_d_coef_SNs2CN, &t.m_d_coef_SMe2CM,
                      &t.m_d_coef_SMe2CN, &t.m_d_coef_SNn2CM, &t.m_d_coef_SNn2CN})
        st.free(*p);
    st.free(t.m_d_cell_C2S);
    for (float** p : {&t.m_d_coef_C2S_1, &t.m_d_coef_C2S_2, &t.m_d_coef_C2S_3, &t.m_d_coef_C2S_4}) st.free(*p);
    t = SphereTables{};
}

void DeviceLayer::deRariruvInterpolateS2CBoundary(int r, int base) {
    State& st = *st_;
    const SphereTables& t = st.m_sphere;
    CHECK_CUDA(cudaDeviceSynchronize());
    if (t.child != r || t.parent != base) return;  // no tables for this pair
    const RegionSlot &c = st.slot(r), &p = st.slot(base);
    KERNEL_LAUNCH(InterpolateS2CBound_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
    (r - 1, base - 1, t.m_d_cell_S2C, t.m_d_coef_S2C_1, t.m_d_coef_S2C_2, t.m_d_coef_S2C_3, t.m_d_coef_S2C_4,
     t.m_d_coef_SMw2CM, t.m_d_coef_SMw2CN, t.m_d_coef_SNs2CM, t.m_d_coef_SNs2CN, t.m_d_coef_SMe2CM, t.m_d_coef_SMe2CN,
     t.m_d_coef_SNn2CM, t.m_d_coef_SNn2CN, p.m_d_m.dev, p.m_d_n.dev, c.m_d_hz, c.m_d_m.dev, c.m_d_mwst, c.m_d_n.dev,
     c.m_d_nsth);
    CHECK_LAUNCH();
    st.copies.mark(r, HostField::fluxes | HostField::inflows);
}

void DeviceLayer::deRariruvInterpolateC2SBoundary(int r, int base, int nl, int /*cnum*/) {
    State& st = *st_;
    const SphereTables& t = st.m_sphere;
    CHECK_CUDA(cudaDeviceSynchronize());
    if (t.child != r || t.parent != base) return;  // no tables for this pair
    const RegionSlot &c = st.slot(r), &p = st.slot(base);
    if (nl == 0) {
        KERNEL_LAUNCH(InterpolateC2SBoundL_Kernel, st.m_h_gridDim[base - 1], st.m_h_blockDim, 0)
        (r - 1, base - 1, p.m_d_z.dev, p.m_d_hz, c.m_d_z.dev, c.m_d_hz, t.m_d_cell_C2S, t.m_d_coef_C2S_1,
         t.m_d_coef_C2S_2, t.m_d_coef_C2S_3, t.m_d_coef_C2S_4);
        CHECK_LAUNCH();
    } else if (nl == 1) {
        KERNEL_LAUNCH(InterpolateC2SBoundNL_Kernel, st.m_h_gridDim[base - 1], st.m_h_blockDim, 0)
        (r - 1, base - 1, p.m_d_z.dev, p.m_d_hz, c.m_d_z.dev, c.m_d_hz, c.m_d_dz.dev, t.m_d_cell_C2S, t.m_d_coef_C2S_1,
         t.m_d_coef_C2S_2, t.m_d_coef_C2S_3, t.m_d_coef_C2S_4);
        CHECK_LAUNCH();
    }
    st.copies.mark(base, HostField::new_levels);
}

void DeviceLayer::deRariruvEdgeAbsMaxZSph(int r, int base, int /*cnum*/, float& result) {
    const State& st = *st_;
    const SphereTables& t = st.m_sphere;
    result = 0.0f;
    CHECK_CUDA(cudaDeviceSynchronize());
    if (t.child != r || t.parent != base) return;  // no tables for this pair
    const RegionSlot& p = st.slot(base);
    float* edge = st.m_d_edge_abszmax[r - 1];
    const size_t count = static_cast<size_t>(std::max(st.m_h_ctrlTmpSize[r - 1], 0));
    if (count > 0) CHECK_CUDA(cudaMemset(edge, 0, count * sizeof(float)));
    KERNEL_LAUNCH(EdgeAbsMaxZSph_Kernel, st.m_h_gridDim[r - 1], st.m_h_blockDim, 0)
    (r - 1, base - 1, p.m_d_z.dev, p.m_d_lm, t.m_d_cell_S2C, edge);
    CHECK_LAUNCH();
    CHECK_CUDA(cudaDeviceSynchronize());
    deRariruvReduceEdge(r, WARP_SIZE, result);
}

}  // namespace surge
