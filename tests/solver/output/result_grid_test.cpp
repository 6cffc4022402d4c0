// The result grid writer and the snapshot writer: byte layout, names,
// schedule, cell values and failures to write.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "output/recording.h"
#include "recording_fixture.h"

using namespace surge;
using recfix::Outputs;

namespace {

// Writes two lowercase digits per byte, high half first, in file order, so the expected strings
// follow the bytes as they lie in the file.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

}  // namespace

TEST(Binout2d, ByteExactThreeByTwo) {
    Outputs run;
    const std::vector<float> v = {0.0f, 1.0f, 2.0f, 0.5f, -1.0f, 0.25f, -9999.0f};
    const std::string file = output_path(run.s, "Z03_t000600.bin");
    // The arguments are the origin, the column window 1..3 of 3 columns, the row window 1..2 of 2
    // rows and the cell size 10. v[0] is not written: the six cells come from v[1] to v[6]. A
    // 28-byte header (two float64, two int32, one float32) and 24 bytes of values make 52 bytes.
    binout2d(run.s, file, {1000.0, 2000.0}, 1, 3, 3, 1, 2, 2, 10.0f, v.data());
    // IEEE 754 little-endian encodings written out by hand: 1000.0, 2000.0
    // (float64), 3, 2 (int32), 10.0 and the six values (float32).
    EXPECT_EQ(hex(testsupport::read_file(file)),
              "0000000000408f40"
              "0000000000409f40"
              "03000000"
              "02000000"
              "00002041"
              "0000803f"
              "00000040"
              "0000003f"
              "000080bf"
              "0000803e"
              "003c1cc6");
}

TEST(Binout2d, CellsOutsideTheWindowAreZeroAndFilesAreReplaced) {
    Outputs run;
    const std::vector<float> v = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    const std::string file = output_path(run.s, "M01_t000000.bin");
    // A 1000-byte file is put in place first. Each write then leaving exactly 52 bytes shows that
    // the file is replaced rather than overwritten in place.
    testsupport::write_file(file, std::string(1000, 'x'));
    struct Case {
        int ista, iend, jsta, jend;
        std::vector<float> want;
    } cases[] = {
        {1, 3, 1, 2, {1, 2, 3, 4, 5, 6}},
        {2, 3, 2, 2, {0, 0, 0, 0, 5, 6}},
        {1, 1, 1, 2, {1, 0, 0, 4, 0, 0}},
        {3, 2, 1, 2, {0, 0, 0, 0, 0, 0}},  // empty window
    };
    // Cell k of the 3 x 2 grid is (j - 1) * 3 + i. The window 2..3 x 2..2 keeps cells 5 and 6, the
    // window 1..1 x 1..2 keeps cells 1 and 4, and every other cell is written as 0. An empty
    // window still writes the full header and six zeros.
    for (const Case& c : cases) {
        binout2d(run.s, file, {-5.5, 7.25}, c.ista, c.iend, 3, c.jsta, c.jend, 2, 2.5f, v.data());
        const recfix::ResultGrid g = recfix::read_result(file);
        // The header and the value count follow the full grid, not the window, in every case.
        EXPECT_EQ(g.bytes, 28u + 4u * 6u);
        EXPECT_EQ(g.x0, -5.5);
        EXPECT_EQ(g.y0, 7.25);
        EXPECT_EQ(g.nx, 3);
        EXPECT_EQ(g.ny, 2);
        EXPECT_EQ(g.cell, 2.5f);
        EXPECT_EQ(g.v, c.want) << c.ista << ".." << c.iend << " x " << c.jsta << ".." << c.jend;
    }
}

TEST(SnapshotName, Fields) {
    // The region number takes two zero-filled digits and the seconds take six.
    EXPECT_EQ(snapshot_name('Z', 3, 600), "Z03_t000600.bin");
    EXPECT_EQ(snapshot_name('M', 1, 0), "M01_t000000.bin");
    EXPECT_EQ(snapshot_name('N', 12, 999999), "N12_t999999.bin");
    Outputs run;
    // Trailing blanks of the project name are dropped before OUTPUT is joined to it.
    run.s.common.project = "case1   ";
    EXPECT_EQ(output_path(run.s, "ZMAX02.bin"), "case1/OUTPUT/ZMAX02.bin");
}

namespace {

// One schedule case: the shortest step dtmin, each region's step and step multiple, the Z dump's
// start and interval in seconds, the last loop step and the file names expected.
struct Schedule {
    const char* what;
    float dtmin;
    std::vector<std::pair<float, int>> regions;  // dt, rt
    float start, interval;
    int steps;  // loop steps 0..steps
    std::set<std::string> want;
};

std::set<std::string> z_files(Outputs& run, const Schedule& c) {
    // Resets the Z dump to a fresh setting before giving it the case's start and interval, and
    // switches the flux dump off so only Z files appear.
    run.s.common.dump(id_dump2d_z) = dump_setting("Dump2d_Z");
    run.s.common.dump(id_dump2d_z).start = c.start;
    run.s.common.dump(id_dump2d_z).interval = c.interval;
    run.s.common.dump(id_dump2d_mn).flag = 0;
    for (auto [dt, rt] : c.regions) run.add_region(2, 2, 10.0f, dt, rt);
    // Steps are passed in order from 0, and a file is named by its whole second, so a second
    // written on two passes still yields one name.
    for (int step = 0; step <= c.steps; ++step) tsunami_out_snapshot(run.s, step);
    const auto names = run.files();
    return {names.begin(), names.end()};
}

}  // namespace

TEST(Snapshot, Schedule) {
    // In the third case, steps 0..12 of 0.5 s cover 0 to 6 s and files fall on 0, 2, 4 and 6. In
    // the fourth, 0 to 5 s with start 2.5 gives 3, 4 and 5 and no file at 0. In the fifth, 0 to 2
    // s gives one file a second.
    const Schedule cases[] = {
        {"step 0 writes time 0 of every region",
         1.0f,
         {{1.0f, 1}, {1.0f, 1}},
         0.0f,
         60.0f,
         0,
         {"Z01_t000000.bin", "Z02_t000000.bin"}},
        // Region time of a step multiple of 3 is step * 1.5 / 3; the
        // tolerance of half its own step lets 0.5 s and 1.0 s both pass for
        // second 1; a region of step multiple 1 passes only at 1.0 s.
        {"rt 3 and rt 1",
         0.5f,
         {{1.5f, 3}, {0.5f, 1}},
         0.0f,
         1.0f,
         1,
         {"Z01_t000000.bin", "Z01_t000001.bin", "Z02_t000000.bin"}},
        {"1.5 s interval counts as 2 s",
         0.5f,
         {{0.5f, 1}},
         0.0f,
         1.5f,
         12,
         {"Z01_t000000.bin", "Z01_t000002.bin", "Z01_t000004.bin", "Z01_t000006.bin"}},
        {"start later than the first interval",
         1.0f,
         {{1.0f, 1}},
         2.5f,
         1.0f,
         5,
         {"Z01_t000003.bin", "Z01_t000004.bin", "Z01_t000005.bin"}},
        {"interval of 0.2 s taken as 1 s",
         0.5f,
         {{0.5f, 1}},
         0.0f,
         0.2f,
         4,
         {"Z01_t000000.bin", "Z01_t000001.bin", "Z01_t000002.bin"}},
    };
    for (const Schedule& c : cases) {
        // A fresh Outputs per case keeps each case's files in its own directory.
        Outputs run;
        run.s.ts.dtmin = c.dtmin;
        EXPECT_EQ(z_files(run, c), c.want) << c.what;
    }
}

TEST(Snapshot, LaterPassOfTheSameSecondReplacesTheFile) {
    Outputs run;
    // A region step of 1.5 s with step multiple 3, so its time advances 0.5 s per loop step.
    RegionState& rs = run.add_region(2, 1, 10.0f, 1.5f, 3);
    run.s.common.dump(id_dump2d_z).interval = 1.0f;
    run.s.common.dump(id_dump2d_mn).interval = 1.0f;
    // Step 1 (t 0.5 s) and step 2 (t 1.0 s) both write second 1: step 1
    // reads level 2 (mod(1,3) = 1 <= 1), step 2 level 1 (mod(2,3) = 2 > 1).
    rs.z[1] = {0.0f, 0.1f, 0.2f};
    rs.m[1] = {0.0f, 5.0f, 6.0f};
    tsunami_out_snapshot(run.s, 1);
    EXPECT_EQ(recfix::read_result(run.output("Z01_t000001.bin")).v, (std::vector<float>{0.1f, 0.2f}));
    // Step 2 reads z[0], so only the new z[0] values show in the replaced Z file. The fluxes come
    // from m[1] at both steps.
    rs.z[0] = {0.0f, 0.7f, 0.8f};
    rs.m[1] = {0.0f, 7.0f, 8.0f};
    tsunami_out_snapshot(run.s, 2);
    EXPECT_EQ(recfix::read_result(run.output("Z01_t000001.bin")).v, (std::vector<float>{0.7f, 0.8f}));
    EXPECT_EQ(recfix::read_result(run.output("M01_t000001.bin")).v, (std::vector<float>{7.0f, 8.0f}));
}

TEST(Snapshot, CalculationControl) {
    // calctrl, dumpctrl, calc, highest level, threshold -> written?
    struct Case {
        int calctrl, dumpctrl;
        CalcState calc;
        float level, zth;
        bool written;
    } cases[] = {
        {1, 1, CalcState::not_yet, 5.0f, 0.01f, false},      // region not calculated yet
        {1, 1, CalcState::start_next, 5.0f, 0.01f, true},    // starting at the next step
        {0, 1, CalcState::calculate, 0.005f, 0.01f, false},  // control ended, peak still below the threshold
        {0, 1, CalcState::calculate, 0.01f, 0.01f, true},    // peak at the threshold
        {0, 1, CalcState::calculate, -3.0f, -0.5f, true},    // the peak is at least 0
        {0, 0, CalcState::calculate, 0.0f, 0.01f, true},     // without control the peak decides nothing
        {1, 0, CalcState::not_yet, 0.0f, 0.01f, true},
    };
    // In the last case dumpctrl is 0, and files are expected even for a region not yet calculated,
    // although calctrl is 1.
    for (const Case& c : cases) {
        Outputs run;
        run.s.common.calctrl = c.calctrl;
        run.s.common.dumpctrl = c.dumpctrl;
        run.s.common.ctrlzth = c.zth;
        RegionState& rs = run.add_region(2, 2);
        rs.calc = c.calc;
        // Fills all cnum + 1 = 5 slots of the 2 x 2 region with one level, so the highest level
        // the control sees is that level.
        rs.z[1].assign(5, c.level);
        tsunami_out_snapshot(run.s, 0);
        // Three files, Z, M and N, for the one region, or none.
        const size_t want = c.written ? 3 : 0;
        EXPECT_EQ(run.files().size(), want) << c.calctrl << c.dumpctrl << " " << c.calc << " " << c.level;
    }
}

TEST(Snapshot, CellValues) {
    Outputs run;
    // A tide of 1.2 is added to each written level, as in 0.3 + 1.2.
    run.s.common.tidewl = 1.2f;
    // Linear region: depth 2.5 m or less is dry whatever its level.
    RegionState& lin = run.add_region(3, 1);
    lin.hz = {0.0f, 2.5f, 2.6f, 100.0f};
    lin.z[1] = {0.0f, 0.3f, 0.3f, -0.5f};
    lin.m[1] = {0.0f, 1.0f, -2.0f, 3.0f};
    // Linear cells at 2.5 m are dry, while those at 2.6 m and 100 m are wet. M and N get no wet
    // test, and the stored -9999 of n at cell 1 passes through as it is.
    lin.n[1] = {0.0f, -9999.0f, 0.0f, 4.0f};
    // Non-linear region: a dry cell sits at minus its depth.
    RegionState& nl = run.add_region(3, 1, 10.0f, 1.0f, 1, LongWave::nonlinear);
    // Non-linear cell 3 holds 5 + 0.3, above zero, so it is wet.
    nl.hz = {0.0f, -2.0f, 1.0f, 5.0f};
    nl.z[1] = {0.0f, 2.0f, -0.99998f, 0.3f};
    tsunami_out_snapshot(run.s, 0);
    using V = std::vector<float>;
    EXPECT_EQ(recfix::read_result(run.output("Z01_t000000.bin")).v, (V{-9999.0f, 0.3f + 1.2f, -0.5f + 1.2f}));
    EXPECT_EQ(recfix::read_result(run.output("M01_t000000.bin")).v, (V{1.0f, -2.0f, 3.0f}));
    EXPECT_EQ(recfix::read_result(run.output("N01_t000000.bin")).v, (V{-9999.0f, 0.0f, 4.0f}));
    // 1.0 - 0.99998 is about 2e-5 > 1e-5: wet; -2 + 2 = 0: dry.
    EXPECT_EQ(recfix::read_result(run.output("Z02_t000000.bin")).v, (V{-9999.0f, -0.99998f + 1.2f, 0.3f + 1.2f}));
}

TEST(Snapshot, TideOnlyOnCartesianRegions) {
    Outputs run;
    run.s.common.tidewl = 1.2f;
    // In a one-cell region in latitude and longitude, the level of 0.3 is expected without the 1.2
    // tide.
    RegionState& rs = run.add_region(1, 1);
    rs.coordinate = Coordinates::latlon;
    rs.z[1] = {0.0f, 0.3f};
    tsunami_out_snapshot(run.s, 0);
    EXPECT_EQ(recfix::read_result(run.output("Z01_t000000.bin")).v, (std::vector<float>{0.3f}));
}

TEST(ResultFile, FailureToWriteEndsTheRun) {
    // A missing OUTPUT directory, and a file that lands on a full device.
    Outputs missing;
    // Removing OUTPUT makes writing the first file fail. The run is expected to end with status 1
    // and the full path on standard error.
    std::filesystem::remove(missing.dir.path() / "OUTPUT");
    missing.add_region(2, 2);
    const recfix::Stop a = recfix::expect_stop([&] { tsunami_out_snapshot(missing.s, 0); });
    EXPECT_EQ(a.status, 1);
    EXPECT_NE(a.err.find(missing.dir.str() + "/OUTPUT/Z01_t000000.bin"), std::string::npos) << a.err;

    // The second half needs /dev/full. Without it the test stops here, after the first half has
    // passed.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Outputs full;
    full.add_region(2, 2);
    // The symlink sits where region 1's Z file goes, so that file is written to /dev/full. The
    // message is expected to carry the file name and the system's error text.
    std::filesystem::create_symlink("/dev/full", full.output("Z01_t000000.bin"));
    const recfix::Stop b = recfix::expect_stop([&] { tsunami_out_snapshot(full.s, 0); });
    EXPECT_EQ(b.status, 1);
    EXPECT_NE(b.err.find("Z01_t000000.bin"), std::string::npos) << b.err;
    EXPECT_NE(b.err.find("No space left on device"), std::string::npos) << b.err;
}
