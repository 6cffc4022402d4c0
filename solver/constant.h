// Physical and numerical constants of the solver.
#pragma once

namespace surge {

inline constexpr float gg = 9.8f;               // gravity, m/s^2
inline constexpr float gx = 1e-5f;              // wet/dry and small-value threshold
inline constexpr float gy = 1e-10f;             // small-flux threshold
inline constexpr float gz = 0.01f;              // smallest depth in the friction term, m
inline constexpr float wall = 2.5f;             // dry limit of linear regions, m
inline constexpr float wall_boundary = 400.0f;  // open boundary only on deeper edge cells, m
inline constexpr float hmax = -100.0f;          // cells shallower than this never wet, m
inline constexpr float x73 = 7.0f / 3.0f;       // Manning depth exponent
inline constexpr float gr = 6371000.0f;         // earth radius, m
inline constexpr float gomg = 7.27220522e-5f;   // earth rotation, rad/s
inline constexpr int sposize = 50;              // sponge band width, cells
inline constexpr float nodata = -9999.0f;       // no value in result grids and records

}  // namespace surge
