// Face depths on the device: the depths at the flux faces of a linear and a
// non-linear region. Launched by the stepping part (deRariruv_stepping.cu).
#pragma once

#include "deRariruvKernel.cuh"
#include "rules/face_depth.h"

// Face depths of a linear region: the mean of the two cells; the last
// column's east face and the last row's north face take the cell's own depth.
__global__ void CalHL_Kernel(int r, const float* hz, float* hm, float* hn) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    hm[k] = i == inum - 1 ? hz[k] : surge::mean_face_depth(hz[k], hz[k + 1]);
    hn[k] = j == c_jnum[r] - 1 ? hz[k] : surge::mean_face_depth(hz[k], hz[k + inum]);
}

// Face depths of a non-linear region: over a wall never deeper than its crest
// nor than either cell, elsewhere the mean.
__global__ void CalHNL_Kernel(int r, const float* hz, float* hm, float* hn, const int* ir, const float* bt) {
    int i, j, k;
    if (!region_cell(r, i, j, k)) return;
    const int inum = c_inum[r];
    if (i == inum - 1)
        hm[k] = hz[k];
    else
        hm[k] = ir[2 * k + 1] > 0 ? surge::crest_face_depth(bt[2 * k + 1], hz[k], hz[k + 1])
                                  : surge::mean_face_depth(hz[k], hz[k + 1]);
    if (j == c_jnum[r] - 1)
        hn[k] = hz[k];
    else
        hn[k] = ir[2 * k] > 0 ? surge::crest_face_depth(bt[2 * k], hz[k], hz[k + inum])
                              : surge::mean_face_depth(hz[k], hz[k + inum]);
}
