// Still-water depth of a flux face between two cells, shared by the CPU
// set-up and the device kernels so both builds give the same bits.
#pragma once

#include "rules/host_device.h"

namespace surge {

// A face without a wall: the mean of its two cells (sum first, then halved).
SURGE_HD inline float mean_face_depth(float h1, float h2) { return (h1 + h2) * 0.5f; }

// A face with a wall is never deeper than the crest nor than either cell:
// start from the crest depth and take a smaller cell depth in its place.
SURGE_HD inline float crest_face_depth(float crest, float h1, float h2) {
    float h = crest;
    if (h > h1) h = h1;
    if (h > h2) h = h2;
    return h;
}

}  // namespace surge
