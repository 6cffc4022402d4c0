// The solver program run end to end with its outputs on: a standing wave in
// a closed basin leaves extreme-value grids of the analytic amplitude, a
// station series of the exact discrete period (read back through
// seriestext) and coastal records of the analytic arrival time; a bore
// running up a beach leaves land grids that agree with the extreme levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>

#include "case_fixture.h"

using fixture::CaseText;
using fixture::RegionBlock;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

constexpr double kPi = std::numbers::pi;

// The gravest mode of a basin of 100 x 60 cells of 1000 m at depth 100 m,
// amplitude 0.5 m, stepped at 10 s for 4.2 periods.
struct StandingWave {
    static constexpr int nx = 100, ny = 60;
    static constexpr double dx = 1000.0, depth = 100.0, dt = 10.0, amp = 0.5;
    TempDir dir;
    CaseText text;
    double omega = 0.0, period = 0.0;
    int steps = 0;

    double mode(int i, int j) const {  // initial level of cell (i, j), 1-based
        return amp * std::cos(kPi * (i - 0.5) / nx) * std::cos(kPi * (j - 0.5) / ny);
    }

    StandingWave() {
        std::filesystem::create_directory(dir / "grids");
        fixture::flat_grid(dir / "grids/basin.bin", nx, ny, float(dx), float(-depth), 0.0, 0.0);
        std::vector<float> iwh;
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i) iwh.push_back(static_cast<float>(mode(i, j)));
        testsupport::write_grid(dir / "grids/iwh.bin", 0.0, 0.0, nx, ny, float(dx), iwh);
        // Exact frequency of the staggered leap-frog scheme for this mode.
        const double kx = kPi / (nx * dx), ky = kPi / (ny * dx), c = std::sqrt(9.8 * depth);
        const double s = c * dt * std::hypot(std::sin(kx * dx / 2) / dx, std::sin(ky * dx / 2) / dx);
        omega = 2 * std::asin(s) / dt;
        period = 2 * kPi / omega;
        steps = static_cast<int>(std::ceil(4.2 * period / dt));

        write_file(dir / "Dump1d_BEST.txt", "1, 1, PROBE, 1\n30, 20, MID, 1\n");
        write_file(dir / "cep.txt", "1, 1, C1\n");
        write_file(dir / "thr.txt", "-30\n40\n");
        text.total = std::to_string(steps * dt);
        text.dtmin = "10.0";
        text.station_file = "Dump1d_BEST.txt";
        // Station rows every step; water-level grids at 0 s only; coastal
        // maxima and arrival times on.
        text.settings = {"1 0.000 10.000",     "1 0.000 10.000",  "1 0.000 10.000",
                         "1 0.000 100000.000", "0 0.000 600.000", "1 0.000 60.000"};
        text.arrival1 = "1 thr.txt";
        RegionBlock r;
        r.tpg = "grids/basin.bin";
        r.iwh = "grids/iwh.bin";
        r.cep = "cep.txt";
        text.regions = {r};
    }

    testsupport::RunResult run() {
        fixture::write_case(dir / "CalcParameter.txt", text);
        return testsupport::run({SURGESIM_EXE, "CalcParameter.txt"}, dir.path());
    }
    std::filesystem::path output(const std::string& name) const { return dir / ("proj/OUTPUT/" + name); }
};

std::vector<float> grid_values(const std::filesystem::path& p, int32_t& nx, int32_t& ny) {
    const std::string b = testsupport::read_file(p);
    std::memcpy(&nx, b.data() + 16, 4);
    std::memcpy(&ny, b.data() + 20, 4);
    std::vector<float> v((b.size() - 28) / 4);
    std::memcpy(v.data(), b.data() + 28, b.size() - 28);
    return v;
}

std::vector<std::vector<double>> text_rows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    for (const std::string& line : testsupport::split_lines(text)) {
        std::istringstream in(line);
        std::vector<double> row;
        double v;
        while (in >> v) row.push_back(v);
        if (!row.empty() && in.eof()) rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(RecordingRun, StandingWaveOutputs) {
    StandingWave w;
    const auto r = w.run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");

    // Highest and lowest levels: the mode's amplitude at every cell, within
    // the 1 % the scheme keeps over these periods.
    int32_t nx = 0, ny = 0;
    const auto zmax = grid_values(w.output("ZMAX01.bin"), nx, ny);
    const auto zmin = grid_values(w.output("ZMIN01.bin"), nx, ny);
    ASSERT_EQ(nx, StandingWave::nx);
    ASSERT_EQ(ny, StandingWave::ny);
    ASSERT_EQ(zmax.size(), size_t(nx) * size_t(ny));
    double worst = 0.0;
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const size_t k = size_t((j - 1) * nx + i - 1);
            const double a = std::fabs(w.mode(i, j));
            worst = std::max({worst, std::fabs(zmax[k] - a), std::fabs(zmin[k] + a)});
        }
    EXPECT_LT(worst, 0.01 * StandingWave::amp);
    EXPECT_TRUE(std::filesystem::exists(w.output("Z01_t000000.bin")));

    // The probe's series through seriestext: one row per step, period from
    // the zero crossings against the exact discrete period.
    const std::string text_file = (w.dir / "z.txt").string();
    const auto conv = testsupport::run({SERIESTEXT, "Z", w.output("Dump1dUni_Z.bin").string(), text_file});
    ASSERT_EQ(conv.status, 0) << conv.err;
    const std::string z_text = testsupport::read_file(text_file);
    EXPECT_EQ(z_text.substr(0, z_text.find('\n')), "time[sec] PROBE MID");
    const auto rows = text_rows(z_text);
    ASSERT_EQ(rows.size(), size_t(w.steps + 1));
    std::vector<double> crossings;
    for (size_t n = 0; n + 1 < rows.size(); ++n) {
        ASSERT_EQ(rows[n][0], double(n) * StandingWave::dt);
        const double a = rows[n][1], b = rows[n + 1][1];
        if ((a > 0) != (b > 0)) crossings.push_back(rows[n][0] + StandingWave::dt * a / (a - b));
    }
    ASSERT_GE(crossings.size(), 8u);
    const double measured = 2.0 * (crossings.back() - crossings.front()) / double(crossings.size() - 1);
    EXPECT_NEAR(measured / w.period, 1.0, 5e-4) << measured << " s against " << w.period << " s";

    // Depth change of a linear cell is its level change: D = Z - Z(0), with
    // the initial total depth 100 m + Z(0) on the Offset line.
    const auto d_conv = testsupport::run({SERIESTEXT, "D", w.output("Dump1dUni_D.bin").string(), text_file});
    ASSERT_EQ(d_conv.status, 0) << d_conv.err;
    const std::string d_text = testsupport::read_file(text_file);
    const auto d_lines = testsupport::split_lines(d_text);
    ASSERT_GE(d_lines.size(), 2u);
    double offset = 0.0;
    ASSERT_EQ(std::sscanf(d_lines[1].c_str(), "Offset %lf", &offset), 1) << d_lines[1];
    EXPECT_NEAR(offset, StandingWave::depth + rows[0][1], 1e-4);
    const auto d_rows = text_rows(d_text);
    ASSERT_EQ(d_rows.size(), rows.size());
    for (size_t n = 0; n < rows.size(); ++n) ASSERT_NEAR(d_rows[n][1], rows[n][1] - rows[0][1], 1e-4) << "row " << n;

    // Coastal point at the probe cell. The fluxes start at rest half a step
    // away from the levels, so the scheme's solution at step n is
    // A cos(omega (n dt - dt/2)) with A = z0 / cos(omega dt / 2): its crests
    // lie at dt/2 + whole periods, and it falls to -30 cm first at the step
    // following dt/2 + acos(-0.3 / A) / omega. 40 cm is reached at step 1.
    const double amp = w.mode(1, 1) / std::cos(w.omega * StandingWave::dt / 2);
    const double half = StandingWave::dt / 2;
    const std::string max_csv = testsupport::read_file(w.output("Coastal-MaxAbsHeight.csv"));
    double got_max = 0, got_time = 0;
    ASSERT_EQ(std::sscanf(max_csv.c_str(), "SiteID,MaxAbsHeight,MaxArrivalTime\nC1,%lf,%lf", &got_max, &got_time), 2)
        << max_csv;
    EXPECT_NEAR(got_max, amp, 0.01 * StandingWave::amp);
    EXPECT_LE(std::fabs(std::remainder(got_time - half, w.period)), StandingWave::dt) << got_time;
    const std::string arr_csv = testsupport::read_file(w.output("Coastal-ArrivalTimeHeight.csv"));
    double t_down = 0, t_up = 0;
    ASSERT_EQ(std::sscanf(arr_csv.c_str(), "SiteID, -30cm,+ 40cm\nC1,%lf,%lf", &t_down, &t_up), 2) << arr_csv;
    const double crossing = half + std::acos(-0.3 / amp) / w.omega;
    EXPECT_EQ(t_down, StandingWave::dt * std::ceil(crossing / StandingWave::dt)) << "crossing at " << crossing;
    EXPECT_EQ(t_up, StandingWave::dt);
}

TEST(RecordingRun, MissingOutputDirectoryEndsTheRun) {
    StandingWave w;
    w.text.total = "20.0";
    fixture::write_case(w.dir / "CalcParameter.txt", w.text);
    std::filesystem::remove(w.dir / "proj/OUTPUT");
    const auto r = testsupport::run({SURGESIM_EXE, "CalcParameter.txt"}, w.dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("proj/OUTPUT/Z01_t000000.bin"), std::string::npos) << r.err;
}

TEST(RecordingRun, AnIntervalBeyondAnyRunRecordsTimeZeroOnly) {
    // Intervals of 1e30 s: more steps than an int counts. Each output is
    // written at 0 s and never again, as for any interval longer than the
    // run, with no warning of an interval of 0 steps.
    StandingWave w;
    w.text.total = "100.0";
    w.text.settings = {"1 0.000 1e30", "1 0.000 1e30", "1 0.000 1e30",
                       "1 0.000 1e30", "1 0.000 1e30", "1 0.000 60.000"};
    const auto r = w.run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
    std::vector<std::string> snapshots;
    for (const auto& e : std::filesystem::directory_iterator(w.dir / "proj/OUTPUT")) {
        const std::string name = e.path().filename().string();
        if (name.find("_t") != std::string::npos) snapshots.push_back(name);
    }
    std::sort(snapshots.begin(), snapshots.end());
    EXPECT_EQ(snapshots, (std::vector<std::string>{"M01_t000000.bin", "N01_t000000.bin", "Z01_t000000.bin"}));
    // The series: one row, at 0 s.
    const std::string series = testsupport::read_file(w.output("Dump1dUni_Z.bin"));
    int32_t counts[2] = {0, 0};
    ASSERT_GE(series.size(), 8u);
    std::memcpy(counts, series.data(), 8);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 1);
}

TEST(RecordingRun, AFailedReRunKeepsTheEarlierResultFiles) {
    // A run over the OUTPUT folder of a good run that fails writing a file
    // (the process may write no file larger than `limit`): the run ends
    // with its report of that file, and every file of the earlier run is
    // left as it was, byte for byte (the files written before the failure
    // were replaced by the same bytes). The snapshot at 0 s is the first
    // file of a run; the station series, built over the whole run, are
    // written after its last step.
    struct Case {
        const char* what;
        const char* program;
        bool at_end;  // the limit lets the grids through and stops the series
    } cases[] = {
        {"surgesim, first snapshot", SURGESIM_EXE, false},
        {"surgesim, station series", SURGESIM_EXE, true},
        {"surgesim_cuda_host, first snapshot", SURGESIM_CUDA_HOST_EXE, false},
        {"surgesim_cuda_host, station series", SURGESIM_CUDA_HOST_EXE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandingWave w;
        // Six stations: a series file larger than a grid.
        write_file(w.dir / "Dump1d_BEST.txt",
                   "1, 1, S1, 1\n30, 20, S2, 1\n50, 30, S3, 1\n70, 40, S4, 1\n"
                   "90, 50, S5, 1\n100, 60, S6, 1\n");
        fixture::write_case(w.dir / "CalcParameter.txt", w.text);
        const auto good = testsupport::run({c.program, "CalcParameter.txt"}, w.dir.path());
        ASSERT_EQ(good.status, 0) << good.out << good.err;
        const auto before = testsupport::read_tree(w.dir / "proj/OUTPUT");
        const long long grid = static_cast<long long>(before.at("Z01_t000000.bin").size());
        const long long series = static_cast<long long>(before.at("Dump1dUni_Z.bin").size());
        ASSERT_GT(series, grid);
        const long long limit = c.at_end ? grid : grid / 2;
        const std::string failed = c.at_end ? "Dump1dUni_Z.bin" : "Z01_t000000.bin";

        const auto r = testsupport::run({c.program, "CalcParameter.txt"}, w.dir.path(), {limit});
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(r.err, " Failed to write the result file \"proj/OUTPUT/" + failed + "\": File too large\n");
        EXPECT_TRUE(testsupport::read_tree(w.dir / "proj/OUTPUT") == before);
    }
}

namespace {

// A non-linear channel of 40 x 5 cells of 10 m: 5 m deep up to column 20,
// then a beach rising 0.5 m a cell to 5 m above the datum at column 40
// (land from column 30 on). The water of columns 1..10 starts 1.5 m high
// and runs up the beach.
struct RunUp {
    static constexpr int nx = 40, ny = 5;
    TempDir dir;
    CaseText text;
    std::vector<float> ground;

    RunUp() {
        std::filesystem::create_directory(dir / "grids");
        std::vector<float> iwh;
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i) {
                ground.push_back(i <= 20 ? -5.0f : -5.0f + 0.5f * static_cast<float>(i - 20));
                iwh.push_back(i <= 10 ? 1.5f : 0.0f);
            }
        testsupport::write_grid(dir / "grids/tpg.bin", 0.0, 0.0, nx, ny, 10.0f, ground);
        testsupport::write_grid(dir / "grids/iwh.bin", 0.0, 0.0, nx, ny, 10.0f, iwh);
        write_file(dir / "thr3.txt", "1\n10\n50\n");
        text.total = "60.0";
        text.dtmin = "0.25";
        text.settings = {"0 0.000 60.000",     "0 0.000 60.000",  "0 0.000 60.000",
                         "1 0.000 100000.000", "0 0.000 600.000", "0 0.000 60.000"};
        text.li_setting = "1 0.000 60.000";
        text.arrival3 = "1 thr3.txt";
        RegionBlock r;
        r.nl = 1;
        r.tpg = "grids/tpg.bin";
        r.iwh = "grids/iwh.bin";
        text.regions = {r};
    }
    std::vector<float> grid(const std::string& name) const {
        int32_t nx_ = 0, ny_ = 0;
        return grid_values(dir / ("proj/OUTPUT/" + name), nx_, ny_);
    }
};

}  // namespace

TEST(RecordingRun, LandInundationOfANonLinearRegion) {
    RunUp c;
    fixture::write_case(c.dir / "CalcParameter.txt", c.text);
    const auto r = testsupport::run({SURGESIM_EXE, "CalcParameter.txt"}, c.dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string stem = "Land-ArrivalTime-M0010-R0001";
    const auto depth = c.grid("Land-InundationDepth-M0010-R0001.bin");
    const auto tmax = c.grid(stem + "_HMAX.bin");
    const std::vector<float> reached[3] = {c.grid(stem + "_H0001.bin"), c.grid(stem + "_H0010.bin"),
                                           c.grid(stem + "_H0050.bin")};
    const float thr[3] = {0.01f, 0.1f, 0.5f};
    const auto zmax = c.grid("ZMAX01.bin");
    ASSERT_EQ(depth.size(), c.ground.size());

    int wetted = 0, dry = 0;
    for (size_t k = 0; k < depth.size(); ++k) {
        const float hz = -c.ground[k];  // still-water depth at tide 0
        if (hz > 0.0f) {                // sea
            EXPECT_EQ(depth[k], -999.0f);
            EXPECT_EQ(tmax[k], -999.0f);
            for (const auto& g : reached) EXPECT_EQ(g[k], -999.0f);
            continue;
        }
        if (depth[k] == 0.0f) {  // land never wetted: no water-level maximum either
            ++dry;
            EXPECT_EQ(tmax[k], -99.0f);
            EXPECT_EQ(zmax[k], -9999.0f);
            for (const auto& g : reached) EXPECT_EQ(g[k], -99.0f);
            continue;
        }
        ++wetted;
        // The greatest depth is the highest level over the ground, and it
        // came at a step of the region (0.25 s).
        EXPECT_NEAR(depth[k], zmax[k] + hz, 1e-5f) << "cell " << k + 1;
        EXPECT_GT(tmax[k], 0.0f);
        EXPECT_EQ(std::fmod(tmax[k], 0.25f), 0.0f);
        // A threshold is reached exactly when the greatest depth reaches it,
        // no later than the greatest depth, and the lower ones first.
        float before = 0.0f;
        for (int q = 0; q < 3; ++q) {
            const float t = reached[q][k];
            if (depth[k] >= thr[q]) {
                EXPECT_GE(t, before) << "cell " << k + 1 << " threshold " << q;
                EXPECT_LE(t, tmax[k]) << "cell " << k + 1 << " threshold " << q;
                before = t;
            } else {
                EXPECT_EQ(t, -99.0f) << "cell " << k + 1 << " threshold " << q;
            }
        }
    }
    EXPECT_GT(wetted, 0);
    EXPECT_GT(dry, 0);
}

TEST(RecordingRun, BelowTideLandBehindAWallStaysDryInEveryGrid) {
    // A non-linear channel of 30 x 5 cells of 10 m at a tide of 0.5 m,
    // between banks of high land (rows 1 and 5, column 1): sea 5 m deep in
    // columns 2..20, closed by a wall on the east faces of column 20 whose
    // crest stands 3 m above the datum; behind it land (land map 1) whose
    // ground lies 0.2 m below the datum, so 0.7 m below the tide. Columns
    // 13..20 start 1 m high and run west as a dam break. The wall holds, so
    // the land never gets wet: every grid must say so.
    constexpr int nx = 30, ny = 5;
    TempDir dir;
    CaseText text;
    std::filesystem::create_directory(dir / "grids");
    std::vector<float> ground, iwh, lm, crest;
    std::vector<int32_t> walls;
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const bool bank = j == 1 || j == ny || i == 1;
            const bool sea = !bank && i <= 20;
            ground.push_back(bank ? 5.0f : sea ? -5.0f : -0.2f);
            iwh.push_back(sea && i >= 13 ? 1.0f : 0.0f);
            lm.push_back(sea ? 0.0f : 1.0f);
            for (bool east : {false, true}) {  // north face, then east face
                walls.push_back(east && i == 20 ? 100 : 0);
                crest.push_back(east && i == 20 ? 3.0f : 0.0f);
            }
        }
    for (const auto& [name, v] : {std::pair{"tpg", &ground}, {"iwh", &iwh}, {"lm", &lm}})
        testsupport::write_grid(dir / ("grids/" + std::string(name) + ".bin"), 0.0, 0.0, nx, ny, 10.0f, *v);
    testsupport::write_grid_int(dir / "grids/ir.bin", 0.0, 0.0, nx, ny, 10.0f, walls);
    testsupport::write_grid(dir / "grids/wbh.bin", 0.0, 0.0, nx, ny, 10.0f, crest);
    text.total = "6.0";
    text.dtmin = "0.25";
    text.tide = "50.0";
    text.settings = {"0 0.000 60.000",     "0 0.000 60.000",     "0 0.000 60.000",
                     "1 0.000 100000.000", "1 0.000 100000.000", "0 0.000 60.000"};
    text.li_setting = "1 0.000 60.000";
    RegionBlock r;
    r.nl = 1;
    r.tpg = "grids/tpg.bin";
    r.iwh = "grids/iwh.bin";
    r.lm = "grids/lm.bin";
    r.ir = "grids/ir.bin";
    r.wbh = "grids/wbh.bin";
    text.regions = {r};
    fixture::write_case(dir / "CalcParameter.txt", text);
    const auto run = testsupport::run({SURGESIM_EXE, "CalcParameter.txt"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    auto grid = [&](const std::string& name) {
        int32_t gx = 0, gy = 0;
        auto v = grid_values(dir / ("proj/OUTPUT/" + name), gx, gy);
        EXPECT_EQ(v.size(), size_t(nx) * ny) << name;
        return v;
    };
    const auto zmax = grid("ZMAX01.bin"), zmin = grid("ZMIN01.bin"),
               depth = grid("Land-InundationDepth-M0010-R0001.bin");
    const auto mmax = grid("MMAX01.bin"), mmin = grid("MMIN01.bin"), nmax = grid("NMAX01.bin"),
               nmin = grid("NMIN01.bin");
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const size_t k = size_t((j - 1) * nx + i - 1);
            if (lm[k] == 0.0f) {
                // Sea: its highest level is at least, its lowest at most, the
                // initial level, both above the datum's tide offset.
                EXPECT_GE(zmax[k], iwh[k] + 0.5f) << i << "," << j;
                EXPECT_LE(zmin[k], iwh[k] + 0.5f) << i << "," << j;
                EXPECT_EQ(depth[k], -999.0f);
            } else {
                // Land that stayed dry (the banks and below-tide land): no level in either grid, no depth.
                EXPECT_EQ(zmax[k], -9999.0f) << i << "," << j;
                EXPECT_EQ(zmin[k], -9999.0f) << i << "," << j;
                EXPECT_EQ(depth[k], 0.0f) << i << "," << j;
            }
            if (lm[k] != 0.0f) {  // dry land carries no flux
                for (const auto* g : {&mmax, &mmin, &nmax, &nmin}) EXPECT_EQ((*g)[k], 0.0f) << i << "," << j;
            }
        }
    // The dam face (east faces of column 12) carries water west from the
    // first step on and never back within 6 s (the rarefaction needs 10 s
    // to reach the wall, 80 m away at 7.8 m/s, and the bore 20 s to reach
    // the west bank): its highest flux is below 0, not held at 0.
    for (int j = 2; j < ny; ++j) {
        const size_t k = size_t((j - 1) * nx + 12 - 1);
        EXPECT_LT(mmax[k], 0.0f) << j;
        EXPECT_LT(mmin[k], mmax[k]) << j;
    }
}
