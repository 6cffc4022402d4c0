// The fixed sizes of the device layer's tables: regions and thresholds per
// arrival list (the start-up refuses a larger case before it touches the
// device), and the sponge band's divisors (the solver's sposize).
#pragma once

namespace surge {

inline constexpr int kGpuMaxRegions = 10;
inline constexpr int kGpuMaxThresholds = 20;
inline constexpr int kGpuSpongeWidth = 50;

}  // namespace surge
