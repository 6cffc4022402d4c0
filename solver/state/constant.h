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

// Sponge divisors by distance from the edge in cells: sponge_coef[1] is the
// outermost cell, sponge_coef[sposize] the innermost (entry 0 unused).
inline constexpr double sponge_coef[sposize + 1] = {
    0.0,      4.999332, 3.794588, 3.019481, 2.498622, 2.135781, 1.875371, 1.683806, 1.539975, 1.430142, 1.345085,
    1.278446, 1.225732, 1.1837,   1.149963, 1.122736, 1.100663, 1.0827,   1.068037, 1.056036, 1.046194, 1.038108,
    1.031454, 1.025972, 1.021452, 1.017721, 1.01464,  1.012093, 1.009988, 1.008247, 1.006806, 1.005614, 1.004627,
    1.00381,  1.003133, 1.002573, 1.002108, 1.001724, 1.001405, 1.001142, 1.000923, 1.000742, 1.000592, 1.000468,
    1.000365, 1.000279, 1.000208, 1.00015,  1.000101, 1.000061, 1.000028,
};

}  // namespace surge
