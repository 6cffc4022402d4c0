// Per-face arithmetic of the latitude-longitude momentum, shared by the CPU
// solver and the device kernels so that both form the same bits. Cell
// indices are the caller's own (from 1 on the CPU, from 0 on the device).
#pragma once

#include "rules/host_device.h"

namespace surge {

// Mean of the old north-face fluxes around the east face of cell k: the
// four of cells k, k + 1 and the row below, or the two of the row itself on
// the grid's first row.
SURGE_HD inline float north_flux_mean(const float* n, int k, int inum, bool first_row) {
    return first_row ? (n[k] + n[k + 1]) * 0.5f : ((n[k] + n[k + 1]) + n[k - inum + 1] + n[k - inum]) * 0.25f;
}

// Mean of the old east-face fluxes around the north face of cell k: the four
// of cells k, k + inum and the column to the west, or the two of the column
// itself in the grid's first column.
SURGE_HD inline float east_flux_mean(const float* m, int k, int inum, bool first_column) {
    return first_column ? (m[k] + m[k + inum]) * 0.5f : (((m[k - 1] + m[k]) + m[k + inum]) + m[k + inum - 1]) * 0.25f;
}

}  // namespace surge
