// The land map: fixtures drawn as pictures, a literal sweep of the rule as an
// independent reference on random grids, and the tide level coded in a land
// map file's name.
#include <random>

#include "Region.h"
#include "ShoreSteps.h"
#include "capture.h"

namespace {

using casegen::CellValues;
using casegen::FaceInts;
using casegen::Region;

// A grid drawn north row first. Cell rows and face rows alternate. In a cell
// row the character 2i is cell i and 2i + 1 its east face; in a face row the
// character 2i is the north face of cell i of the cell row below it.
// Cells: '.' -5 m, ',' -0.4 m, '0' 0 m, 'l' 0.5 m, 'L' 1.5 m, '#' 5 m.
// Faces: ' ' open; '|' and '-' a construction line with a wave breaker; '!'
// and '~' a construction line whose wave breaker has sunk (construction id
// only).
struct Drawn {
    // Grid size in cells, the ground heights [i][j], and the construction-id and wave-breaker maps
    // [i][j][north, east].
    int nx = 0, ny = 0;
    CellValues topo;
    FaceInts cld, wbm;
};

// Builds a grid from the picture: 2ny − 1 rows of 2nx − 1 characters give ny = (rows + 1) / 2 and
// nx = (width + 1) / 2, e.g. 11 rows of 13 characters make 7 × 6 cells.
Drawn draw(const std::vector<std::string>& art) {
    Drawn d;
    d.ny = static_cast<int>(art.size() + 1) / 2;
    d.nx = static_cast<int>(art[0].size() + 1) / 2;
    d.topo.assign(d.nx, std::vector<double>(d.ny));
    d.cld.assign(d.nx, std::vector<std::array<int, 2>>(d.ny, {0, 0}));
    d.wbm = d.cld;
    // Every construction-line character gets construction id 7; only '|' and '-' also get
    // wave-breaker code 100, so '!' and '~' block the first pass but not the tide pass.
    auto face = [&](char c, int i, int j, int f) {
        d.cld[i][j][f] = c == '|' || c == '-' || c == '!' || c == '~' ? 7 : 0;
        d.wbm[i][j][f] = c == '|' || c == '-' ? 100 : 0;
    };
    for (size_t r = 0; r < art.size(); ++r) {
        // Padding lets short or empty rows read as open faces and, in cell rows, as 5 m cells.
        const std::string row = art[r] + std::string(2 * d.nx, ' ');
        if (r % 2 == 0) {
            // Row r = 0 is the northern row, so the cell row r/2 from the top is j = ny − 1 − r/2.
            const int j = d.ny - 1 - static_cast<int>(r / 2);
            for (int i = 0; i < d.nx; ++i) {
                const char c = row[2 * i];
                d.topo[i][j] = c == '.'   ? -5.0
                               : c == ',' ? -0.4
                               : c == '0' ? 0.0
                               : c == 'l' ? 0.5
                               : c == 'L' ? 1.5
                                          : 5.0;
                face(row[2 * i + 1], i, j, 1);
            }
        } else {
            // A face row lies between two cell rows; its faces are the north faces of the row
            // below, one j lower than the row above.
            const int j = d.ny - 1 - static_cast<int>(r / 2) - 1;
            for (int i = 0; i < d.nx; ++i) face(row[2 * i], i, j, 0);
        }
    }
    return d;
}

// A land map as digits, north row first.
std::vector<std::string> picture(const CellValues& v) {
    std::vector<std::string> rows;
    const int nx = static_cast<int>(v.size()), ny = static_cast<int>(v[0].size());
    for (int j = ny - 1; j >= 0; --j) {
        std::string row;
        // Any value other than 0, 1 or 2 shows as '?', so a cell the rule leaves unresolved fails
        // the comparison.
        for (int i = 0; i < nx; ++i) row += v[i][j] == 0.0 ? '0' : v[i][j] == 1.0 ? '1' : v[i][j] == 2.0 ? '2' : '?';
        rows.push_back(row);
    }
    return rows;
}

// Runs MakeLandMap on an LSM region sized to the grid and expects it to succeed with no output;
// the land map comes back as the region's grid values.
CellValues made(const CellValues& topo, const FaceInts& cld, const FaceInts& wbm, int tideCm) {
    casegen::XML_REGION e;
    e.RegionName = "r";
    Region lsm(casegen::LSM, e);
    lsm.Set2dStruct(static_cast<int>(topo.size()), static_cast<int>(topo[0].size()), 0.0, 0.0, 10.0);
    lsm.Make2dStruct();
    bool ok = false;
    const Printed p = capture([&] { ok = lsm.MakeLandMap(topo, cld, wbm, tideCm); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.out + p.err, "");
    return lsm.grid.values;
}

// The land-map rule, literally: border seeds, then sweeps over the interior columns
// west to east and rows south to north until a sweep changes nothing, the
// eight neighbours tested through the faces of the pass.
CellValues swept(const CellValues& topo, const FaceInts& cld, const FaceInts& wbm, int tideCm) {
    // v starts at -1 for cells below 0 m and at 1 for the rest; e holds the heights as float, and
    // every comparison with zero and the tide uses it.
    const int nx = static_cast<int>(topo.size()), ny = static_cast<int>(topo[0].size());
    std::vector<std::vector<float>> e(nx, std::vector<float>(ny));
    CellValues v(nx, std::vector<double>(ny));
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            e[i][j] = static_cast<float>(topo[i][j]);
            v[i][j] = e[i][j] < 0.0f ? -1 : 1;
        }
    // Border cells below 0 m are the sea seeds (0); border cells never change after this, since
    // the sweeps touch only interior cells.
    for (int i = 0; i < nx; ++i)
        for (int j : {0, ny - 1})
            if (e[i][j] < 0.0f) v[i][j] = 0;
    for (int j = 0; j < ny; ++j)
        for (int i : {0, nx - 1})
            if (e[i][j] < 0.0f) v[i][j] = 0;

    // The first pass reads faces from the construction ids and the tide pass from the wave-breaker
    // map; only a face whose code is 0 is open.
    const FaceInts* faces = &cld;
    auto N = [&](int i, int j) { return (*faces)[i][j][0] == 0; };
    auto E = [&](int i, int j) { return (*faces)[i][j][1] == 0; };
    // A cell is reached from a side neighbour through their shared face, and from a diagonal
    // neighbour if either two-face path around the corner is open, e.g. from the south-west
    // through the north face of (i-1,j-1) then the east face of (i-1,j), or through the east face
    // of (i-1,j-1) then the north face of (i,j-1).
    auto reaches = [&](int i, int j, auto wet) {
        return (wet(v[i][j - 1]) && N(i, j - 1)) || (wet(v[i + 1][j]) && E(i, j)) || (wet(v[i][j + 1]) && N(i, j)) ||
               (wet(v[i - 1][j]) && E(i - 1, j)) ||
               (wet(v[i - 1][j - 1]) && ((N(i - 1, j - 1) && E(i - 1, j)) || (N(i, j - 1) && E(i - 1, j - 1)))) ||
               (wet(v[i + 1][j - 1]) && ((N(i + 1, j - 1) && E(i, j)) || (N(i, j - 1) && E(i, j - 1)))) ||
               (wet(v[i + 1][j + 1]) && ((N(i + 1, j) && E(i, j)) || (N(i, j) && E(i, j + 1)))) ||
               (wet(v[i - 1][j + 1]) && ((N(i - 1, j) && E(i - 1, j)) || (N(i, j) && E(i - 1, j + 1))));
    };
    // Repeats full sweeps until one marks nothing; a mark made early in a sweep can already spread
    // later in the same sweep. A grid under 3 cells in either direction has no interior, so
    // nothing changes.
    auto sweepUntilStill = [&](auto candidate, double mark, auto wet) {
        for (bool changed = true; changed;) {
            changed = false;
            for (int i = 1; i <= nx - 2; ++i)
                for (int j = 1; j <= ny - 2; ++j)
                    if (candidate(i, j) && reaches(i, j, wet)) {
                        v[i][j] = mark;
                        changed = true;
                    }
        }
    };
    // First pass: below-zero cells joined to a seed become sea; those still at -1 are enclosed and
    // turn to land.
    sweepUntilStill([&](int i, int j) { return v[i][j] == -1; }, 0, [](double x) { return x == 0; });
    for (auto& column : v)
        for (double& x : column)
            if (x == -1) x = 1;
    // The tide in metres is taken off every height, e.g. 100 cm makes an 'l' cell 0.5 − 1.0 = −0.5
    // m, below zero, while an 'L' cell stays at 0.5 m.
    const float tide = static_cast<float>(tideCm * 0.01);
    for (auto& column : e)
        for (float& x : column) x = x - tide;
    faces = &wbm;
    // Tide pass: land cells below the tide are flooded (2) when reached from the sea or from cells
    // already flooded.
    sweepUntilStill([&](int i, int j) { return v[i][j] == 1 && e[i][j] < 0.0f; }, 2,
                    [](double x) { return x == 0 || x == 2; });
    return v;
}

// A named drawing, the tide in centimetres and the expected land map, north row first.
struct Fixture {
    const char* name;
    int tideCm;
    std::vector<std::string> art;
    std::vector<std::string> want;
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

class LandMapFixture : public testing::TestWithParam<Fixture> {};

// Both MakeLandMap and the literal sweep must give the drawn map, so each fixture also checks the
// reference.
TEST_P(LandMapFixture, GivesTheDrawnMap) {
    const Fixture& f = GetParam();
    const Drawn d = draw(f.art);
    const CellValues got = made(d.topo, d.cld, d.wbm, f.tideCm);
    EXPECT_EQ(picture(got), f.want);
    EXPECT_EQ(picture(swept(d.topo, d.cld, d.wbm, f.tideCm)), f.want);
}

INSTANTIATE_TEST_SUITE_P(
    Drawn, LandMapFixture,
    testing::Values(Fixture{"basin ringed by land stays land",
                            0,
                            {". . . . . . .", "", ". # # # # # .", "", ". # . . . # .", "", ". # . . . # .", "",
                             ". # # # # # .", "", ". . . . . . ."},
                            {"0000000", "0111110", "0111110", "0111110", "0111110", "0000000"}},
                    Fixture{"basin ringed by sunk construction lines: land, then flooded by the tide pass",
                            0,
                            {". . . . . .", "", ". . . . . .", "    ~ ~", ". .!. .!. .", "    ~ ~", ". . . . . .", "",
                             ". . . . . ."},
                            {"000000", "000000", "002200", "000000", "000000"}},
                    Fixture{"basin ringed by wave breakers stays land",
                            0,
                            {". . . . . .", "", ". . . . . .", "    - -", ". .|. .|. .", "    - -", ". . . . . .", "",
                             ". . . . . ."},
                            {"000000", "000000", "001100", "000000", "000000"}},
                    Fixture{"basin leaks through a corner",
                            0,
                            {". . . . . .", "", ". # # # # .", "", ". # . . # .", "", ". # . . # .", "", ". # # # . .",
                             "", ". . . . . ."},
                            {"000000", "011110", "010010", "010010", "011100", "000000"}},
                    Fixture{"corner with one path around it closed still leaks",
                            0,
                            {". . . . . .", "", ". # # # # .", "", ". # . . # .", "", ". # . .|# .", "", ". # # # . .",
                             "", ". . . . . ."},
                            {"000000", "011110", "010010", "010010", "011100", "000000"}},
                    Fixture{"corner with both paths around it closed holds",
                            0,
                            {". . . . . .", "", ". # # # # .", "", ". # . . # .", "", ". # . .|# .", "      -",
                             ". # # # . .", "", ". . . . . ."},
                            {"000000", "011110", "011110", "011110", "011100", "000000"}},
                    Fixture{"channel from the southern border winding north, west and back south",
                            0,
                            {"# # # # # # # # #", "", "# . . . . . . . #", "", "# . # # # # # . #", "",
                             "# . # . . . # . #", "", "# . # . # . # . #", "", "# . # # # . # . #", "",
                             "# . . . . . # . #", "", "# # # # # # # . #"},
                            {"111111111", "100000001", "101111101", "101000101", "101010101", "101110101", "100000101",
                             "111111101"}},
                    Fixture{"channel from the northern border running south, then west and north",
                            0,
                            {"# # # # # # . # #", "", "# . . . # # . # #", "", "# . # . # # . # #", "",
                             "# . # . # # . # #", "", "# . # . . . . # #", "", "# # # # # # # # #"},
                            {"111111011", "100011011", "101011011", "101011011", "101000011", "111111111"}},
                    Fixture{"tide floods low land joined to the sea, not past a wave breaker",
                            100,
                            {"# # # # # # # #", "", ". l l l|l l # #", "", ". l 0 # # # # #", "", ". , l # L # # #", "",
                             ". l l l!l l # #", "", ". . l # # # # #", "", ". . l # # # # #"},
                            {"11111111", "02221111", "02211111", "00211111", "02222211", "00211111", "00111111"}},
                    Fixture{"no tide: low land stays land",
                            0,
                            {"# # # # # # # #", "", ". l l l|l l # #", "", ". l 0 # # # # #", "", ". , l # L # # #", "",
                             ". l l l!l l # #", "", ". . l # # # # #", "", ". . l # # # # #"},
                            {"11111111", "01111111", "01111111", "00111111", "01111111", "00111111", "00111111"}},
                    Fixture{"no sea on the border: all land, whatever the tide",
                            100,
                            {"# # # #", "", "# . l #", "", "# # # #"},
                            {"1111", "1111", "1111"}},
                    Fixture{"border cells only: sea below 0 m, land otherwise even below the tide",
                            100,
                            {". l", "", ", #", "", "l ."},
                            {"01", "01", "10"}},
                    Fixture{"one row", 100, {". l , # 0"}, {"01011"}}),
    [](const testing::TestParamInfo<Fixture>& i) { return "fixture" + std::to_string(i.index); });

// Random grids: the fill and the literal sweeps agree.
TEST(LandMap, AgreesWithRepeatedSweepsOnRandomGrids) {
    // A fixed seed makes every trial repeatable, so a failing trial number can be rerun.
    std::mt19937 rng(20240611);
    const double heights[] = {-3.0, -1.0, -0.3, 0.0, 0.3, 1.0, 3.0};
    const int tides[] = {-50, 0, 50, 120};
    int tideCells = 0;
    for (int trial = 0; trial < 400; ++trial) {
        // Sizes from 1 to 14 cells each way include grids with no interior.
        const int nx = 1 + static_cast<int>(rng() % 14), ny = 1 + static_cast<int>(rng() % 14);
        const int tide = tides[rng() % 4];
        // lowShare, in sixths, biases a grid toward the three negative heights; wallShare, in
        // tenths, sets how often a face gets a construction id of 1 to 3 and, separately, a
        // wave-breaker code.
        const unsigned lowShare = rng() % 6, wallShare = rng() % 5;
        CellValues topo(nx, std::vector<double>(ny));
        FaceInts cld(nx, std::vector<std::array<int, 2>>(ny)), wbm = cld;
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j) {
                topo[i][j] = rng() % 6 < lowShare ? heights[rng() % 3] : heights[rng() % 7];
                for (int f = 0; f < 2; ++f) {
                    cld[i][j][f] = rng() % 10 < wallShare ? 1 + static_cast<int>(rng() % 3) : 0;
                    wbm[i][j][f] = rng() % 10 < wallShare ? 100 : 0;
                }
            }
        const CellValues want = swept(topo, cld, wbm, tide);
        ASSERT_EQ(picture(made(topo, cld, wbm, tide)), picture(want)) << "trial " << trial;
        for (const auto& column : want)
            for (double x : column) tideCells += x == 2.0;
    }
    EXPECT_GT(tideCells, 100);  // the tide pass had work to do
}

// A land-map path, the XML tide in centimetres and the detail lines expected; kNoTag means no tide
// tag was found, kDiffers that the tag's value is not the tide.
struct TideName {
    std::string path;
    int tideCm;
    std::string lines;  // detail lines after the action line; empty: accepted
};

const std::string kAction = "  ERROR-DETAIL:Abnormal action at Check Tide Method.";
const std::string kNoTag = "  ERROR-DETAIL:Particular attention should be given to \"Land Map file Name\" .";
const std::string kDiffers =
    "  ERROR-DETAIL:TideWaterLevel(XML file)& Land Map File Name is INCONSISTENCY .\n"
    "  ERROR-DETAIL:Particular attention should be given to \"XML file \" and \"Land Map file Name\" .";

TEST(LandMapName, TideLevelInTheBaseName) {
    const std::vector<TideName> table{
        {"LSM_P150.bin", 150, ""},
        {"LSM_M050.bin", -50, ""},
        {"maps/LSM_P000.asc", 0, ""},
        {"LSM_P150_M050.bin", 150, ""},  // "_P" wins over "_M"
        {"LSM_P15.bin", 15, ""},
        {"LSM_M050_P020.bin", 20, ""},
        {"LSM_P1500.bin", 150, ""},         // three characters at most
        {"work_P1/LSM_M050.bin", -50, ""},  // a directory never codes the tide
        {"run_P150/LSM_M050.bin", 150, kDiffers},
        {"run_P150/land.bin", 150, kNoTag},
        {"LSM_p150.bin", 150, kNoTag},
        {"LSM_P150.bin", 151, kDiffers},
        {"LSM_M050.bin", 50, kDiffers},
    };
    // The table shows the rules: a tag is '_P' or '_M' in the base name followed by up to three
    // digits, '_P' is looked for first, a lower-case letter is no tag, and a tag in a directory is
    // ignored, e.g. 'LSM_P1500' reads as 150.
    for (const TideName& t : table) {
        casegen::XML_REGION e;
        e.LandMap.FileName = t.path;
        Region lsm(casegen::LSM, e);
        bool ok = false;
        const Printed p = capture([&] { ok = lsm.CheckFileNameTide(t.tideCm); });
        EXPECT_EQ(ok, t.lines.empty()) << t.path;
        // A rejected name prints one framed block: the class line, the action line, then the row's
        // detail lines.
        const std::string want = t.lines.empty() ? ""
                                                 : kFrame + "\nERROR:REGION OBJECT METHOD\n" + kAction + "\n" +
                                                       t.lines + "\n" + kFrame + "\n";
        EXPECT_EQ(p.err, want) << t.path;
        EXPECT_EQ(p.out, "") << t.path;
    }
}

// A topography region fails even with a matching tag and prints only the class and action lines,
// with no detail.
TEST(LandMapName, OnlyALandMapCarriesATide) {
    casegen::XML_REGION e;
    e.Topography.FileName = "TPG_P150.bin";
    Region tpg(casegen::TPG, e);
    bool ok = true;
    const Printed p = capture([&] { ok = tpg.CheckFileNameTide(150); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.err, block({"ERROR:REGION OBJECT METHOD", kAction}));
}

// Truncation is toward zero, so 150.9 gives 150 and −50.7 gives −50; values beyond the int range
// clamp to its limits.
TEST(LandMapName, TideTruncatedTowardZeroToWholeCentimetres) {
    const std::pair<double, int> table[] = {
        {150.9, 150}, {-50.7, -50}, {0.99, 0}, {1e12, 2147483647}, {-1e12, -2147483647 - 1}};
    for (const auto& [xml, cm] : table) EXPECT_EQ(casegen::TideCentimetres(xml), cm) << xml;
}

}  // namespace
