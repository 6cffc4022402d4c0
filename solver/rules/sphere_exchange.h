// Per-cell arithmetic of the exchange between a latitude-longitude parent and
// its Cartesian child, shared by the CPU solver and the device kernels so
// that both builds give the same bits. Cell indices are the caller's own (from
// 1 on the CPU, from 0 on the device); L is the parent's column count.
#pragma once

#include "rules/host_device.h"

namespace surge {

// The parent's fluxes at the four corners of cell q, each the mean of the two
// faces that meet there: m from the west (q - 1) and east (q) faces, n from
// the south (q - L) and north (q) faces.
struct CornerFluxes {
    float msw, mse, mne, mnw;
    float nsw, nse, nne, nnw;
};

SURGE_HD inline CornerFluxes corner_fluxes(const float* m, const float* n, int q, int L) {
    return {(m[q - L - 1] + m[q - 1]) * 0.5f, (m[q - L] + m[q]) * 0.5f,         (m[q] + m[q + L]) * 0.5f,
            (m[q - 1] + m[q + L - 1]) * 0.5f, (n[q - L - 1] + n[q - L]) * 0.5f, (n[q - L] + n[q - L + 1]) * 0.5f,
            (n[q + 1] + n[q]) * 0.5f,         (n[q] + n[q - 1]) * 0.5f};
}

// One component of the flux at a child face: each corner's weight (c1..c4,
// south-west first, anticlockwise) times its two fluxes projected on that
// component (w, e: of the west and east m; s, nn: of the south and north n).
SURGE_HD inline float s2c_component(const CornerFluxes& f, float c1, float c2, float c3, float c4, float w, float s,
                                    float e, float nn) {
    return (f.msw * w + f.nsw * s) * c1 +
           ((f.mse * e + f.nse * s) * c2 + ((f.mne * e + f.nne * nn) * c3 + (f.mnw * w + f.nnw * nn) * c4));
}

// Mean level z over the wet cells of the 2 x 2 block whose south-west cell is
// k (a cell is wet when wet[cell] exceeds limit); 0 when none is wet.
SURGE_HD inline float wet_block_mean(const float* z, const float* wet, float limit, int k, int inum) {
    const int cells[4] = {k, k + 1, k + inum, k + inum + 1};
    float sum = 0.0f;
    int count = 0;
    for (const int c : cells) {
        if (!(wet[c] > limit)) continue;
        sum += z[c];
        ++count;
    }
    return count == 0 ? 0.0f : sum / static_cast<float>(count);
}

// The parent cell's level from the four corner means around its child cell.
SURGE_HD inline float c2s_level(float asw, float ase, float ane, float anw, float c1, float c2, float c3, float c4) {
    return ((asw * c1 + ase * c2) + ane * c3) + anw * c4;
}

// The enclosing parent cell (column ip, row jp from 1) of a child cell must
// lie three cells clear of the parent's edges: the exchange reads the cell's
// neighbours and the set-up's search looks three cells around.
SURGE_HD inline bool clear_of_parent_edges(int ip, int jp, int pinum, int pjnum) {
    return ip >= 4 && ip <= pinum - 3 && jp >= 4 && jp <= pjnum - 3;
}

}  // namespace surge
