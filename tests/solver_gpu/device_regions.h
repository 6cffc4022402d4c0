// Regions of the CPU solver's state set up on a device layer over the host
// runtime, so that a device kernel and its CPU twin can run on the same
// inputs. Fields of a RegionState count cells from 1; device arrays from 0.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <memory>
#include <vector>

#include "deRariruv.h"
#include "gpu_layer.h"
#include "hostcuda/testing.h"
#include "state/common.h"
#include "state/tsunami.h"

namespace devtest {

using gpulayer::cells;
using gpulayer::read_device;
using gpulayer::write_device;

// The regions' run constants and device arrays; the host arrays of later
// copies are the helper's own (z levels, m, n, upz of each region). The
// regions' levels, fluxes, depths and edge inflows go to the device as the
// states hold them.
class DeviceRegions {
public:
    // On the helper's own layer. max_iter, conv_tol: iteration limit and
    // tolerance of the potential's solve; err: the layer's reports.
    explicit DeviceRegions(const std::vector<const surge::RegionState*>& regions, float min_depth = 0.0f,
                           float loading_coef = 0.0f, int max_iter = 0, double conv_tol = 0.0,
                           std::ostream& err = std::cerr)
        : own_(std::make_unique<surge::DeviceLayer>(err)), dev_(*own_), regions_(regions) {
        set_up(min_depth, loading_coef, max_iter, conv_tol);
    }
    // On the layer of a GPU solver, whose passes the test drives.
    DeviceRegions(surge::DeviceLayer& layer, const std::vector<const surge::RegionState*>& regions)
        : dev_(layer), regions_(regions) {
        set_up(0.0f, 0.0f, 0, 0.0);
    }
    ~DeviceRegions() {
        for (int r = 1; r <= twins_.na; ++r) {
            const surge::RegionState& rg = twins_.region(r);
            int ierr = 0;
            dev_.deRariruvDestroy(r, surge::to_int(rg.nl), rg.dispersive, 0, 0, 0, 0, 0, ierr);
        }
        dev_.deRariruvDestroySpher();
        EXPECT_EQ(hostcuda::testing::live_allocations(), 0u);
        EXPECT_EQ(hostcuda::testing::live_registrations(), 0u);
    }
    DeviceRegions(const DeviceRegions&) = delete;
    DeviceRegions& operator=(const DeviceRegions&) = delete;

    surge::DeviceLayer& layer() { return dev_; }

    // Both levels of z, m, n (and dz), the face depths, the still-water
    // depths and the edge inflows of region r from its state.
    void upload_state(int r) {
        const surge::RegionState& rg = *regions_[static_cast<size_t>(r - 1)];
        using A = surge::DeviceArray;
        const int cnum = rg.cnum;
        for (int level : {0, 1}) {
            write_device(dev_, r, A::z, level, cells(rg.z[level], cnum));
            write_device(dev_, r, A::m, level, cells(rg.m[level], cnum));
            write_device(dev_, r, A::n, level, cells(rg.n[level], cnum));
            if (rg.nl == surge::LongWave::nonlinear) write_device(dev_, r, A::dz, level, cells(rg.dz[level], cnum));
        }
        write_device(dev_, r, A::hz, 0, cells(rg.hz, cnum));
        write_device(dev_, r, A::hm, 0, cells(rg.hm, cnum));
        write_device(dev_, r, A::hn, 0, cells(rg.hn, cnum));
        write_device(dev_, r, A::mwst, 0, cells(rg.m_wst, rg.jnum));
        write_device(dev_, r, A::nsth, 0, cells(rg.n_sth, rg.inum));
    }

    // The host arrays of later copies of region r (both levels of z and dz,
    // level 2 of m and n, upz, vrt, the extremes), the helper's own: the
    // layer keeps their addresses, so write into them in place (never
    // assign or resize).
    surge::RegionState& host(int r) { return twins_.region(r); }

private:
    // The run constants, then every region's arrays from its twin.
    void set_up(float min_depth, float loading_coef, int max_iter, double conv_tol) {
        const std::vector<const surge::RegionState*>& regions = regions_;
        int status = 0, count = 0;
        dev_.deRariruvGetDeviceNum(count, status);
        dev_.deRariruvInit(0, true, status);
        run_.loading_coef = loading_coef;
        run_.flow_lim = 20.0f;
        run_.froude_lim = 2.0f;
        run_.min_depth = min_depth;
        run_.max_iter = max_iter;
        run_.conv_val = conv_tol;
        // The device's twins of the regions: their own copies of the fields,
        // top-level (no footprint), with no friction, crest depths or land.
        twins_.na = static_cast<int>(regions.size());
        for (const surge::RegionState* rg : regions) {
            surge::RegionState& t = twins_.regions.emplace_back(*rg);
            const size_t c = static_cast<size_t>(rg->cnum) + 1;
            t.jt = {};
            t.hini = t.hz;
            t.fm.assign(c, 0.0f);
            t.lm.assign(c, 0.0f);
            if (t.nl == surge::LongWave::nonlinear) {
                t.walls = true;
                t.bt.assign(2 * c - 1, 0.0f);
            }
            surge::RegionPointMaps& maps = maps_.emplace_back();
            maps.ext.assign(c, 0);
            maps.landp.assign(c, 0);
        }
        int ierr = 0;
        dev_.deRariruvSetParams(run_, twins_, ierr);
        EXPECT_EQ(ierr, 0);
        for (int r = 1; r <= twins_.na; ++r) {
            surge::RegionState& t = twins_.region(r);
            surge::RegionPointMaps& maps = maps_[static_cast<size_t>(r - 1)];
            dev_.deRariruvInitArrays(r, t, maps, run_, ierr);
            EXPECT_EQ(ierr, 0);
            // The host arrays of later copies start at 0.
            const size_t c = static_cast<size_t>(t.cnum) + 1;
            for (auto* f : {&t.z, &t.m, &t.n, &t.dz})
                for (auto& level : *f) level.assign(c, 0.0f);
            for (auto* f : {&t.upz, &t.vrt, &t.zmax, &t.zmin, &t.mmax, &t.mmin, &t.nmax, &t.nmin}) f->assign(c, 0.0f);
            dev_.deRariruvJointArraysL(r, t, run_);
            if (t.nl == surge::LongWave::nonlinear) dev_.deRariruvJointArraysNL(r, t, maps, run_);
            upload_state(r);
        }
    }

    std::unique_ptr<surge::DeviceLayer> own_;
    surge::DeviceLayer& dev_;
    surge::Common run_;
    std::vector<const surge::RegionState*> regions_;
    surge::Tsunami twins_;
    std::deque<surge::RegionPointMaps> maps_;
};

}  // namespace devtest
