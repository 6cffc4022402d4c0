// The host copies of the device fields, kept by the device layer: every
// operation marks what it changes on the device, so a reader that asks for a
// field gets the device's values, and asking again, or for a field the device
// left alone, copies nothing. What changed is read off the device itself,
// before and after each operation.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "device_case.h"
#include "gpu_layer.h"
#include "hostcuda/testing.h"
#include "state/constant.h"

namespace surge {

// The fields of a set by name, for failure messages.
void PrintTo(const HostFields& f, std::ostream* os) {
    static const std::pair<HostField, const char*> names[] = {{HostField::new_levels, "new levels"},
                                                              {HostField::old_levels, "old levels"},
                                                              {HostField::fluxes, "fluxes"},
                                                              {HostField::inflows, "inflows"},
                                                              {HostField::extremes, "extremes"},
                                                              {HostField::coast, "coast"},
                                                              {HostField::land, "land"}};
    *os << '{';
    const char* sep = "";
    for (const auto& [field, name] : names)
        if (f.has(field)) *os << sep << name, sep = ", ";
    *os << '}';
}

}  // namespace surge

namespace {

namespace ht = hostcuda::testing;
using gpulayer::cells;
using gpulayer::read_device;
using gpulayer::same_bits;
using gpulayer::write_device;
using surge::DeviceArray;
using surge::HostField;
using surge::HostFields;
using surge::RegionPointMaps;
using surge::RegionState;

const HostFields kEverything = surge::kHostLevels | HostField::fluxes | HostField::inflows | HostField::extremes |
                               HostField::coast | HostField::land;

// One device array with a host copy: the field it belongs to, the array and
// level on the device.
struct Copied {
    const char* name;
    HostField field;
    DeviceArray array;
    int level;
    bool nonlinear_only = false;
    bool records = false;  // a coastal or land record: only the last region holds them
};

const std::vector<Copied>& copied() {
    using A = DeviceArray;
    using F = HostField;
    static const std::vector<Copied> list = {
        {"z level 1", F::old_levels, A::z, 0},
        {"z level 2", F::new_levels, A::z, 1},
        {"dz level 1", F::old_levels, A::dz, 0, true},
        {"dz level 2", F::new_levels, A::dz, 1, true},
        {"m", F::fluxes, A::m, 1},
        {"n", F::fluxes, A::n, 1},
        {"m_wst", F::inflows, A::mwst, 0},
        {"n_sth", F::inflows, A::nsth, 0},
        {"zmax", F::extremes, A::zmax, 0},
        {"zmin", F::extremes, A::zmin, 0},
        {"mmax", F::extremes, A::mmax, 0},
        {"mmin", F::extremes, A::mmin, 0},
        {"nmax", F::extremes, A::nmax, 0},
        {"nmin", F::extremes, A::nmin, 0},
        {"maxwlt", F::coast, A::maxah, 0, false, true},
        {"maxrht", F::coast, A::maxrh, 0, false, true},
        {"wlarrt", F::coast, A::arrth, 0, false, true},
        {"rharrt", F::coast, A::arrtt, 0, false, true},
        {"maxsdt", F::land, A::maxid, 0, true, true},
        {"sdarrt1d", F::land, A::arrtd, 0, true, true},
    };
    return list;
}

// The host vector (from index 1) that the copy of device array `f` fills.
const std::vector<float>& host_copy(const RegionState& rg, const RegionPointMaps& maps, const Copied& f) {
    switch (f.array) {
        case DeviceArray::z: return rg.z[static_cast<size_t>(f.level)];
        case DeviceArray::dz: return rg.dz[static_cast<size_t>(f.level)];
        case DeviceArray::m: return rg.m[1];
        case DeviceArray::n: return rg.n[1];
        case DeviceArray::mwst: return rg.m_wst;
        case DeviceArray::nsth: return rg.n_sth;
        case DeviceArray::zmax: return rg.zmax;
        case DeviceArray::zmin: return rg.zmin;
        case DeviceArray::mmax: return rg.mmax;
        case DeviceArray::mmin: return rg.mmin;
        case DeviceArray::nmax: return rg.nmax;
        case DeviceArray::nmin: return rg.nmin;
        case DeviceArray::maxah: return rg.maxwlt;
        case DeviceArray::maxrh: return rg.maxrht;
        case DeviceArray::arrth: return rg.wlarrt;
        case DeviceArray::arrtt: return rg.rharrt;
        case DeviceArray::maxid: return maps.maxsdt;
        default: return maps.sdarrt1d;
    }
}

// A linear parent of 30 x 24 cells, 500 m deep (an open boundary on every
// edge cell), and its non-linear child of 24 x 24 cells, 20 m deep, over
// parent cells 10..17 x 8..15, the last region: coastal points and land
// cells (the northern three rows, ground 5 cm above the tide), thresholds
// on all three lists. The parent's ring cells hold the level extremes' fill,
// as the set-up leaves cells outside a region's window; the device starts
// every cell's from its level.
struct TwoRegions {
    devcase::Case c;

    TwoRegions() {
        RegionState parent = devcase::region(30, 24, surge::LongWave::linear, 500.0f);
        for (int k = 1; k <= parent.cnum; ++k) {
            const int i = (k - 1) % parent.inum + 1, j = (k - 1) / parent.inum + 1;
            if (i == 1 || j == 1 || i == parent.inum || j == parent.jnum)
                parent.zmax[k] = -1e38f, parent.zmin[k] = 1e38f;
        }
        RegionState child = devcase::region(24, 24, surge::LongWave::nonlinear, 20.0f);
        devcase::nest(child, 1, parent, {10, 8, 17, 15});
        child.ep = {{3, 3}, {12, 20}, {20, 9}};
        child.nep = 3;
        for (int p = 1; p <= child.nep; ++p) child.epid.push_back("P" + std::to_string(p));
        child.maxwlt.assign(7, -9999.0f);
        child.maxrht.assign(7, -9999.0f);
        child.wlarrt.assign(2 * 3 + 1, -9999.0f);
        child.rharrt.assign(1 * 3 + 1, -9999.0f);
        for (int k = 1; k <= child.cnum; ++k)
            if ((k - 1) / child.inum >= child.jnum - 3) child.lm[k] = 1.0f, child.hz[k] = child.hini[k] = -0.05f;
        surge::Common& common = c.s().common;
        const auto list = [](surge::arrival_setting& a, std::vector<float> thr) {
            a.flag = 1;
            a.nthr = static_cast<int>(thr.size());
            a.thr = std::move(thr);
        };
        list(common.arrival(surge::id_arrtch), {0.0f, 20.0f});
        list(common.arrival(surge::id_arrtcrh), {10.0f});
        list(common.arrival(surge::id_arrtli), {0.0f, 5.0f});
        c.set_regions({parent, child});
        c.to_device();
    }

    // Random values on the device in every field with a host copy, the host
    // copies taken by hand.
    void randomise() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-0.5f, 0.5f);
        const auto random = [&](size_t n, float offset) {
            std::vector<float> v(n);
            for (float& x : v) x = offset + u(rng);
            return v;
        };
        for (int r = 1; r <= 2; ++r) {
            const RegionState& rg = c.region(r);
            const size_t n = static_cast<size_t>(rg.cnum);
            for (int level : {0, 1}) {
                write_device(c.layer(), r, DeviceArray::z, level, random(n, 0.0f));
                write_device(c.layer(), r, DeviceArray::m, level, random(n, 0.0f));
                write_device(c.layer(), r, DeviceArray::n, level, random(n, 0.0f));
                if (rg.nl == surge::LongWave::nonlinear)
                    write_device(c.layer(), r, DeviceArray::dz, level, random(n, 1.0f));
            }
            write_device(c.layer(), r, DeviceArray::mwst, 0, random(static_cast<size_t>(rg.jnum), 0.0f));
            write_device(c.layer(), r, DeviceArray::nsth, 0, random(static_cast<size_t>(rg.inum), 0.0f));
            // Written behind the layer's back: every copy taken by hand.
            c.layer().deRariruvGetLevels(r, rg.cnum, surge::to_int(rg.nl));
            c.layer().deRariruvGetFluxes(r, rg.cnum);
            c.layer().deRariruvGetInflows(r);
            c.layer().deRariruvGetMaxMin(r, rg.cnum);
        }
        c.layer().deRariruvGetCoast(2, 3, 2, 1);
        c.layer().deRariruvGetLand(2, c.g.gpu.region_points(2).nland, 2);
    }

    bool holds(const Copied& f, int r) {
        const RegionState& rg = c.region(r);
        return (!f.nonlinear_only || rg.nl == surge::LongWave::nonlinear) && (!f.records || r == 2);
    }
    // The first `count` entries of the host copy of copied()[q] of region r.
    std::vector<float> host(int r, size_t q, size_t count) {
        return cells(host_copy(c.region(r), c.g.gpu.region_points(r), copied()[q]), static_cast<int>(count));
    }
    // The device arrays with host copies of region r.
    std::vector<std::vector<float>> device(int r) {
        std::vector<std::vector<float>> v;
        for (const Copied& f : copied())
            v.push_back(holds(f, r) ? read_device<float>(c.layer(), r, f.array, f.level) : std::vector<float>{});
        return v;
    }
    // The fields of region r whose device arrays differ between two reads.
    static HostFields changed(const std::vector<std::vector<float>>& before,
                              const std::vector<std::vector<float>>& after) {
        HostFields f;
        for (size_t q = 0; q < copied().size(); ++q)
            if (!same_bits(before[q], after[q])) f = f | copied()[q].field;
        return f;
    }
    // Device-to-host copies made by one request.
    long copies_for(int r, HostFields fields) {
        const long before = ht::copies_to_host();
        c.layer().bring_host_copies(r, fields);
        return ht::copies_to_host() - before;
    }
};

class GpuHostCopies : public ::testing::Test {
protected:
    void SetUp() override { ht::reset(); }
    void TearDown() override { ht::reset(); }
};

struct Operation {
    const char* name;
    std::function<void()> run;
    HostFields parent, child;  // what it writes of each region's copied fields
};

TEST_F(GpuHostCopies, AfterTheStartUpEveryCopyThatDiffersFromTheDeviceLags) {
    TwoRegions t;
    for (int r = 1; r <= 2; ++r) {
        const auto device = t.device(r);
        HostFields differ;
        for (size_t q = 0; q < copied().size(); ++q)
            if (t.holds(copied()[q], r) && !same_bits(t.host(r, q, device[q].size()), device[q]))
                differ = differ | copied()[q].field;
        EXPECT_EQ(differ.without(t.c.layer().host_copies_behind(r)), HostFields{}) << "region " << r;
        // The fixture's parent differs in its level extremes only.
        EXPECT_EQ(differ, r == 1 ? HostFields(HostField::extremes) : HostFields{}) << "region " << r;
        t.c.layer().bring_host_copies(r, kEverything);
        for (size_t q = 0; q < copied().size(); ++q) {
            if (!t.holds(copied()[q], r)) continue;
            EXPECT_TRUE(same_bits(t.host(r, q, device[q].size()), device[q]))
                << "region " << r << " " << copied()[q].name;
        }
    }
}

TEST_F(GpuHostCopies, ReadersGetWhatEveryOperationWroteAndCopyItOnce) {
    TwoRegions t;
    surge::DeviceLayer& layer = t.c.layer();
    const int cp = t.c.region(1).cnum, cc = t.c.region(2).cnum;
    const auto none = HostFields{};
    bool walls = false;
    const std::vector<Operation> operations = {
        {"continuity, linear", [&] { layer.deRariruvMassL(1, cp, false, false); }, HostField::new_levels, none},
        {"continuity, non-linear", [&] { layer.deRariruvMassNL(2, cc, false, false); }, none, HostField::new_levels},
        {"level sponge", [&] { layer.deRariruvSpongeBoundZ(1); }, HostField::new_levels, none},
        {"open boundary", [&] { layer.deRariruvBound(1, 0); }, HostField::new_levels, none},
        {"feedback", [&] { layer.deRariruvJointZ(2, 1, 0); }, HostField::new_levels, none},
        {"face depths", [&] { layer.deRariruvCalH(1, cp, 0, false); }, none, none},
        {"momentum, linear", [&] { layer.deRariruvMomentumL(1, cp, false); }, HostField::fluxes, none},
        {"flux depths", [&] { layer.deRariruvCalDMN(2); }, none, none},
        {"momentum, non-linear", [&] { layer.deRariruvMomentumNL(2, cc, walls, false); }, none, HostField::fluxes},
        {"flux sponge", [&] { layer.deRariruvSpongeBoundMN(1); }, HostField::fluxes, none},
        {"boundary fluxes", [&] { EXPECT_TRUE(layer.deRariruvJointMN(2, 1, 1, 1, 1)); }, none,
         HostField::fluxes | HostField::inflows},
        {"coastal records", [&] { layer.deRariruvCalCoastArrivalTime(2, 0.5f); }, none, HostField::coast},
        {"land records", [&] { layer.deRariruvCalLandArrivalTime(2, 0.5f); }, none, HostField::land},
        {"time-level change, linear", [&] { layer.deRariruvChange(1, 0); }, HostField::old_levels | HostField::extremes,
         none},
        {"time-level change, non-linear", [&] { layer.deRariruvChange(2, 1); }, none,
         HostField::old_levels | HostField::extremes},
    };
    t.randomise();
    for (int r = 1; r <= 2; ++r) {
        EXPECT_TRUE(layer.host_copies_behind(r).empty()) << "region " << r;
        EXPECT_EQ(t.copies_for(r, kEverything), 0) << "region " << r;
    }
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        const auto before1 = t.device(1), before2 = t.device(2);
        op.run();
        const auto after1 = t.device(1), after2 = t.device(2);
        // The fixture makes each operation change what it writes.
        ASSERT_EQ(TwoRegions::changed(before1, after1), op.parent);
        ASSERT_EQ(TwoRegions::changed(before2, after2), op.child);
        for (int r = 1; r <= 2; ++r) {
            const HostFields wrote = r == 1 ? op.parent : op.child;
            const auto& after = r == 1 ? after1 : after2;
            // Every field the device changed lags, and nothing else does.
            EXPECT_EQ(layer.host_copies_behind(r), wrote) << "region " << r;
            // Asking for the fields the device left alone copies nothing.
            EXPECT_EQ(t.copies_for(r, kEverything.without(wrote)), 0) << "region " << r;
            // Asking for the rest brings the device's values, once.
            EXPECT_EQ(t.copies_for(r, wrote) > 0, !wrote.empty()) << "region " << r;
            EXPECT_EQ(t.copies_for(r, kEverything), 0) << "region " << r;
            EXPECT_TRUE(layer.host_copies_behind(r).empty()) << "region " << r;
            for (size_t q = 0; q < copied().size(); ++q) {
                if (!t.holds(copied()[q], r)) continue;
                EXPECT_TRUE(same_bits(t.host(r, q, after[q].size()), after[q]))
                    << "region " << r << " " << copied()[q].name;
            }
        }
    }
}

}  // namespace
