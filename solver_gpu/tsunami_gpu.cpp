#include "tsunami_gpu.h"

#include <algorithm>

#include "console/console.h"
#include "console/error.h"
#include "setup/setup.h"
#include "state/alloc.h"
#include "state/constant.h"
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
    alloc_checked(g.s.out, g.gpu.points, ts.na, "ext_");
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rs = ts.region(r);
        std::vector<int32_t>& ext = g.gpu.region_points(r).ext;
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
    gpu.maxnland = 0;
    for (int r = 1; r <= ts.na; ++r) {
        const RegionState& rs = ts.region(r);
        RegionPointMaps& points = gpu.region_points(r);
        alloc_checked<int32_t>(g.s.out, points.landp, rs.cnum + 1LL, "landp_");
        int count = 0;
        for (int k = rs.csta; k <= rs.cnum; ++k)
            if (rs.lm[k] >= 1.0f && rs.hz[k] > hmax) points.landp[static_cast<size_t>(k)] = ++count;
        points.nland = count;
        gpu.maxnland = std::max(gpu.maxnland, count);
    }
    const long long nthr3 = g.s.common.arrival(id_arrtli).nthr;
    for (RegionPointMaps& points : gpu.points) {
        alloc_checked(g.s.out, points.maxsdt, 2LL * gpu.maxnland + 1, "maxsdt_", -99.0f);
        alloc_checked(g.s.out, points.sdarrt1d, nthr3 * gpu.maxnland + 1, "sdarrt1d_", -99.0f);
    }
}

void set_params(GpuSolver& g) {
    Solver& s = g.s;
    int ierr = 0;
    // The potential's solve takes the solver's own limit, tolerance and least
    // depth, so that both builds solve the same dispersive systems alike.
    g.layer.deRariruvSetParams(s.common, s.ts, ierr);
    check_gpu(s.out, ierr, "cutlib_set_params");
    s.out.flush();

    const int na = s.ts.na;
    std::vector<int> inum(static_cast<size_t>(na)), jnum(inum), jtctrl(4 * static_cast<size_t>(na));
    for (int r = 1; r <= na; ++r) {
        const RegionState& rs = s.ts.region(r);
        const size_t q = static_cast<size_t>(r - 1);
        inum[q] = rs.inum, jnum[q] = rs.jnum;
        for (size_t e = 0; e < 4; ++e) jtctrl[4 * q + e] = rs.jtctrl[e];
    }
    g.layer.deRariruvInitCalcCtrl(na, inum.data(), jnum.data(), s.common.calctrl, jtctrl.data(), ierr);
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
    DeviceLayer& layer = g.layer;
    tgpu_init(g, g.gpu.mydevice);
    s.out << " tgpu_init complete\n";
    set_params(g);
    for (int r = 1; r <= ts.na; ++r) {
        RegionState& rs = ts.region(r);
        char name[128];
        int grid[3], block[3], ierr = 0;
        // A Cartesian region in a latitude-longitude parent takes the
        // exchange tables that the set-up built; tables the device cannot
        // use stop the run.
        if (rs.base != 0 && rs.coordinate == Coordinates::cartesian &&
            ts.region(rs.base).coordinate == Coordinates::latlon) {
            layer.deRariruvInitArraysSpher(r, rs.base, rs.cnum, ts.region(rs.base).cnum, ts.s2c, ierr);
            check_gpu(s.out, ierr, "cutlib_init_arrays_spher");
        }
        layer.deRariruvGetCalcInfo(r, name, grid, block, 128, ierr);
        check_gpu(s.out, ierr, "cutlib_get_gpgpu_info");
        gpgpu_table(s.out, r, std::string(name, sizeof(name)).c_str(), grid, block);

        RegionPointMaps& points = g.gpu.region_points(r);
        layer.deRariruvInitArrays(r, rs, points, s.common, ierr);
        check_gpu(s.out, ierr, "cutlib_init_arrays");
        s.out << "init device arrays complete.\n";
        s.out.flush();
        layer.deRariruvJointArraysL(r, rs, s.common);
        if (rs.nl == LongWave::nonlinear) layer.deRariruvJointArraysNL(r, rs, points, s.common);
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
    g.layer.deRariruvGetDeviceNum(gpu.devnum, status);
    if (device >= gpu.devnum) plain_stop(out, " GPU Device Setting Invalid");
    gpu.pinned = true;
    g.layer.deRariruvInit(device, gpu.pinned, status);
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
    g.layer.deRariruvDestroy(r, nl, dispersive, nep, c1, c2, nland, c3, ierr);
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
        g.layer.deRariruvCalH(r, rs.cnum, to_int(rs.nl), false);
    }
}

void tsunami_destroy_gpu(GpuSolver& g) {
    Solver& s = g.s;
    const int c1 = s.common.arrival(id_arrtch).nthr, c2 = s.common.arrival(id_arrtcrh).nthr;
    const int c3 = s.common.arrival(id_arrtli).nthr;
    for (int r = 1; r <= s.ts.na; ++r) {
        const RegionState& rs = s.ts.region(r);
        tgpu_destroy(g, r, to_int(rs.nl), rs.dispersive, rs.nep, c1, c2, g.gpu.region_points(r).nland, c3);
    }
    g.layer.deRariruvDestroySpher();
    // The host arrays are unregistered now and may go.
    tsunami_destroy(s);
    const int device = g.gpu.mydevice;
    g.gpu = TsunamiGpu{};
    g.gpu.mydevice = device;
}

}  // namespace surge
