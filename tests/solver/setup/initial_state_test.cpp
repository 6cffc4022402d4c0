// Initial state of the set-up: depths, land map, initial level and total
// depth by land-map value, walls and face depths, land records.
#include <gtest/gtest.h>

#include "case_fixture.h"
#include "stepping/face_depths.h"

using fixture::CaseText;
using fixture::RegionBlock;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// A grid of three equal rows holding v (a top-level region needs 3 x 3
// cells at least for its open boundary); a row shorter than 3 is padded
// with its last value. Row 1 holds cells 1..v.size() as in a single row.
template <class T>
std::vector<T> three_rows(std::vector<T> v, size_t per_cell = 1) {
    while (v.size() < 3 * per_cell) v.push_back(v.back());
    std::vector<T> g;
    for (int j = 0; j < 3; ++j) g.insert(g.end(), v.begin(), v.end());
    return g;
}

void row_grid(const std::filesystem::path& p, const std::vector<float>& v) {
    const auto g = three_rows(v);
    testsupport::write_grid(p, 1000.0, 2000.0, static_cast<int32_t>(g.size() / 3), 3, 90.0f, g);
}

// Lines "region :" r and the next one.
std::vector<std::string> region_lines(const std::vector<std::string>& lines, int r) {
    const std::string head = "region :" + std::string(10 - std::to_string(r).size(), ' ') + std::to_string(r);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == head) return {lines[i], lines[i + 1]};
    return {};
}

}  // namespace

// Three top-level regions of three equal rows each, tide 0.5 m (50 cm):
// region 1 linear, region 2 non-linear with a land map, walls and crest
// heights, region 3 land only. Hand-computed values of the set-up.
TEST(InitialState, LevelsAndDepthsByRegionKindAndLandMap) {
    TempDir dir;
    // Region 1 (linear): 10.5 m deep; at the tide level; 2.5 m; 2.6 m; 10.5 m.
    row_grid(dir / "t1.bin", {-10.0f, 0.5f, -2.0f, -2.1f, -10.0f});
    row_grid(dir / "z1.bin", {0.0f, 1.0f, 1.0f, 1.0f, 5e-6f});
    // Region 2 (non-linear): 0.5 m deep sea twice, land 3 m above the tide
    // with land map 1, 2 and 5, and sea with a tiny height.
    row_grid(dir / "t2.bin", {0.0f, 0.0f, 3.5f, 3.5f, 3.5f, 0.0f});
    row_grid(dir / "z2.bin", {-0.6f, -0.4f, 0.0f, 4.0f, 4.0f, 5e-11f});
    row_grid(dir / "lm2.bin", {0.0f, 0.0f, 1.0f, 2.0f, 5.0f, 0.0f});
    // A wall (type 1) on the east face of cell 1 with crest 1.0 m above the
    // still water; crest heights on faces without a wall are ignored.
    std::vector<int32_t> ir(12, 0);
    ir[1] = 1;
    testsupport::write_grid_int(dir / "ir2.bin", 1000.0, 2000.0, 6, 3, 90.0f, three_rows(ir, 2));
    std::vector<float> wbh(12, 9.0f);
    wbh[1] = 1.5f;
    testsupport::write_grid(dir / "wbh2.bin", 1000.0, 2000.0, 6, 3, 90.0f, three_rows(wbh, 2));
    row_grid(dir / "t3.bin", {1.0f, 1.0f});

    CaseText t;
    t.tide = "50.000000";
    t.total = "0.000000";
    t.arrival3 = "1 thr.txt";
    t.li_setting = "1 0.000 60.000";
    write_file(dir / "thr.txt", "10\n20\n");
    RegionBlock r1;
    r1.tpg = "t1.bin";
    r1.iwh = "z1.bin";
    RegionBlock r2 = r1;
    r2.number = 2;
    r2.nl = 1;
    r2.tpg = "t2.bin";
    r2.iwh = "z2.bin";
    r2.lm = "lm2.bin";
    r2.ir = "ir2.bin";
    r2.wbh = "wbh2.bin";
    RegionBlock r3;
    r3.number = 3;
    r3.tpg = "t3.bin";
    t.regions = {r1, r2, r3};
    fixture::write_case(dir / "c.txt", t);
    auto l = fixture::load_case(dir.path(), "c.txt");
    ASSERT_EQ(l->status, 0) << l->out.str();
    const auto lines = l->lines();

    const auto& a = l->s.ts.region(1);
    EXPECT_EQ(a.hini[1], 10.5f);
    EXPECT_EQ(a.hz[1], 10.5f);
    EXPECT_EQ(a.hini[2], 0.0f);
    const std::vector<float> lm1 = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f}, z1 = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(a.lm[k], lm1[k - 1]) << k;
        EXPECT_EQ(a.z[0][k], z1[k - 1]) << k;
        EXPECT_EQ(a.z[1][k], z1[k - 1]) << k;
    }
    // A linear region keeps no total depth, friction, walls, face depths or
    // land records: it never reads them.
    EXPECT_TRUE(a.dz[0].empty() && a.dz[1].empty() && a.dm[0].empty() && a.dn[1].empty());
    EXPECT_TRUE(a.fm.empty() && a.ir.empty() && a.wbh.empty() && a.bt.empty());
    EXPECT_TRUE(a.maxsd.empty() && a.maxsdarrt.empty() && a.sdarrt.empty());
    EXPECT_EQ(a.lm.size(), a.z[0].size());  // the land map is read by every region's monitor
    EXPECT_EQ(region_lines(lines, 1),
              (std::vector<std::string>{"region :         1", "   max  z=      1.0000   min  z=      0.0000"}));

    const auto& b = l->s.ts.region(2);
    struct Cell {
        float z, dz, zmax, zmin;
    };
    // The extremes start at the initial level, also on dry cells.
    const Cell want[] = {{-0.5f, 0.0f, -0.5f, -0.5f}, {-0.4f, 0.5f - 0.4f, -0.4f, -0.4f}, {3.0f, 0.0f, 3.0f, 3.0f},
                         {4.0f, 1.0f, 4.0f, 4.0f},    {3.0f, 0.0f, 3.0f, 3.0f},           {0.0f, 0.5f, 0.0f, 0.0f}};
    for (int k = 1; k <= 6; ++k) {
        const Cell& w = want[k - 1];
        EXPECT_EQ(b.z[0][k], w.z) << k;
        EXPECT_EQ(b.z[1][k], w.z) << k;
        EXPECT_EQ(b.dz[0][k], w.dz) << k;
        EXPECT_EQ(b.dz[1][k], w.dz) << k;
        EXPECT_EQ(b.zmax[k], w.zmax) << k;
        EXPECT_EQ(b.zmin[k], w.zmin) << k;
        EXPECT_EQ(b.fm[k], 0.025f) << k;
    }
    EXPECT_EQ(region_lines(lines, 2),
              (std::vector<std::string>{"region :         2", "   max  z=      0.0000   min  z=     -0.5000"}));
    // Crest depth (0.5 - 1.5) on the wall face, 0 elsewhere; the wall face's
    // depth is the least of the cells and the crest, others the mean.
    for (int f = 1; f <= 12; ++f) EXPECT_EQ(b.bt[f], f == 2 ? -1.0f : 0.0f) << f;
    EXPECT_EQ(b.hm[1], -1.0f);
    EXPECT_EQ(b.hm[2], (0.5f + -3.0f) * 0.5f);
    EXPECT_EQ(b.hm[6], 0.0f);  // last column: not written
    // Land records: -999 on sea cells, 0 / -99 on land cells, per threshold.
    const bool sea[] = {true, true, false, false, false, true};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(b.maxsd[k], sea[k - 1] ? -999.0f : 0.0f) << k;
        EXPECT_EQ(b.maxsdarrt[k], sea[k - 1] ? -999.0f : -99.0f) << k;
        for (int th = 1; th <= 2; ++th)
            EXPECT_EQ(b.sdarrt[static_cast<size_t>((k - 1) * 2 + th)], sea[k - 1] ? -999.0f : -99.0f);
    }

    EXPECT_EQ(region_lines(lines, 3),
              (std::vector<std::string>{"region :         3", "   max  z=  -9999.0000   min  z=   9999.0000"}));
    // The increments are consumed by the set-up.
    for (const auto& rs : l->s.ts.regions)
        for (int k = 1; k <= rs.cnum; ++k) {
            EXPECT_EQ(rs.upz[k], 0.0f);
            EXPECT_EQ(rs.vrt[k], 0.0f);
        }
}

TEST(InitialState, SinglePrecisionTideDecidesLandOrSea) {
    // 30 cm becomes 0.01f * 30 = 0.29999998f: a ground 0.29999998 m above
    // the still water is land (depth 0), one float lower is sea.
    struct Case {
        float ground;
        const char* level_line;
    } cases[] = {
        {0.29999998f, "   max  z=  -9999.0000   min  z=   9999.0000"},
        {0.29999995f, "   max  z=      0.0000   min  z=      0.0000"},
        {0.3f, "   max  z=  -9999.0000   min  z=   9999.0000"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        row_grid(dir / "t.bin", {c.ground});
        CaseText t;
        t.tide = "30.000000";
        t.total = "0.000000";
        RegionBlock r1;
        r1.tpg = "t.bin";
        t.regions = {r1};
        fixture::write_case(dir / "c.txt", t);
        auto l = fixture::load_case(dir.path(), "c.txt");
        ASSERT_EQ(l->status, 0) << l->out.str();
        EXPECT_EQ(region_lines(l->lines(), 1)[1], c.level_line) << c.ground;
    }
}

TEST(InitialState, FaceDepthsWithAndWithoutWalls) {
    // 3 x 2 cells; depths row 1: 5 3 4, row 2: 1 2 6.
    const float hz[] = {0, 5, 3, 4, 1, 2, 6};
    struct Case {
        const char* what;
        int face;  // 2k east face of cell k, 2k-1 its north face
        int32_t ir;
        float bt;
        bool east;
        int k;
        float depth;
    } cases[] = {
        {"no wall, east", 2, 0, 0.0f, true, 1, 4.0f},
        {"wall type 1, crest 2.0", 2, 1, 2.0f, true, 1, 2.0f},
        {"wall crest above both cells", 2, 100, 9.0f, true, 1, 3.0f},
        {"failed wall", 2, -1, 2.0f, true, 1, 4.0f},
        {"no wall, north", 1, 0, 0.0f, false, 1, 3.0f},
        {"wall type 2, north", 1, 2, 0.5f, false, 1, 0.5f},
    };
    for (const Case& c : cases) {
        std::vector<float> hm(7, -7.0f), hn(7, -7.0f), bt(13, 0.0f);
        std::vector<int32_t> ir(13, 0);
        ir[static_cast<size_t>(c.face)] = c.ir;
        bt[static_cast<size_t>(c.face)] = c.bt;
        surge::calhmn({1, 3, 3, 1, 2, 2}, hz, hm.data(), hn.data(), ir.data(), bt.data());
        EXPECT_EQ(c.east ? hm[static_cast<size_t>(c.k)] : hn[static_cast<size_t>(c.k)], c.depth) << c.what;
        EXPECT_EQ(hm[3], -7.0f) << c.what;  // last column
        EXPECT_EQ(hm[6], -7.0f) << c.what;
        for (int k = 4; k <= 6; ++k) EXPECT_EQ(hn[static_cast<size_t>(k)], -7.0f) << c.what;  // last row
        EXPECT_EQ(hm[5], 4.0f) << c.what;
        EXPECT_EQ(hn[3], 5.0f) << c.what;
    }
}
