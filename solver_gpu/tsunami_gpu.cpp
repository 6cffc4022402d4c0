#include "tsunami_gpu.h"

#include <algorithm>

#include "console/console.h"
#include "console/error.h"
#include "deRariruv.h"
#include "state/constant.h"
#include "state/util.h"
#include "stepping/stepping.h"

namespace surge {

namespace {

// The device tables have fixed sizes: a larger case is refused before the
// device is touched.
void check_device_limits(Solver& s) {
    check_over_numbers(s.out, "GPU Region", s.param.na, kGpuMaxRegions);
    for (const int id : {id_arrtch, id_arrtcrh, id_arrtli}) {
        const arrival_setting& a = s.common.arrival(id);
        check_over_numbers(s.out, "GPU " + std::string(a.name) + " Threshold", a.nthr, kGpuMaxThresholds);
    }
}

// Coastal extract point number per cell; a later point on the same cell wins.
void build_ext(GpuSolver& g) {
    Tsunami& ts = g.s.ts;
    alloc_checked(g.s.out, g.gpu.ext, ts.na, "ext_");
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rs = ts.region(r);
        std::vector<int32_t>& ext = g.gpu.ext[static_cast<size_t>(r - 1)];
        alloc_checked<int32_t>(g.s.out, ext, rs.cnum + 1LL, "ext_");
        for (int p = 1; p <= rs.nep; ++p) {
            const auto& e = rs.ep[static_cast<size_t>(p - 1)];
            ext[static_cast<size_t>((e[1] - 1) * rs.inum + e[0])] = p;
        }
    }
}

// Land points (land-map value of 1 or more, ground less than 100 m above the
// tide) numbered in cell order, with their compact result records.
void build_land_points(GpuSolver& g) {
    Tsunami& ts = g.s.ts;
    TsunamiGpu& gpu = g.gpu;
    alloc_checked(g.s.out, gpu.landp, ts.na, "landp_");
    alloc_checked(g.s.out, gpu.nland, ts.na, "nland_");
    gpu.maxnland = 0;
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rs = ts.region(r);
        std::vector<int32_t>& landp = gpu.landp[static_cast<size_t>(r - 1)];
        alloc_checked<int32_t>(g.s.out, landp, rs.cnum + 1LL, "landp_");
        int count = 0;
        for (int k = rs.csta; k <= rs.cnum; ++k)
            if (rs.lm[k] >= 1.0f && rs.hz[k] > hmax) landp[static_cast<size_t>(k)] = ++count;
        gpu.nland[static_cast<size_t>(r - 1)] = count;
        gpu.maxnland = std::max(gpu.maxnland, count);
    }
    const long long nthr3 = g.s.common.arrival(id_arrtli).nthr;
    alloc_checked(g.s.out, gpu.maxsdt, ts.na, "maxsdt_");
    alloc_checked(g.s.out, gpu.sdarrt1d, ts.na, "sdarrt1d_");
    for (int r = 0; r < ts.na; ++r) {
        alloc_checked(g.s.out, gpu.maxsdt[static_cast<size_t>(r)], 2LL * gpu.maxnland + 1, "maxsdt_", -99.0f);
        alloc_checked(g.s.out, gpu.sdarrt1d[static_cast<size_t>(r)], nthr3 * gpu.maxnland + 1, "sdarrt1d_", -99.0f);
    }
}

// Cell 1 of a 1-based per-cell vector; null for a field the region does
// not hold (a linear region has no total depths, friction or walls).
template <class T>
T* cells(std::vector<T>& v) {
    return v.empty() ? nullptr : v.data() + 1;
}

void set_params(GpuSolver& g) {
    Solver& s = g.s;
    const int na = s.ts.na;
    std::vector<float> dt(static_cast<size_t>(na)), dxy(2 * static_cast<size_t>(na));
    std::vector<double> origin(2 * static_cast<size_t>(na));
    std::vector<int> nxye(2 * static_cast<size_t>(na)), nl(static_cast<size_t>(na)), jt(4 * static_cast<size_t>(na));
    std::vector<int> ista(static_cast<size_t>(na)), iend(ista), jsta(ista), jend(ista);
    for (int r = 1; r <= na; ++r) {
        const RegionState& rs = s.ts.region(r);
        const size_t q = static_cast<size_t>(r - 1);
        dt[q] = rs.dt;
        dxy[2 * q] = rs.dxy[0], dxy[2 * q + 1] = rs.dxy[1];
        origin[2 * q] = rs.origin[0], origin[2 * q + 1] = rs.origin[1];
        nxye[2 * q] = rs.nxye[0], nxye[2 * q + 1] = rs.nxye[1];
        nl[q] = to_int(rs.nl);
        for (size_t e = 0; e < 4; ++e) jt[4 * q + e] = rs.jt[e];
        ista[q] = rs.ista, iend[q] = rs.iend, jsta[q] = rs.jsta, jend[q] = rs.jend;
    }
    const arrival_setting &a1 = s.common.arrival(id_arrtch), &a2 = s.common.arrival(id_arrtcrh),
                          &a3 = s.common.arrival(id_arrtli);
    int ierr = 0;
    // The potential's solve takes the solver's own limit, tolerance and least
    // depth, so that both builds solve the same dispersive systems alike.
    deRariruvSetParams(s.common.max_iter, na, dt.data(), dxy.data(), origin.data(), nxye.data(), 9.8, 6371000.0,
                       7.27220522e-5, 1e-5f, 1e-10f, 0.01f, 2.5f, 400.0f, -100.0f, s.common.tidewl,
                       s.common.loading_coef, s.common.flow_lim, s.common.froude_lim, s.common.min_depth,
                       s.common.conv_val, nl.data(), jt.data(), ista.data(), iend.data(), jsta.data(), jend.data(),
                       a1.nthr, a1.thr.data(), a2.nthr, a2.thr.data(), a3.nthr, a3.thr.data(), sposize, sponge_coef + 1,
                       ierr);
    check_gpu(s.out, ierr, "cutlib_set_params");
    s.out.flush();

    std::vector<int> inum(static_cast<size_t>(na)), jnum(inum), jtctrl(4 * static_cast<size_t>(na));
    for (int r = 1; r <= na; ++r) {
        const RegionState& rs = s.ts.region(r);
        const size_t q = static_cast<size_t>(r - 1);
        inum[q] = rs.inum, jnum[q] = rs.jnum;
        for (size_t e = 0; e < 4; ++e) jtctrl[4 * q + e] = rs.jtctrl[e];
    }
    deRariruvInitCalcCtrl(na, inum.data(), jnum.data(), s.common.calctrl, jtctrl.data(), ierr);
}

void gpgpu_table(std::ostream& out, int r, const char* name, const int grid[3], const int block[3]) {
    // "infomation" is misspelt on purpose: the table's heading is kept byte for
    // byte, as other programs and users' scripts read it.
    out << " ------------------- gpgpu infomation ------------------ \n";
    out << "  gpu device : " << trim(name) << '\n';
    out << "  region no. : " << r << '\n';
    out << "  | dimension  |    x    |   y   |   z   |\n";
    out << "    block size " << fmt_i(block[0], 10) << ' ' << fmt_i(block[1], 7) << ' ' << fmt_i(block[2], 7) << '\n';
    out << "    grid size  " << fmt_i(grid[0], 10) << ' ' << fmt_i(grid[1], 7) << ' ' << fmt_i(grid[2], 7) << '\n';
    out << ' ' << std::string(55, '-') << " \n\n";
    out.flush();
}

void device_block(GpuSolver& g) {
    Solver& s = g.s;
    Tsunami& ts = s.ts;
    tgpu_init(g, g.gpu.mydevice);
    s.out << " tgpu_init complete\n";
    set_params(g);
    const int c1 = s.common.arrival(id_arrtch).nthr, c2 = s.common.arrival(id_arrtcrh).nthr;
    const int c3 = s.common.arrival(id_arrtli).nthr;
    for (int r = 1; r <= ts.na; ++r) {
        RegionState& rs = ts.region(r);
        const size_t q = static_cast<size_t>(r - 1);
        char name[128];
        int grid[3], block[3], ierr = 0;
        // A Cartesian region in a latitude-longitude parent takes the
        // exchange tables that the set-up built; tables the device cannot
        // use stop the run.
        if (rs.base != 0 && rs.coordinate == Coordinates::cartesian &&
            ts.region(rs.base).coordinate == Coordinates::latlon) {
            const SphereNesting& t = ts.s2c;
            const auto f = [](const Field& v) { return v.data() + 1; };
            deRariruvInitArraysSpher(
                r, rs.base, rs.cnum, ts.region(rs.base).cnum, t.cell_s2c.data() + 1, f(t.coef_s2c_1), f(t.coef_s2c_2),
                f(t.coef_s2c_3), f(t.coef_s2c_4), f(t.coef_smw2cm), f(t.coef_smw2cn), f(t.coef_sns2cm),
                f(t.coef_sns2cn), f(t.coef_sme2cm), f(t.coef_sme2cn), f(t.coef_snn2cm), f(t.coef_snn2cn),
                t.cell_c2s.data() + 1, f(t.coef_c2s_1), f(t.coef_c2s_2), f(t.coef_c2s_3), f(t.coef_c2s_4), ierr);
            check_gpu(s.out, ierr, "cutlib_init_arrays_spher");
        }
        deRariruvGetCalcInfo(r, name, grid, block, 128, ierr);
        check_gpu(s.out, ierr, "cutlib_get_gpgpu_info");
        gpgpu_table(s.out, r, std::string(name, sizeof(name)).c_str(), grid, block);

        // A non-linear region without walls holds no wall types or crest
        // heights; the device's are all 0 then (no face has a wall).
        std::vector<int32_t> no_ir;
        std::vector<float> no_bt;
        if (rs.nl == LongWave::nonlinear && !rs.walls) {
            no_ir.assign(2 * static_cast<size_t>(rs.cnum) + 1, 0);
            no_bt.assign(2 * static_cast<size_t>(rs.cnum) + 1, 0.0f);
        }
        deRariruvInitArrays(r, rs.inum, rs.jnum, rs.cnum, to_int(rs.nl), rs.dispersive, cells(rs.z[0]), cells(rs.hini),
                            cells(rs.hz), cells(rs.dz[0]), cells(rs.fm), cells(rs.walls ? rs.ir : no_ir),
                            cells(rs.walls ? rs.bt : no_bt), cells(rs.lm), cells(g.gpu.ext[q]), cells(g.gpu.landp[q]),
                            rs.nep, cells(rs.maxwlt), cells(rs.maxrht), g.gpu.nland[q], cells(g.gpu.maxsdt[q]), c1,
                            cells(rs.wlarrt), c2, cells(rs.rharrt), c3, cells(g.gpu.sdarrt1d[q]), ierr);
        check_gpu(s.out, ierr, "cutlib_init_arrays");
        s.out << "init device arrays complete.\n";
        s.out.flush();
        deRariruvJointArraysL(r, rs.cnum, cells(rs.z[0]), cells(rs.z[1]), cells(rs.m[1]), cells(rs.n[1]), cells(rs.upz),
                              cells(rs.vrt), cells(rs.zmax), cells(rs.zmin), cells(rs.mmax), cells(rs.mmin),
                              cells(rs.nmax), cells(rs.nmin), rs.nep, cells(rs.maxwlt), cells(rs.maxrht), c1,
                              cells(rs.wlarrt), c2, cells(rs.rharrt));
        if (rs.nl == LongWave::nonlinear)
            deRariruvJointArraysNL(r, rs.cnum, cells(rs.dz[0]), cells(rs.dz[1]), g.gpu.nland[q], cells(g.gpu.maxsdt[q]),
                                   c3, cells(g.gpu.sdarrt1d[q]));
    }
}

}  // namespace

int read_device_number(std::ostream& out, const std::string& arg) {
    int device = 0;
    if (!read_list_line(arg, {ListItem::of(device)})) {
        out << " Device Number is Incorrect: \"" << arg << "\"\n";
        er_stop(out, kCodeRange);
    }
    return device;
}

void check_gpu(std::ostream& out, int status, const std::string& label) {
    if (status != 0) gpu_er_stop(out, label, status);
}

void tgpu_init(GpuSolver& g, int device) {
    std::ostream& out = g.s.out;
    TsunamiGpu& gpu = g.gpu;
    out << " Init. GPU Device ...";
    out.flush();
    int status = 0;
    deRariruvGetDeviceNum(gpu.devnum, status);
    if (device >= gpu.devnum) plain_stop(out, " GPU Device Setting Invalid");
    gpu.pinned = true;
    deRariruvInit(device, gpu.pinned, status);
    out << " Device Num: " << gpu.devnum << '\n';
    out << " My Device : " << device << '\n';
    check_gpu(out, status, "cutlib_init_device");
    out << " Complete.\n";
    out << " Copy data to Device ...";
    out.flush();
    gpu.get_device_val.fill(1);
    gpu.output_maxmin.fill(0);
}

void tgpu_destroy(GpuSolver& g, int r, int nl, int dispersive, int nep, int c1, int c2, int nland, int c3) {
    int ierr = 0;
    deRariruvDestroy(r, nl, dispersive, nep, c1, c2, nland, c3, ierr);
    check_gpu(g.s.out, ierr, "cutlib_destroy");
}

void tsunami_init_gpu(GpuSolver& g) {
    Solver& s = g.s;
    check_device_limits(s);
    s.ts.host_face_depths = false;
    // Host set-up as the CPU build makes it, without the host face depths;
    // it ends with vrt and upz at 0, which the device receives as zeros too.
    tsunami_init(s);
    tsunami_init_device(g);
}

void tsunami_init_device(GpuSolver& g) {
    build_ext(g);
    build_land_points(g);
    device_block(g);
    for (int r = 1; r <= g.s.ts.na; ++r) {
        const RegionState& rs = g.s.ts.region(r);
        deRariruvCalH(r, rs.cnum, to_int(rs.nl), false);
    }
}

void tsunami_destroy_gpu(GpuSolver& g) {
    Solver& s = g.s;
    const int c1 = s.common.arrival(id_arrtch).nthr, c2 = s.common.arrival(id_arrtcrh).nthr;
    const int c3 = s.common.arrival(id_arrtli).nthr;
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& rs = s.ts.region(r);
        tgpu_destroy(g, r, to_int(rs.nl), rs.dispersive, rs.nep, c1, c2, g.gpu.nland[static_cast<size_t>(r - 1)], c3);
    }
    deRariruvDestroySpher();
    // The host arrays are unregistered now and may go.
    tsunami_destroy(s);
    const int device = g.gpu.mydevice;
    g.gpu = TsunamiGpu{};
    g.gpu.mydevice = device;
}

}  // namespace surge
