// Test helpers of the device layer: regions set up on the device from plain
// arrays, reading and writing device arrays, bitwise comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "deRariruv.h"
#include "gpu_stepping.h"
#include "hostcuda/hostcuda.h"
#include "state/constant.h"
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
std::vector<T> read_device(int r, surge::DeviceArray a, int level = 0) {
    size_t bytes = 0;
    const void* p = surge::deRariruvArray(r, a, level, bytes);
    EXPECT_NE(p, nullptr);
    std::vector<T> v(bytes / sizeof(T));
    EXPECT_EQ(cudaMemcpy(v.data(), p, bytes, cudaMemcpyDeviceToHost), cudaSuccess);
    return v;
}

// Cells 1..cnum of a 1-based host vector.
template <class T>
std::vector<T> cells(const std::vector<T>& v, int cnum) {
    return std::vector<T>(v.begin() + 1, v.begin() + 1 + cnum);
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
    bool real_sponge = false;  // the solver's sponge divisors, else all 1
};

// One or more regions set up on the device from plain arrays.
struct Layer {
    int na;
    std::vector<int> inum, jnum;
    std::vector<std::vector<float>> z, hz, zero;
    std::vector<std::vector<int32_t>> ir, izero;
    std::vector<std::vector<float>> bt, vrt, dz1;
    // Kept host arrays: z levels 1 and 2, m, n, upz, then the six extremes, then dz level 1.
    std::vector<std::vector<float>> host[12];

    std::vector<std::vector<float>> fm, dz;  // friction and initial total depth (default 0 and z)

    Layer(std::vector<int> columns, std::vector<int> rows, int nl, std::vector<float> thr1 = {},
          std::vector<int> jt = {}, LayerSettings set = LayerSettings())
        : na(static_cast<int>(columns.size())), inum(std::move(columns)), jnum(std::move(rows)) {
        surge::deRariruvReset();
        int status = 0, count = 0;
        surge::deRariruvGetDeviceNum(count, status);
        surge::deRariruvInit(0, true, status);
        std::vector<float> dt(static_cast<size_t>(na), 0.5f), dxy(2 * static_cast<size_t>(na), 30.0f);
        std::vector<double> origin(2 * static_cast<size_t>(na), 0.0);
        std::vector<int> nxye, nls(static_cast<size_t>(na), nl), w(static_cast<size_t>(na), 1);
        for (int r = 0; r < na; ++r)
            nxye.insert(nxye.end(), {inum[static_cast<size_t>(r)], jnum[static_cast<size_t>(r)]});
        if (jt.empty()) jt.assign(4 * static_cast<size_t>(na), 0);
        std::vector<double> spo(50, 1.0);
        if (set.real_sponge) spo.assign(surge::sponge_coef + 1, surge::sponge_coef + 51);
        int ierr = 0;
        surge::deRariruvSetParams(0, na, dt.data(), dxy.data(), origin.data(), nxye.data(), 9.8, 6371000.0,
                                  7.27220522e-5, 1e-5f, 1e-10f, 0.01f, 2.5f, 400.0f, -100.0f, 0.0f, set.loading_coef,
                                  set.flow_lim, set.froude_lim, 0.0f, 0.0, nls.data(), jt.data(), w.data(), w.data(),
                                  w.data(), w.data(), static_cast<int>(thr1.size()), thr1.data(), 0, nullptr, 0,
                                  nullptr, 50, spo.data(), ierr);
        EXPECT_EQ(ierr, 0);
        for (int r = 0; r < na; ++r) {
            const size_t n = static_cast<size_t>(inum[static_cast<size_t>(r)] * jnum[static_cast<size_t>(r)]);
            z.emplace_back(n, 0.0f), hz.emplace_back(n, 10.0f), zero.emplace_back(n, 0.0f);
            ir.emplace_back(2 * n, 0), izero.emplace_back(n, 0), bt.emplace_back(2 * n, 0.0f),
                vrt.emplace_back(n, 0.0f), dz1.emplace_back(n, 0.0f), fm.emplace_back(n, 0.0f), dz.emplace_back();
            for (auto& h : host) h.emplace_back(n, 0.0f);
        }
    }
    // Uploads region r (from 1) with its current hz, walls and crests.
    void init(int r, int nl) {
        const size_t q = static_cast<size_t>(r - 1);
        const int cnum = inum[q] * jnum[q];
        int ierr = 0;
        float none = -9999.0f;
        // Every array its own memory: registering one range twice is refused.
        std::vector<float> hini = hz[q], dz0 = dz[q].empty() ? z[q] : dz[q], fm0 = fm[q], lm = zero[q];
        std::vector<int32_t> ext = izero[q], landp = izero[q];
        surge::deRariruvInitArrays(r, inum[q], jnum[q], cnum, nl, 0, z[q].data(), hini.data(), hz[q].data(), dz0.data(),
                                   fm0.data(), ir[q].data(), bt[q].data(), lm.data(), ext.data(), landp.data(), 0,
                                   &none, &none, 0, &none, 0, &none, 0, &none, 0, &none, ierr);
        auto& h = host;
        surge::deRariruvJointArraysL(r, cnum, h[0][q].data(), h[1][q].data(), h[2][q].data(), h[3][q].data(),
                                     h[4][q].data(), vrt[q].data(), h[5][q].data(), h[6][q].data(), h[7][q].data(),
                                     h[8][q].data(), h[9][q].data(), h[10][q].data(), 0, nullptr, nullptr, 0, nullptr,
                                     0, nullptr);
        if (nl == 1) surge::deRariruvJointArraysNL(r, cnum, h[11][q].data(), dz1[q].data(), 0, nullptr, 0, nullptr);
    }
    void destroy(int r, int nl) {
        int ierr = 0;
        surge::deRariruvDestroy(r, nl, 0, 0, 0, 0, 0, 0, ierr);
    }
};

template <class T>
void write_device(int r, surge::DeviceArray a, int level, const std::vector<T>& v) {
    size_t bytes = 0;
    void* p = const_cast<void*>(surge::deRariruvArray(r, a, level, bytes));
    ASSERT_EQ(bytes, v.size() * sizeof(T));
    ASSERT_EQ(cudaMemcpy(p, v.data(), bytes, cudaMemcpyHostToDevice), cudaSuccess);
}

}  // namespace gpulayer
