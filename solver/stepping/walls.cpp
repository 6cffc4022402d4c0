#include "stepping/walls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "state/constant.h"

namespace surge {

void flow_homma(float za, float zb, float h, float& h1, float& h2, float& q) {
    h1 = h + std::max(za, zb);
    h2 = h + std::min(za, zb);
    if (h1 < gx) {
        q = 0.0f;
    } else if (0.66667f * h1 >= h2) {
        q = 1.55004f * h1 * std::sqrt(h1);
    } else {
        q = 4.03011f * h2 * std::sqrt(h1 - h2);
    }
    if (zb > za) q = -q;
}

void flow_fragility(float hza, float hzb, float h, float zmaxa, float zmaxb, float za, float zb, float qwall,
                    float qfree, float& q) {
    const float hb = std::min(hza, hzb);  // the shallower bed
    const float w = hb - h;               // wall height above it
    float p;
    if (w < gx) {
        p = 1.0f;
    } else {
        const float zhigh = std::max({za, zmaxa, zb, zmaxb});
        const float r = (zhigh + hb) / w;
        if (r < 1.0f)
            p = 0.0f;
        else if (r < 2.0f)
            p = static_cast<float>((1.0 - std::cos(static_cast<double>(r - 1.0f) * std::numbers::pi)) / 2.0);
        else
            p = 1.0f;
    }
    q = (1.0f - p) * qwall + p * qfree;
}

namespace {

// The overflow treatment of one face of type `type` between cells a and b.
inline void wall_face(RegionState& rg, int a, int b, float h, int32_t& type, float& flux, bool& wall_changed) {
    const float* z2 = rg.z[1].data();
    float h1, h2, q;
    switch (type) {
        case 1:
            flow_homma(z2[a], z2[b], h, h1, h2, q);
            flux = q;
            if (std::fabs(q) > gx) {
                type = -1;
                wall_changed = true;
            }
            break;
        case 2:
            flow_homma(z2[a], z2[b], h, h1, h2, q);
            flow_fragility(rg.hz[a], rg.hz[b], h, rg.zmax[a], rg.zmax[b], z2[a], z2[b], q, flux, flux);
            break;
        case 100:
            flow_homma(z2[a], z2[b], h, h1, h2, q);
            flux = q;
            break;
        default:  // other wall types carry the free flux
            break;
    }
}

}  // namespace

void overflow(RegionState& rg, bool& wall_changed) {
    const int inum = rg.inum;
    // A face reads levels, depths and maxima and writes only its own flux and
    // type, so rows may be shared among threads without changing a result.
    const bool fork = static_cast<long long>(inum) * rg.jnum >= kParallelMinCells;
    bool changed = false;
#pragma omp parallel for schedule(static) if (fork) reduction(|| : changed)
    for (int j = rg.jsta; j <= rg.jend; ++j) {
        for (int i = rg.ista; i <= rg.iend; ++i) {
            const int k = (j - 1) * inum + i;
            if (rg.hz[k] < hmax) continue;
            if (i < inum && rg.hm[k] >= hmax && rg.ir[2 * k] > 0)
                wall_face(rg, k, k + 1, rg.hm[k], rg.ir[2 * k], rg.m[1][k], changed);
            if (j < rg.jnum && rg.hn[k] >= hmax && rg.ir[2 * k - 1] > 0)
                wall_face(rg, k, k + inum, rg.hn[k], rg.ir[2 * k - 1], rg.n[1][k], changed);
        }
    }
    if (changed) wall_changed = true;
}

}  // namespace surge
