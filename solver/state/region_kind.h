// The kind of a region as three flags: its equations, its coordinates and
// its state under calculation control. The case file gives the equations as
// a number and the coordinates by the EPSG code; set-up turns them into these.
#pragma once

#include <ostream>

namespace surge {

// The long-wave equations a region steps with.
enum class LongWave : int { linear = 0, nonlinear = 1 };

// The coordinates of a region's grid: projected metres or degrees of
// longitude and latitude.
enum class Coordinates : int { cartesian = 0, latlon = 1 };

// A region's state under calculation control: calculated every due step, not
// calculated yet, or starting at the next step (the wave has reached its
// control edge in this one).
enum class CalcState : int { start_next = -1, not_yet = 0, calculate = 1 };

// The momentum step of a region, from its equations, its coordinates and its
// dispersive switch: the one choice the CPU's drivers and the device's both
// make. The latitude-longitude equations are linear only: a
// latitude-longitude region holding the non-linear flag (the set-up makes
// none, a state set up otherwise may) takes no momentum step, and its fluxes
// stay as they are.
enum class MomentumScheme {
    linear,
    linear_dispersive,
    nonlinear,
    nonlinear_dispersive,
    spherical,
    spherical_dispersive,
    none
};

constexpr MomentumScheme momentum_scheme(LongWave nl, Coordinates coordinate, bool dispersive) {
    if (coordinate == Coordinates::latlon) {
        if (nl != LongWave::linear) return MomentumScheme::none;
        return dispersive ? MomentumScheme::spherical_dispersive : MomentumScheme::spherical;
    }
    if (nl == LongWave::linear) return dispersive ? MomentumScheme::linear_dispersive : MomentumScheme::linear;
    return dispersive ? MomentumScheme::nonlinear_dispersive : MomentumScheme::nonlinear;
}

// The flags as numbers, for the device layer's tables and the console.
constexpr int to_int(LongWave v) { return static_cast<int>(v); }
constexpr int to_int(Coordinates v) { return static_cast<int>(v); }
constexpr int to_int(CalcState v) { return static_cast<int>(v); }

// The flags by name, for messages and test reports.
inline std::ostream& operator<<(std::ostream& out, LongWave v) {
    return out << (v == LongWave::linear ? "linear" : "nonlinear");
}
inline std::ostream& operator<<(std::ostream& out, Coordinates v) {
    return out << (v == Coordinates::cartesian ? "cartesian" : "latlon");
}
inline std::ostream& operator<<(std::ostream& out, CalcState v) {
    return out << (v == CalcState::calculate ? "calculate" : v == CalcState::not_yet ? "not_yet" : "start_next");
}

}  // namespace surge
