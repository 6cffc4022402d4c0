// The example case, coarsened to twice its cell sizes and shortened, run
// through the whole chain in a scratch directory: casegen, sourcegen,
// surgesim, then rasterout, gridtext and seriestext on the results. The
// checks come from outside the programs: the shallow-water speed sqrt(g h)
// over the input topography, the geometry of the sea wall, and GDAL's and
// OGR's own readers. A copy of the built case runs through the device build
// on the host runtime, which must write surgesim's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "output_compare.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::RunResult;
using testsupport::split_lines;

namespace {

const fs::path kExample = EXAMPLE_DIR;
const std::string kOut = "example/OUTPUT/";
const std::string kParam = "CalcParameter_example.txt";
// The coarsened case's coastal region has 100 m cells.
const std::string kDepthGrid = kOut + "Land-InundationDepth-M0100-R0003.bin";

// A 2D ASCII grid as the example's script and gridtext write it: "nx ny",
// then the centres of the south-west and north-east cells, then the values
// from the southern row, x fastest.
struct AsciiGrid {
    int nx = 0, ny = 0;
    double x0 = 0, y0 = 0, cell = 0;
    std::vector<double> v;

    double at(int i, int j) const { return v[static_cast<size_t>(j) * nx + i]; }
    double xc(int i) const { return x0 + i * cell; }
    double yc(int j) const { return y0 + j * cell; }
    bool contains(double x, double y) const {
        return x >= x0 - cell / 2 && x <= xc(nx - 1) + cell / 2 && y >= y0 - cell / 2 && y <= yc(ny - 1) + cell / 2;
    }
    double nearest(double x, double y) const {
        const int i = std::clamp(static_cast<int>(std::floor((x - x0) / cell + 0.5)), 0, nx - 1);
        const int j = std::clamp(static_cast<int>(std::floor((y - y0) / cell + 0.5)), 0, ny - 1);
        return at(i, j);
    }
};

AsciiGrid read_ascii(const fs::path& p) {
    std::istringstream all(read_file(p));
    std::string line, text;
    while (std::getline(all, line))
        if (!line.starts_with("#")) text += line + "\n";
    std::istringstream in(text);
    AsciiGrid g;
    double x1, y1;
    in >> g.nx >> g.ny >> g.x0 >> g.y0 >> x1 >> y1;
    g.cell = (x1 - g.x0) / (g.nx - 1);
    double d;
    while (in >> d) g.v.push_back(d);
    EXPECT_EQ(g.v.size(), static_cast<size_t>(g.nx) * g.ny) << p;
    return g;
}

struct Point {
    double x, y;
};

// "x y name" lines, "#" comments.
std::map<std::string, Point> read_points(const fs::path& p) {
    std::map<std::string, Point> out;
    for (const std::string& l : split_lines(read_file(p))) {
        if (l.empty() || l[0] == '#') continue;
        std::istringstream in(l);
        Point q;
        std::string name;
        in >> q.x >> q.y >> name;
        out[name] = q;
    }
    return out;
}

// A CSV file of a header line and "name,v1,v2,..." lines.
struct Csv {
    std::vector<std::string> header;
    std::map<std::string, std::vector<double>> rows;
};

Csv read_csv(const fs::path& p) {
    Csv c;
    bool first = true;
    for (const std::string& l : split_lines(read_file(p))) {
        std::vector<std::string> f;
        std::istringstream in(l);
        std::string s;
        while (std::getline(in, s, ',')) f.push_back(s);
        if (first) {
            c.header = f;
            first = false;
            continue;
        }
        std::vector<double> v;
        for (size_t k = 1; k < f.size(); ++k) v.push_back(std::stod(f[k]));
        c.rows[f.at(0)] = v;
    }
    return c;
}

class Chain : public ::testing::Test {
protected:
    struct Run {
        std::string what;
        RunResult result;
    };
    struct State {
        testsupport::TempDir dir;
        fs::path work;
        fs::path device;  // the copy of the built case for the device build
        std::vector<Run> runs;
    };
    static inline std::unique_ptr<State> s;

    static void run(const std::string& what, const std::vector<std::string>& argv) { run_in(s->work, what, argv); }
    static void run_in(const fs::path& dir, const std::string& what, const std::vector<std::string>& argv) {
        s->runs.push_back({what, testsupport::run(argv, dir)});
    }

    static void SetUpTestSuite() {
        s = std::make_unique<State>();
        s->work = s->dir / "run";
        fs::create_directories(s->work);
        for (const auto& e : fs::directory_iterator(kExample))
            fs::copy(e.path(), s->work / e.path().filename(), fs::copy_options::recursive);
        run("make_topography", {PYTHON3, (kExample / "make_topography.py").string(), "--coarsen", "2", "--total-time",
                                "2100", s->work.string()});
        run("casegen", {CASEGEN, "case.xml"});
        run("sourcegen", {SOURCEGEN, "IWHConf_example.txt"});
        s->device = s->dir / "device";
        fs::copy(s->work, s->device, fs::copy_options::recursive);
        run("surgesim", {SURGESIM, kParam});
        run("rasterout zmax", {RASTEROUT, "colours/height.txt", "2451", "0", kOut + "ZMAX03.bin", "zmax_coast"});
        run("rasterout outer", {RASTEROUT, "colours/height.txt", "2451", "50", kOut + "ZMAX01.bin", "zmax_outer"});
        run("rasterout depth", {RASTEROUT, "colours/depth.txt", "2451", "0", kDepthGrid, "depth"});
        run("gridtext depth", {GRIDTEXT, "0", kDepthGrid, "depth.asc"});
        run("seriestext", {SERIESTEXT, "Z", kOut + "Dump1dUni_Z.bin", "stations_Z.txt"});
        run_in(s->device, "surgesim_cuda_host", {SURGESIM_CUDA_HOST, kParam});
    }
    static void TearDownTestSuite() { s.reset(); }

    static fs::path at(const std::string& rel) { return s->work / rel; }
};

TEST_F(Chain, EveryProgramExitsZero) {
    for (const Run& r : s->runs) {
        EXPECT_EQ(r.result.status, 0) << r.what << "\n" << r.result.out << r.result.err;
    }
    const RunResult& sim = s->runs.at(3).result;
    EXPECT_EQ(sim.out.find("Error Code"), std::string::npos) << sim.out;
    EXPECT_NE(sim.out.find("FREE VEC"), std::string::npos);
}

// The device build on the three nested regions: every file surgesim writes
// (level snapshots of every region, extremes, station series, land grids),
// within 1e-4 of the file's largest value and the CSV files byte for byte,
// and the same calculation state of every region on every monitor line.
TEST_F(Chain, DeviceBuildWritesTheSolversFiles) {
    const RunResult& cpu = s->runs.at(3).result;
    const RunResult& gpu = s->runs.back().result;
    ASSERT_EQ(s->runs.back().what, "surgesim_cuda_host");
    ASSERT_EQ(cpu.status, 0) << cpu.out;
    ASSERT_EQ(gpu.status, 0) << gpu.out << gpu.err;
    EXPECT_EQ(gpu.err, "");
    EXPECT_GT(testsupport::compare_outputs(at(kOut), s->device / kOut), 20u);
    for (const char* f : {"Z01_t001800.bin", "Z02_t001800.bin", "Z03_t001800.bin", "Coastal-MaxAbsHeight.csv"})
        EXPECT_TRUE(fs::exists(s->device / kOut / f)) << f;
    const auto states = [](const std::string& out) {
        std::vector<std::string> v;
        for (const std::string& l : split_lines(out))
            if (l.starts_with("region :")) v.push_back(l);
        return v;
    };
    EXPECT_EQ(states(gpu.out), states(cpu.out));
    // At start-up, then on step 1 and every 100 steps up to 2100.
    EXPECT_EQ(states(cpu.out).size(), 3u * (1 + 1 + 21));
}

// The grids kept in the example folder are the ones its script writes.
TEST_F(Chain, KeptGridsMatchTheScript) {
    testsupport::TempDir fresh;
    const RunResult r = testsupport::run({PYTHON3, (kExample / "make_topography.py").string(), fresh.str()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* f : {"topo_outer.asc", "topo_shelf.asc", "topo_coast.asc", "seawall_coast.asc"})
        EXPECT_TRUE(read_file(fresh / f) == read_file(kExample / f)) << f << " differs from the script's output";
}

// The solver took every point casegen placed: the six stations name the
// series columns and the four coastal points the CSV rows.
TEST_F(Chain, SolverReadsThePointsCasegenWrote) {
    const auto stations = read_points(at("stations.txt"));
    const auto coast = read_points(at("coast_points.txt"));
    const std::vector<std::string> series = split_lines(read_file(at("stations_Z.txt")));
    ASSERT_GT(series.size(), 2u);
    std::istringstream head(series[0]);
    std::string col;
    head >> col;
    EXPECT_EQ(col, "time[sec]");
    size_t named = 0;
    while (head >> col) {
        EXPECT_TRUE(stations.count(col)) << col;
        ++named;
    }
    EXPECT_EQ(named, stations.size());
    // Step 0 and then every 5 s up to 2100 s.
    EXPECT_EQ(series.size(), 1u + 2100 / 5 + 1);

    for (const char* f : {"Coastal-MaxAbsHeight.csv", "Coastal-MaxRelativeHeight.csv", "Coastal-ArrivalTimeHeight.csv",
                          "Coastal-ArrivalTimeTsunami.csv"}) {
        const Csv c = read_csv(at(kOut + f));
        EXPECT_EQ(c.rows.size(), coast.size()) << f;
        for (const auto& [name, p] : coast) EXPECT_TRUE(c.rows.count(name)) << f << " lacks " << name;
    }
}

TEST_F(Chain, GdalReadsTheGeoTiffs) {
    struct Case {
        std::string file, size, origin, pixel;
    };
    // Coastal region: west edge 60000 - 3300 m, north edge -120000 + 6000 m,
    // 100 m cells. Outer region with its sponge band cut off: 140 x 140 cells
    // of 900 m from (55500, -57000).
    const std::vector<Case> cases = {
        {"zmax_coast.tiff", "Size is 78, 120", "Origin = (56700.0000", "Pixel Size = (100.0000"},
        {"depth.tiff", "Size is 78, 120", "Origin = (56700.0000", "Pixel Size = (100.0000"},
        {"zmax_outer.tiff", "Size is 140, 140", "Origin = (55500.0000", "Pixel Size = (900.0000"},
        {"example/case/TPG_coast.tiff", "Size is 78, 120", "Origin = (56700.0000", "Pixel Size = (100.0000"},
        {"example/case/LSM_coast.tiff", "Size is 78, 120", "Origin = (56700.0000", "Pixel Size = (100.0000"},
        {"example/case/WBHE_coast.tiff", "Size is 78, 120", "Origin = (56700.0000", "Pixel Size = (100.0000"},
    };
    for (const Case& c : cases) {
        const RunResult r = testsupport::run({GDALINFO, at(c.file).string()});
        ASSERT_EQ(r.status, 0) << c.file << r.err;
        for (const std::string& want :
             {c.size, c.origin, c.pixel, std::string("Color Table"), std::string("ID[\"EPSG\",2451]")})
            EXPECT_NE(r.out.find(want), std::string::npos) << c.file << " lacks " << want << "\n" << r.out;
    }
}

TEST_F(Chain, OgrReadsTheShapefiles) {
    struct Case {
        std::string file, geometry, count;
    };
    const std::vector<Case> cases = {
        {"FaultModel001.shp", "Geometry: Polygon", "Feature Count: 3"},
        {"Station_2451.shp", "Geometry: Point", "Feature Count: 6"},
        {"ExtractPoint_2451.shp", "Geometry: Point", "Feature Count: 4"},
    };
    for (const Case& c : cases) {
        const RunResult r = testsupport::run({OGRINFO, "-so", "-al", at("example/case/" + c.file).string()});
        ASSERT_EQ(r.status, 0) << c.file << r.err;
        for (const std::string& want : {c.geometry, c.count})
            EXPECT_NE(r.out.find(want), std::string::npos) << c.file << " lacks " << want << "\n" << r.out;
    }
}

// Each shelf gauge lies on the row of one coastal point, 12 km out. The
// leading crest of the wave rising through +50 cm should take the time of a
// long wave, integral of dx / sqrt(g h) over the input depths, from the gauge
// to the point's cell. The level is picked well above the few centimetres by
// which the shelf and the coast sink with the rupture and then drain before
// the wave arrives: a 5 cm pick times that slow offset, not the wave.
TEST_F(Chain, WaveCrossesTheShelfAtTheLongWaveSpeed) {
    const AsciiGrid shelf = read_ascii(at("topo_shelf.asc"));
    const AsciiGrid coast = read_ascii(at("topo_coast.asc"));
    const auto gauges = read_points(at("stations.txt"));
    const auto points = read_points(at("coast_points.txt"));
    const Csv arrivals = read_csv(at(kOut + "Coastal-ArrivalTimeHeight.csv"));
    ASSERT_GE(arrivals.header.size(), 4u);
    ASSERT_EQ(arrivals.header[1], " -5cm");
    ASSERT_EQ(arrivals.header[2], "+ 5cm");
    ASSERT_EQ(arrivals.header[3], "+ 50cm");
    const double crest = 0.5;

    // Station series: the first time each column rises to the crest level.
    const std::vector<std::string> series = split_lines(read_file(at("stations_Z.txt")));
    std::vector<std::string> names;
    {
        std::istringstream head(series.at(0));
        std::string n;
        head >> n;
        while (head >> n) names.push_back(n);
    }
    std::map<std::string, double> gauge_arrival;
    for (size_t l = 1; l < series.size(); ++l) {
        std::istringstream in(series[l]);
        double t;
        in >> t;
        for (const std::string& n : names) {
            double z;
            in >> z;
            if (l == 1) {
                EXPECT_LT(std::fabs(z), 0.05) << n << " starts disturbed";
            }
            if (z >= crest && !gauge_arrival.count(n)) gauge_arrival[n] = t;
        }
    }

    const double g = 9.8;
    auto depth = [&](double x, double y) {
        return -(coast.contains(x, y) ? coast.nearest(x, y) : shelf.nearest(x, y));
    };
    const std::vector<std::pair<std::string, std::string>> pairs = {{"Gauge-Bay", "BayHead"},
                                                                    {"Gauge-Wall", "WallFront"},
                                                                    {"Gauge-North", "NorthPlain"},
                                                                    {"Gauge-South", "SouthPlain"}};
    for (const auto& [gauge, point] : pairs) {
        SCOPED_TRACE(point);
        ASSERT_TRUE(gauge_arrival.count(gauge));
        const Point gp = gauges.at(gauge), cp = points.at(point);
        // The point's cell centre in the coastal grid.
        const double x_end = coast.xc(static_cast<int>(std::floor((cp.x - coast.x0) / coast.cell + 0.5)));
        double predicted = 0;
        const double step = 5.0;
        for (double x = x_end; x < gp.x; x += step) {
            const double h = depth(std::min(x + step / 2, gp.x), cp.y);
            ASSERT_GT(h, 0.0) << "dry at x " << x;
            predicted += std::min(step, gp.x - x) / std::sqrt(g * h);
        }
        const double first = arrivals.rows.at(point).at(2);
        ASSERT_GE(first, 0.0) << "never reached";
        const double measured = first - gauge_arrival.at(gauge);
        EXPECT_NEAR(measured, predicted, 0.1 * predicted);
    }
}

TEST_F(Chain, MaximaArePositiveAtPointsFacingTheSource) {
    const Csv maxima = read_csv(at(kOut + "Coastal-MaxAbsHeight.csv"));
    const Csv arrivals = read_csv(at(kOut + "Coastal-ArrivalTimeHeight.csv"));
    ASSERT_EQ(maxima.rows.size(), 4u);
    for (const auto& [name, v] : maxima.rows) {
        EXPECT_GT(v.at(0), 0.0) << name;
        // The highest level comes once the wave has arrived.
        const std::vector<double>& t = arrivals.rows.at(name);
        EXPECT_GT(v.at(1), std::min(t.at(0) < 0 ? 1e30 : t.at(0), t.at(1) < 0 ? 1e30 : t.at(1))) << name;
    }
}

// The sea wall closes the plain between 2 km and 5 km north of the bay's axis
// (y -118000 to -115000) from the shoreline (x 60000) 2 km inland. Every land
// cell inside stays dry, while the low land (ground below 1 m) beside it on
// the same open coast floods.
TEST_F(Chain, WallKeepsItsPlainDryWhileLowLandBesideItFloods) {
    const AsciiGrid depth = read_ascii(at("depth.asc"));
    const AsciiGrid ground = read_ascii(at("topo_coast.asc"));
    ASSERT_EQ(depth.nx, ground.nx);
    ASSERT_EQ(depth.ny, ground.ny);
    int behind = 0, beside = 0, flooded = 0;
    for (int j = 0; j < depth.ny; ++j) {
        for (int i = 0; i < depth.nx; ++i) {
            const double x = depth.xc(i), y = depth.yc(j), d = depth.at(i, j), e = ground.at(i, j);
            if (x > 60000 || e < 0) continue;  // sea
            ASSERT_GE(d, 0.0) << "land cell at " << x << " " << y << " reported as sea";
            if (x > 58000 && y > -118000 && y < -115000) {
                ++behind;
                EXPECT_EQ(d, 0.0) << "wetted behind the wall at " << x << " " << y;
            } else if (e < 1.0 && (y > -115000 || y < -121500)) {
                ++beside;
                if (d > 0.0) ++flooded;
            }
        }
    }
    EXPECT_GT(behind, 100);
    EXPECT_GT(beside, 50);
    EXPECT_EQ(flooded, beside);
}

}  // namespace
