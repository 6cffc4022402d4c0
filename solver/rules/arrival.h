// The recording rules of arrival times and maxima, shared by the CPU solver
// and the device kernels so that both builds decide alike.
#pragma once

#include "rules/host_device.h"

namespace surge {

// A threshold of 0 or above is reached by rising to it, a negative one by
// falling to it.
SURGE_HD inline bool threshold_reached(float threshold, float value) {
    return (threshold >= 0.0f && value >= threshold) || (threshold < 0.0f && value <= threshold);
}

// Running maximum with its time (value at pair[0], time at pair[1]); an
// equal later value keeps the first time.
SURGE_HD inline void keep_maximum(float value, float t, float* pair) {
    if (value > pair[0]) {
        pair[0] = value;
        pair[1] = t;
    }
}

}  // namespace surge
