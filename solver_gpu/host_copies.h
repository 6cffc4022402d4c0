// Which of a region's host copies the device has moved past. The device
// layer's operations mark the fields they write on the device, its copies to
// the host clear what they copied, and a reader asks the layer for the fields
// it reads (DeviceLayer::bring_host_copies): only what the device changed
// since the last copy crosses over, so no copy is stale and none is made
// twice.
#pragma once

#include <array>
#include <cstdint>

#include "device_limits.h"

namespace surge {

// A region's fields that the host keeps copies of. Both levels of z (and of
// dz) cross in one copy, as do the new m and n.
enum class HostField : uint8_t {
    new_levels = 1,  // level 2 of z and dz
    old_levels = 2,  // level 1 of z and dz (the time-level change writes it)
    fluxes = 4,      // the new m and n
    inflows = 8,     // a child's west and south edge inflows
    extremes = 16,   // the running extremes of z, m and n
    coast = 32,      // the coastal points' maxima and arrival times
    land = 64,       // the land points' depths and arrival times
};

// A set of host fields.
class HostFields {
public:
    constexpr HostFields() = default;
    // One field is a set of one: a reader names it where a set is asked for.
    constexpr HostFields(HostField f) : bits_(static_cast<uint8_t>(f)) {}
    constexpr HostFields operator|(HostFields o) const { return from_bits(bits_ | o.bits_); }
    constexpr HostFields operator&(HostFields o) const { return from_bits(bits_ & o.bits_); }
    constexpr HostFields without(HostFields o) const { return from_bits(bits_ & ~o.bits_); }
    constexpr bool has(HostFields o) const { return (bits_ & o.bits_) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr bool operator==(const HostFields&) const = default;

private:
    static constexpr HostFields from_bits(int bits) {
        HostFields f;
        f.bits_ = static_cast<uint8_t>(bits);
        return f;
    }
    uint8_t bits_ = 0;
};

constexpr HostFields operator|(HostField a, HostField b) { return HostFields(a) | HostFields(b); }

// Both levels of z and dz, copied together.
inline constexpr HostFields kHostLevels = HostField::new_levels | HostField::old_levels;

// Per region (1 .. kGpuMaxRegions) the fields whose host copies lag behind
// the device.
class HostCopies {
public:
    void mark(int r, HostFields written) { at(r) = at(r) | written; }
    void caught_up(int r, HostFields copied) { at(r) = at(r).without(copied); }
    void forget(int r) { at(r) = HostFields{}; }
    HostFields behind(int r) const { return behind_[static_cast<size_t>(r - 1)]; }

private:
    HostFields& at(int r) { return behind_[static_cast<size_t>(r - 1)]; }
    std::array<HostFields, kGpuMaxRegions> behind_{};
};

}  // namespace surge
