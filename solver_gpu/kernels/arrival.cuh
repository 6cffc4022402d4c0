// Per-step recording of the coastal points and land points of a region:
// maxima with their times and the first arrival at each threshold. Each
// thread serves the point at its own cell (the per-cell maps ext and landp
// hold 1-based point numbers, 0 elsewhere), so no two threads write one
// point's entries.
// Launched by the results part (deRariruv_results.cu).
#pragma once

#include "deRariruvKernel.cuh"
#include "rules/arrival.h"

// Coastal point at cell k: water level wl = new level + tide and relative
// height rh = (wl + still-water depth) - initial depth, their maxima (strictly
// larger replaces) and first arrivals at the CoastalHeight and
// CoastalRelativeHeight thresholds (metres); an arrival time below 0 means
// not yet reached.
__global__ void CoastArrivalTime_Kernel(int r, float* const* z, const float* hini, const float* hz, const int* ext,
                                        float* maxwlt, float* maxrht, float* wlarrt, float* rharrt, float t) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int p = ext[k];
    if (p < 1) return;
    const int q = p - 1;
    const float wl = z[1][k] + c_tide;
    const float rh = (wl + hz[k]) - hini[k];
    surge::keep_maximum(wl, t, maxwlt + 2 * q);
    surge::keep_maximum(rh, t, maxrht + 2 * q);
    for (int n = 0; n < c_hthresnum; ++n) {
        float& arrival = wlarrt[q * c_hthresnum + n];
        if (arrival < 0.0f && surge::threshold_reached(c_hthres[n], wl)) arrival = t;
    }
    for (int n = 0; n < c_tthresnum; ++n) {
        float& arrival = rharrt[q * c_tthresnum + n];
        if (arrival < 0.0f && surge::threshold_reached(c_tthres[n], rh)) arrival = t;
    }
}

// Land point at cell k while it is wet (new total depth d > 0): the maximum
// depth with its time and the first time d exceeds each LandInundation
// threshold (strictly, whatever the threshold's sign).
__global__ void LandArrivalTime_Kernel(int r, float* const* dz, const int* landp, float* maxsdt, float* sdarrt1d,
                                       float t) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int p = landp[k];
    if (p < 1) return;
    const float d = dz[1][k];
    if (!(d > 0.0f)) return;
    const int q = p - 1;
    surge::keep_maximum(d, t, maxsdt + 2 * q);
    for (int n = 0; n < c_dthresnum; ++n) {
        float& arrival = sdarrt1d[q * c_dthresnum + n];
        if (arrival < 0.0f && d > c_dthres[n]) arrival = t;
    }
}
