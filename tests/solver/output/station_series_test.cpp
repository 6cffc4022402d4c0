// Station time series: the recording schedule, the Time Series BINARY
// layout read back by offsets, the depth change and the per-gauge files.
#include <gtest/gtest.h>

#include <cstring>

#include "output/recording.h"
#include "recording_fixture.h"

using namespace surge;
using recfix::Outputs;
using V = std::vector<float>;

namespace {

// One station: its cell column i and row j, its region number and the name written into the file.
struct Station {
    int i, j, region;
    std::string name;
};

// Regions of 2 x 1 cells, steps of dtmin 0.5 s, and the stations given.
struct Series {
    Outputs out;
    // The stations go into the parallel lists uogi, uogj, uogrn and uogid, with nuog as their
    // count. Start and interval are counted in steps, and each region is 2 x 1 cells with a step
    // of 0.5 s.
    Series(std::vector<Station> stations, int start, int interval, int regions = 1) {
        Common& c = out.s.common;
        for (const Station& st : stations) {
            c.uogi.push_back(st.i);
            c.uogj.push_back(st.j);
            c.uogrn.push_back(st.region);
            c.uogid.push_back(st.name);
        }
        c.nuog = static_cast<int>(stations.size());
        out.s.ts.dtmin = 0.5f;
        out.s.ts.o1dstartstep = start;
        out.s.ts.o1dintervalstep = interval;
        for (int r = 0; r < regions; ++r) out.add_region(2, 1, 10.0f, 0.5f);
    }
    // Regions are numbered from 1 here, as the tests call region(1) and region(2).
    RegionState& region(int r) { return out.s.ts.region(r); }
    // Runs the recorder over steps 0..ke, the level of step s being s.
    void record(int ke) {
        // The buffers are sized for steps 0..ke before the first step is recorded. Each step then
        // sets every cell of z[1] to the step number, so a recorded level names its step.
        tsunami_binout1b_unify_alloc(out.s, ke);
        for (int step = 0; step <= ke; ++step) {
            for (RegionState& rs : out.s.ts.regions) rs.z[1].assign(rs.z[1].size(), static_cast<float>(step));
            tsunami_binout1b_unify(out.s, step);
        }
    }
};

// A Time Series BINARY file read by offsets.
struct SeriesFile {
    // S stations and T rows, with the fields in file order.
    int32_t S = 0, T = 0;
    std::vector<std::string> names;
    V times, values;
    std::vector<double> depths;
    size_t bytes = 0;
};

// The layout is S and T as int32, S names of 32 bytes, T float times, then, when depths is set, S
// float64 depths, then S * T floats with all stations of one row before the next row. For 2
// stations and 3 rows without depths, that is 8 + 64 + 12 + 24 = 108 bytes.
SeriesFile read_series(const std::filesystem::path& p, bool depths) {
    const std::string b = testsupport::read_file(p);
    SeriesFile f;
    f.bytes = b.size();
    const char* q = b.data();
    std::memcpy(&f.S, q, 4);
    std::memcpy(&f.T, q + 4, 4);
    q += 8;
    for (int s = 0; s < f.S; ++s, q += 32) f.names.emplace_back(q, 32);
    f.times.resize(static_cast<size_t>(f.T));
    std::memcpy(f.times.data(), q, 4 * f.times.size());
    q += 4 * f.times.size();
    if (depths) {
        f.depths.resize(static_cast<size_t>(f.S));
        std::memcpy(f.depths.data(), q, 8 * f.depths.size());
        q += 8 * f.depths.size();
    }
    f.values.resize(static_cast<size_t>(f.S) * static_cast<size_t>(f.T));
    std::memcpy(f.values.data(), q, 4 * f.values.size());
    return f;
}

// Blank-fills a name to the 32 bytes it takes in the file.
std::string padded(const std::string& name) { return name + std::string(32 - name.size(), ' '); }

}  // namespace

TEST(StationSeries, Schedule) {
    struct Case {
        int ke, start, interval;
        V steps;  // the step recorded in each row (-9999: none)
    } cases[] = {
        {100, 0, 10, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {105, 0, 10, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        // A start inside the first interval: rows follow the multiples.
        {100, 5, 10, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        // A start beyond the interval: nothing before it but step 0.
        {100, 25, 10, {0, -9999, -9999, 30, 40, 50, 60, 70, 80, 90, 100}},
        // An interval of 0 steps is taken as 1.
        {3, 0, 0, {0, 1, 2, 3}},
    };
    // Rows number ke / interval + 1, so ke 105 with interval 10 still gives 11. With start 25, the
    // rows for 10 and 20 keep -9999 in both the time and the level buffers.
    for (const Case& c : cases) {
        Series ser({{1, 1, 1, "A"}}, c.start, c.interval);
        ser.record(c.ke);
        const Tsunami& ts = ser.out.s.ts;
        V times;
        // A step's time is step × 0.5, the dtmin Series sets.
        for (float s : c.steps) times.push_back(s < 0 ? -9999.0f : s * 0.5f);
        EXPECT_EQ(ts.ntu, static_cast<int>(c.steps.size())) << c.ke << " " << c.start << " " << c.interval;
        EXPECT_EQ(ts.buffer1dt, times) << c.ke << " " << c.start << " " << c.interval;
        EXPECT_EQ(ts.buffer1dz, c.steps) << c.ke << " " << c.start << " " << c.interval;
    }
}

TEST(StationSeries, FilesFollowTheLayout) {
    // Two stations, the second outside (column 0); three rows.
    Series ser({{2, 1, 1, "ST01"}, {0, 1, 1, "NOWHERE"}}, 0, 1);
    // Station 2, at column 0, lies outside the grid and gets -9999 in every row and in the depth
    // list.
    RegionState& rs = ser.region(1);
    rs.hz[2] = 7.0f;
    // record() sets only z[1], so z[0] stays 0.25 and the first depth is 7 + 0.25 = 7.25.
    rs.z[0][2] = 0.25f;
    // m and n are not touched by record(), so their files repeat 3 and -4 in each row.
    rs.m[1] = {0, 0, 3.0f};
    rs.n[1] = {0, 0, -4.0f};
    ser.out.s.common.dump(id_dump1d_z).flag = 1;
    ser.out.s.common.dump(id_dump1d_mn).flag = 1;
    ser.out.s.common.dump(id_dump1d_d).flag = 1;
    ser.record(2);
    // Allocation is expected to report the station and row counts.
    EXPECT_EQ(ser.out.console.str(), "bin station num= 2\nbin step num   = 3\n");
    tsunami_binout1b_flush_unify(ser.out.s);
    tsunami_binout1b_flush_unify_dz(ser.out.s);
    EXPECT_EQ(ser.out.files(),
              (std::vector<std::string>{"Dump1dUni_D.bin", "Dump1dUni_M.bin", "Dump1dUni_N.bin", "Dump1dUni_Z.bin"}));

    const float n = -9999.0f;
    const SeriesFile z = read_series(ser.out.output("Dump1dUni_Z.bin"), false);
    EXPECT_EQ(z.bytes, 4u * ((3 + 8) * 2 + 3 + 2));  // 108
    EXPECT_EQ(z.S, 2);
    EXPECT_EQ(z.T, 3);
    EXPECT_EQ(z.names, (std::vector<std::string>{padded("ST01"), padded("NOWHERE")}));
    EXPECT_EQ(z.times, (V{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(z.values, (V{0, n, 1, n, 2, n}));
    EXPECT_EQ(read_series(ser.out.output("Dump1dUni_M.bin"), false).values, (V{3, n, 3, n, 3, n}));
    EXPECT_EQ(read_series(ser.out.output("Dump1dUni_N.bin"), false).values, (V{-4, n, -4, n, -4, n}));

    const SeriesFile d = read_series(ser.out.output("Dump1dUni_D.bin"), true);
    // The depth file adds two float64 depths, 16 bytes, to the 108.
    EXPECT_EQ(d.bytes, 4u * ((3 + 10) * 2 + 3 + 2));  // 124
    EXPECT_EQ(d.depths, (std::vector<double>{7.25, -9999.0}));
    // Level s on a still-water depth of 7 m against 7.25 m before step 0.
    EXPECT_EQ(d.values, (V{-0.25f, n, 0.75f, n, 1.75f, n}));
}

TEST(StationSeries, SwitchedOffFilesAreNotWritten) {
    Series ser({{1, 1, 1, "A"}}, 0, 1);
    // With all three dumps off, neither flush writes a file.
    for (int id : {id_dump1d_z, id_dump1d_d, id_dump1d_mn}) ser.out.s.common.dump(id).flag = 0;
    ser.record(1);
    tsunami_binout1b_flush_unify(ser.out.s);
    tsunami_binout1b_flush_unify_dz(ser.out.s);
    EXPECT_TRUE(ser.out.files().empty());
}

TEST(StationSeries, DepthChangeOfASunkGroundAndOfADryCell) {
    // Each station is at cell (1,1) of its own region: SUNK in linear region 1, DRY in region 2.
    Series ser({{1, 1, 1, "SUNK"}, {1, 1, 2, "DRY"}}, 0, 1, 2);
    ser.out.s.common.tidewl = 0.5f;
    RegionState& lin = ser.region(1);
    RegionState& nl = ser.region(2);
    nl.nl = LongWave::nonlinear;
    nl.hz[1] = -2.0f;  // ground 2 m above the datum, dry: level on the ground, no depth
    nl.z[0][1] = nl.z[1][1] = 2.0f;
    tsunami_binout1b_unify_alloc(ser.out.s, 1);
    // The buffers put stations fastest: slots 0 and 1 are step 0, and slots 2 and 3 are step 1.
    tsunami_binout1b_unify(ser.out.s, 0);
    lin.hz[1] += 0.4f;  // the ground sank by 0.4 m, the level stays
    tsunami_binout1b_unify(ser.out.s, 1);
    const Tsunami& ts = ser.out.s.ts;
    // SUNK records 0 + 0.5 tide at both steps, and DRY records its ground level 2.0 + 0.5.
    EXPECT_EQ(ts.buffer1dz, (V{0.5f, 2.5f, 0.5f, 2.5f}));
    EXPECT_EQ(ts.buffer1dd[0], 0.0f);
    // Only the sunk ground shows a change, the 0.4 m added to hz; the dry cell stays at 0 at both
    // steps.
    EXPECT_NEAR(ts.buffer1dd[2], 0.4f, 1e-6f);
    EXPECT_EQ(ts.buffer1dd[1], 0.0f);
    EXPECT_EQ(ts.buffer1dd[3], 0.0f);
}

TEST(GaugeSeries, RowsAndFiles) {
    Outputs out;
    out.s.ts.o1dintervalstep = 2;
    out.s.common.tidewl = 0.5f;
    // Region 1 has no gauges. Region 2 is 2 x 2 cells with a step of 0.5 s and gauges at cell 2
    // (column 2, row 1) and cell 3 (column 1, row 2).
    RegionState& r1 = out.add_region(2, 1, 10.0f, 1.5f, 3);
    RegionState& r2 = out.add_region(2, 2, 10.0f, 0.5f, 1);
    r2.nog = 2;
    r2.og = {{2, 1}, {1, 2}};
    r2.hz[3] = -1.0f;                  // land: the total depth is recorded
    tsunami_binout1b_alloc(out.s, 5);  // rows at steps 0, 2, 4
    // Two gauges times three rows of four values each, all preset to -9999.
    EXPECT_EQ(out.s.ts.buffer1d, V(2 * 3 * 4, -9999.0f));
    for (int step = 0; step <= 4; ++step) {
        r2.z[1] = {0, 0, 0.1f * static_cast<float>(step), 0, 0};
        r2.dz[1] = {0, 0, 0, 0.25f * static_cast<float>(step), 0};
        r2.m[1] = {0, 0, static_cast<float>(step), 0, 0};
        r2.n[1] = {0, 0, 0, -static_cast<float>(step), 0};
        tsunami_binout1b(out.s, step);
    }
    (void)r1;
    tsunami_binout1b_flush(out.s);
    // Names carry the region, column and row with two, four and four digits.
    EXPECT_EQ(out.files(), (std::vector<std::string>{"02_0001_0002.bin", "02_0002_0001.bin"}));
    auto values = [&](const char* name) {
        const std::string b = testsupport::read_file(out.output(name));
        V v(b.size() / 4);
        std::memcpy(v.data(), b.data(), b.size());
        return v;
    };
    // Each row holds time, value, m and n, with time step × 0.5, and the file has no header. The
    // sea cell adds the 0.5 tide to z, giving 0.1 × 2 + 0.5 at step 2. Land cell 3 records dz
    // without tide, giving 0.25 × 4 = 1.0 at step 4.
    EXPECT_EQ(values("02_0002_0001.bin"), (V{0, 0.5f, 0, 0, 1, 0.2f + 0.5f, 2, 0, 2, 0.4f + 0.5f, 4, 0}));
    EXPECT_EQ(values("02_0001_0002.bin"), (V{0, 0, 0, 0, 1, 0.5f, 0, -2, 2, 1.0f, 0, -4}));
    EXPECT_EQ(gauge_name(12, 345, 6789), "12_0345_6789.bin");
}
