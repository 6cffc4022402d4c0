// Regions of the CPU solver's state set up on the host runtime's device, so
// that a device kernel and its CPU twin can run on the same inputs. Fields
// of a RegionState count cells from 1; device arrays from 0.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "deRariruv.h"
#include "gpu_layer.h"
#include "hostcuda/testing.h"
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
    // max_iter, conv_tol: iteration limit and tolerance of the potential's solve.
    explicit DeviceRegions(const std::vector<const surge::RegionState*>& regions, float min_depth = 0.0f,
                           float loading_coef = 0.0f, int max_iter = 0, double conv_tol = 0.0) {
        surge::deRariruvReset();
        int status = 0, count = 0;
        surge::deRariruvGetDeviceNum(count, status);
        surge::deRariruvInit(0, true, status);
        const int na = static_cast<int>(regions.size());
        std::vector<float> dt, dxy;
        std::vector<double> origin;
        std::vector<int> nxye, nl, jt(4 * regions.size(), 0), w(regions.size(), 1);
        for (const surge::RegionState* rg : regions) {
            dt.push_back(rg->dt);
            dxy.insert(dxy.end(), {rg->dxy[0], rg->dxy[1]});
            origin.insert(origin.end(), {rg->origin[0], rg->origin[1]});
            nxye.insert(nxye.end(), {rg->inum, rg->jnum});
            nl.push_back(surge::to_int(rg->nl));
        }
        const std::vector<double> sponge(50, 1.0);
        int ierr = 0;
        surge::deRariruvSetParams(max_iter, na, dt.data(), dxy.data(), origin.data(), nxye.data(), 9.8, 6371000.0,
                                  7.27220522e-5, 1e-5f, 1e-10f, 0.01f, 2.5f, 400.0f, -100.0f, 0.0f, loading_coef, 20.0f,
                                  2.0f, min_depth, conv_tol, nl.data(), jt.data(), w.data(), w.data(), w.data(),
                                  w.data(), 0, nullptr, 0, nullptr, 0, nullptr, 50, sponge.data(), ierr);
        EXPECT_EQ(ierr, 0);
        for (int r = 1; r <= na; ++r) {
            const surge::RegionState& rg = *regions[static_cast<size_t>(r - 1)];
            regions_.push_back(&rg);
            const int cnum = rg.cnum;
            const auto n = static_cast<size_t>(cnum);
            // Every array its own memory: one range cannot be registered twice.
            auto own = [this, &rg, cnum](const std::vector<float>& v) -> float* {
                return keep_.emplace_back(cells(v.empty() ? std::vector<float>(n_of(rg) + 1, 0.0f) : v, cnum)).data();
            };
            auto blank = [this](size_t size) { return keep_.emplace_back(size, 0.0f).data(); };
            std::vector<int32_t>& ir = ints_.emplace_back(rg.ir.begin() + 1, rg.ir.begin() + 1 + 2 * cnum);
            std::vector<int32_t>& ext = ints_.emplace_back(n, 0);
            std::vector<int32_t>& landp = ints_.emplace_back(n, 0);
            float none = -9999.0f;
            surge::deRariruvInitArrays(r, rg.inum, rg.jnum, cnum, surge::to_int(rg.nl), rg.dispersive, own(rg.z[0]),
                                       own(rg.hz), own(rg.hz), own(rg.dz[0]), blank(n), ir.data(), blank(2 * n),
                                       blank(n), ext.data(), landp.data(), 0, &none, &none, 0, &none, 0, &none, 0,
                                       &none, 0, &none, ierr);
            EXPECT_EQ(ierr, 0);
            Host& h = host_.emplace_back();
            for (auto* f : {&h.z0, &h.z1, &h.m, &h.n, &h.upz, &h.vrt, &h.dz0, &h.dz1}) f->assign(n, 0.0f);
            for (auto& e : h.extremes) e.assign(n, 0.0f);
            surge::deRariruvJointArraysL(r, cnum, h.z0.data(), h.z1.data(), h.m.data(), h.n.data(), h.upz.data(),
                                         h.vrt.data(), h.extremes[0].data(), h.extremes[1].data(), h.extremes[2].data(),
                                         h.extremes[3].data(), h.extremes[4].data(), h.extremes[5].data(), 0, nullptr,
                                         nullptr, 0, nullptr, 0, nullptr);
            if (rg.nl == surge::LongWave::nonlinear)
                surge::deRariruvJointArraysNL(r, cnum, h.dz0.data(), h.dz1.data(), 0, nullptr, 0, nullptr);
            upload_state(r);
        }
    }
    ~DeviceRegions() {
        for (int r = 1; r <= static_cast<int>(regions_.size()); ++r) {
            const surge::RegionState& rg = *regions_[static_cast<size_t>(r - 1)];
            int ierr = 0;
            surge::deRariruvDestroy(r, surge::to_int(rg.nl), rg.dispersive, 0, 0, 0, 0, 0, ierr);
        }
        surge::deRariruvDestroySpher();
        EXPECT_EQ(hostcuda::testing::live_allocations(), 0u);
        EXPECT_EQ(hostcuda::testing::live_registrations(), 0u);
    }
    DeviceRegions(const DeviceRegions&) = delete;
    DeviceRegions& operator=(const DeviceRegions&) = delete;

    // Both levels of z, m, n (and dz), the face depths, the still-water
    // depths and the edge inflows of region r from its state.
    void upload_state(int r) {
        const surge::RegionState& rg = *regions_[static_cast<size_t>(r - 1)];
        using A = surge::DeviceArray;
        const int cnum = rg.cnum;
        for (int level : {0, 1}) {
            write_device(r, A::z, level, cells(rg.z[level], cnum));
            write_device(r, A::m, level, cells(rg.m[level], cnum));
            write_device(r, A::n, level, cells(rg.n[level], cnum));
            if (rg.nl == surge::LongWave::nonlinear) write_device(r, A::dz, level, cells(rg.dz[level], cnum));
        }
        write_device(r, A::hz, 0, cells(rg.hz, cnum));
        write_device(r, A::hm, 0, cells(rg.hm, cnum));
        write_device(r, A::hn, 0, cells(rg.hn, cnum));
        write_device(r, A::mwst, 0, cells(rg.m_wst, rg.jnum));
        write_device(r, A::nsth, 0, cells(rg.n_sth, rg.inum));
    }

    // The host arrays of later copies of region r: the layer keeps their
    // addresses, so write into them in place (never assign or resize).
    struct Host {
        std::vector<float> z0, z1, m, n, upz, vrt, dz0, dz1;
        std::vector<float> extremes[6];
    };
    Host& host(int r) { return host_[static_cast<size_t>(r - 1)]; }

private:
    static size_t n_of(const surge::RegionState& rg) { return static_cast<size_t>(rg.cnum); }
    std::vector<const surge::RegionState*> regions_;
    std::deque<std::vector<float>> keep_;
    std::deque<std::vector<int32_t>> ints_;
    std::deque<Host> host_;
};

}  // namespace devtest
