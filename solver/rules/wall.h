// The overflow rules of a wall face, shared by the CPU solver and the device
// kernels so both builds take the same discharges and the same breaks.
#pragma once

#include <cmath>
#include <cstdint>

#include "rules/host_device.h"
#include "state/constant.h"

namespace surge {

// Discharge over a crest at still-water face depth h between cell a (west or
// south, level za) and cell b (level zb): upstream head h1 = h + max(za, zb),
// downstream head h2 = h + min(za, zb); complete overflow while 0.66667 h1
// >= h2, submerged otherwise; q flows toward the lower side (negative toward
// a). q = 0 while h1 < gx.
SURGE_HD inline void flow_homma(float za, float zb, float h, float& h1, float& h2, float& q) {
    h1 = h + (za < zb ? zb : za);
    h2 = h + (zb < za ? zb : za);
    if (h1 < gx) {
        q = 0.0f;
    } else if (0.66667f * h1 >= h2) {
        q = 1.55004f * h1 * std::sqrt(h1);
    } else {
        q = 4.03011f * h2 * std::sqrt(h1 - h2);
    }
    if (zb > za) q = -q;
}

// Flux of a fragile wall: (1 - p) qwall + p qfree, with p the failure
// probability from the highest water seen at the wall relative to its
// height above the shallower bed.
SURGE_HD inline void flow_fragility(float hza, float hzb, float h, float zmaxa, float zmaxb, float za, float zb,
                                    float qwall, float qfree, float& q) {
    const float hb = hzb < hza ? hzb : hza;  // the shallower bed
    const float w = hb - h;                  // wall height above it
    float p;
    if (w < gx) {
        p = 1.0f;
    } else {
        float zhigh = za;  // the first largest of the four, as std::max of a list
        if (zhigh < zmaxa) zhigh = zmaxa;
        if (zhigh < zb) zhigh = zb;
        if (zhigh < zmaxb) zhigh = zmaxb;
        const float r = (zhigh + hb) / w;
        if (r < 1.0f)
            p = 0.0f;
        else if (r < 2.0f)
            p = static_cast<float>((1.0 - std::cos(static_cast<double>(r - 1.0f) * 3.141592653589793)) / 2.0);
        else
            p = 1.0f;
    }
    q = (1.0f - p) * qwall + p * qfree;
}

// The new flux of a face of wall type `type` (greater than 0) between cell a
// at level za and cell b at zb, with h the face depth, hza and hzb the cells'
// still-water depths, zmaxa and zmaxb their highest levels so far, and
// `flux` the momentum-equation flux on entry. Types 1 and 100 carry the
// discharge over the crest, type 2 blends it with the free flux by its
// failure probability, other types keep the free flux. Returns true when a
// type-1 wall carries more than gx and so breaks.
SURGE_HD inline bool wall_flux(int32_t type, float za, float zb, float h, float hza, float hzb, float zmaxa,
                               float zmaxb, float& flux) {
    float h1, h2, q;
    switch (type) {
        case 1:
            flow_homma(za, zb, h, h1, h2, q);
            flux = q;
            return std::fabs(q) > gx;
        case 2:
            flow_homma(za, zb, h, h1, h2, q);
            flow_fragility(hza, hzb, h, zmaxa, zmaxb, za, zb, q, flux, flux);
            return false;
        case 100:
            flow_homma(za, zb, h, h1, h2, q);
            flux = q;
            return false;
        default: return false;
    }
}

}  // namespace surge
