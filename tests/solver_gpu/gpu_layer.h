// Test helpers of the device layer: a layer with regions set up on the
// device from plain arrays, reading and writing device arrays, bitwise
// comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <iostream>
#include <vector>

#include "deRariruv.h"
#include "gpu_stepping.h"
#include "hostcuda/hostcuda.h"
#include "state/common.h"
#include "state/constant.h"
#include "state/tsunami.h"
#include "stepping/stepping.h"
#include "tsunami_gpu.h"

namespace gpulayer {

// One whole step of the CPU solver, then the same step of the device build.
inline void step_both(surge::Solver& cpu, surge::GpuSolver& g, int step) {
    surge::tsunami_mass(cpu, step);
    surge::tsunami_momentum(cpu, step);
    surge::tsunami_change(cpu, step);
    surge::tsunami_mass_gpu(g, step);
    surge::tsunami_momentum_gpu(g, step);
    surge::tsunami_change_gpu(g, step);
}

template <class T>
std::vector<T> read_device(const surge::DeviceLayer& layer, int r, surge::DeviceArray a, int level = 0) {
    size_t bytes = 0;
    const void* p = layer.deRariruvArray(r, a, level, bytes);
    EXPECT_NE(p, nullptr);
    std::vector<T> v(bytes / sizeof(T));
    EXPECT_EQ(cudaMemcpy(v.data(), p, bytes, cudaMemcpyDeviceToHost), cudaSuccess);
    return v;
}

template <class T>
void write_device(const surge::DeviceLayer& layer, int r, surge::DeviceArray a, int level, const std::vector<T>& v) {
    size_t bytes = 0;
    void* p = const_cast<void*>(layer.deRariruvArray(r, a, level, bytes));
    ASSERT_EQ(bytes, v.size() * sizeof(T));
    ASSERT_EQ(cudaMemcpy(p, v.data(), bytes, cudaMemcpyHostToDevice), cudaSuccess);
}

// Cells 1..cnum of a 1-based host vector.
template <class T>
std::vector<T> cells(const std::vector<T>& v, int cnum) {
    return std::vector<T>(v.begin() + 1, v.begin() + 1 + cnum);
}

// A 1-based copy (entry 0 unused) of a 0-based device-ordered array.
template <class T>
std::vector<T> one(const std::vector<T>& v) {
    std::vector<T> o(1, T{});
    o.insert(o.end(), v.begin(), v.end());
    return o;
}

// Faces 1..count of a 1-based per-face host vector; a region without walls
// holds none, and the device holds 0 for each.
template <class T>
std::vector<T> faces(const std::vector<T>& v, int count) {
    return v.empty() ? std::vector<T>(static_cast<size_t>(count), T{}) : cells(v, count);
}

// Bitwise equality of float sequences (so -0 and NaN patterns count too).
inline ::testing::AssertionResult same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " " << b.size();
    for (size_t k = 0; k < a.size(); ++k)
        if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "cell " << k << ": " << a[k] << " vs " << b[k];
    return ::testing::AssertionSuccess();
}

// Run settings that tests vary.
struct LayerSettings {
    float loading_coef = 0.0f, flow_lim = 20.0f, froude_lim = 2.0f;
    float spacing = 30.0f;  // every region's cell size, m
};

// A device layer of one or more regions of 30 m cells (unless the settings
// give another size) and 0.5 s steps, set up on the device from plain arrays:
// the layer's run constants at once, each region's arrays when the test
// calls init.
struct Layer {
    surge::DeviceLayer dev{std::cerr};
    surge::Common run;
    // The regions as the layer takes them: their host arrays are those the
    // layer copies into (cell 1 at index 1).
    surge::Tsunami ts;
    int na;
    std::vector<int> inum, jnum;
    // What init uploads, per region from cell 0: still-water depth (10 m),
    // level (0), wall types and crest depths (north, east per cell; none),
    // friction (0) and total depth (default: the level).
    std::vector<std::vector<float>> z, hz;
    std::vector<std::vector<int32_t>> ir;
    std::vector<std::vector<float>> bt, fm, dz;

    // thr1: the CoastalHeight thresholds (cm); jt: the footprints (four per
    // region, from 1).
    Layer(std::vector<int> columns, std::vector<int> rows, int nl, std::vector<float> thr1 = {},
          std::vector<int> jt = {}, LayerSettings set = LayerSettings())
        : na(static_cast<int>(columns.size())), inum(std::move(columns)), jnum(std::move(rows)) {
        int status = 0, count = 0;
        dev.deRariruvGetDeviceNum(count, status);
        dev.deRariruvInit(0, true, status);
        run.loading_coef = set.loading_coef;
        run.flow_lim = set.flow_lim;
        run.froude_lim = set.froude_lim;
        surge::arrival_setting& heights = run.arrival(surge::id_arrtch);
        heights.nthr = static_cast<int>(thr1.size());
        heights.thr = thr1;
        ts.na = na;
        ts.regions.resize(static_cast<size_t>(na));
        for (int r = 1; r <= na; ++r) {
            const size_t q = static_cast<size_t>(r - 1);
            surge::RegionState& rg = ts.region(r);
            rg.inum = inum[q], rg.jnum = jnum[q], rg.cnum = inum[q] * jnum[q];
            rg.nxye = {inum[q], jnum[q]};
            rg.nl = static_cast<surge::LongWave>(nl);
            rg.dt = 0.5f;
            rg.dxy = {set.spacing, set.spacing};
            if (!jt.empty()) rg.jt = {jt[4 * q], jt[4 * q + 1], jt[4 * q + 2], jt[4 * q + 3]};
            const size_t n = static_cast<size_t>(rg.cnum);
            z.emplace_back(n, 0.0f), hz.emplace_back(n, 10.0f), ir.emplace_back(2 * n, 0), bt.emplace_back(2 * n, 0.0f),
                fm.emplace_back(n, 0.0f), dz.emplace_back();
        }
        int ierr = 0;
        dev.deRariruvSetParams(run, ts, ierr);
        EXPECT_EQ(ierr, 0);
    }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // The host arrays of region r that the layer keeps (write in place, never
    // assign or resize: the layer holds their addresses).
    surge::RegionState& host(int r) { return ts.region(r); }

    // Uploads region r (from 1) with its current inputs.
    void init(int r, int nl) {
        const size_t q = static_cast<size_t>(r - 1);
        surge::RegionState& rg = ts.region(r);
        const size_t c = static_cast<size_t>(rg.cnum) + 1;
        rg.nl = static_cast<surge::LongWave>(nl);
        rg.z[0] = one(z[q]);
        rg.z[1].assign(c, 0.0f);
        for (auto* f : {&rg.m, &rg.n})
            for (auto& level : *f) level.assign(c, 0.0f);
        rg.hz = one(hz[q]);
        rg.hini = rg.hz;
        for (auto* f : {&rg.upz, &rg.vrt, &rg.lm, &rg.zmax, &rg.zmin, &rg.mmax, &rg.mmin, &rg.nmax, &rg.nmin})
            f->assign(c, 0.0f);
        if (nl == 1) {
            rg.dz[0] = one(dz[q].empty() ? z[q] : dz[q]);
            rg.dz[1].assign(c, 0.0f);
            rg.fm = one(fm[q]);
            rg.walls = true;
            rg.ir = one(ir[q]);
            rg.bt = one(bt[q]);
        }
        surge::RegionPointMaps& maps = points.emplace_back();
        maps.ext.assign(c, 0);
        maps.landp.assign(c, 0);
        int ierr = 0;
        dev.deRariruvInitArrays(r, rg, maps, run, ierr);
        EXPECT_EQ(ierr, 0);
        dev.deRariruvJointArraysL(r, rg, run);
        if (nl == 1) dev.deRariruvJointArraysNL(r, rg, maps, run);
    }
    void destroy(int r, int nl) {
        int ierr = 0;
        dev.deRariruvDestroy(r, nl, 0, 0, 0, 0, 0, 0, ierr);
    }

private:
    std::deque<surge::RegionPointMaps> points;
};

}  // namespace gpulayer
