// Construction lines: reading the parameter file, and the wave-breaker map
// and heights of a small grid computed by hand.
#include "ConstLineParam.h"
#include "capture.h"

namespace {

using casegen::ConstLineParam;
using casegen::FaceInts;
using casegen::FaceValues;

// Lines of the error reports the tests expect on standard error, passed to block() in the order
// they must appear.
const std::string kClass = "ERROR:CONSTLINEPARAM OBJECT METHOD";
const std::string kReading = "  ERROR-DETAIL:Abnormal action at Reading File Method.";
const std::string kFormat = "  ERROR-DETAIL:You should check the Format of ConstLine Parameter File.";
const std::string kAttention = "  ERROR-DETAIL:Particular attention should be given to \"ConstLine Parameter File\".";

// Keeps the parameter object, ReadFile's result and the text it printed together, so a test can
// check all three after one load.
struct Loaded {
    ConstLineParam param;
    bool ok = false;
    Printed printed;
};

// Writes the text to cl.txt in the given directory and reads it through a ConstLineParam pointed
// at that path; ok is assigned inside the lambda because capture returns only what was printed.
Loaded load(const testsupport::TempDir& dir, const std::string& text) {
    testsupport::write_file(dir / "cl.txt", text);
    Loaded l{ConstLineParam(casegen::XML_CONSTLINE{(dir / "cl.txt").string()}), false, {}};
    l.printed = capture([&] { l.ok = l.param.ReadFile(); });
    return l;
}

// Shared parameter lines: a comment header, one id for each of types 0, 1 and 2, id 5 twice to
// show that the first line wins, id 7 with type 4, and id 9 with a rate of 1.5, which ReadFile
// accepts but SinkWB rejects on a face.
const std::string kParams =
    "# id rate type name\n"
    "1 0.0 0 wall\n"
    "2 0.5 1 dyke\n"
    "3 1.0 2 pier\n"
    "5 0.2 1 first\n"
    "5 0.8 2 second\n"
    "7 0.3 4 odd\n"
    "9 1.5 0 too-far\n";

TEST(ConstLineRead, FirstLineOfAnIdCounts) {
    testsupport::TempDir dir;
    // Adds a three-column line that ends in a tab (id 8) and a line whose rate is not a number and
    // whose name has several words (id 6).
    const Loaded l = load(dir, kParams + "8\t0.1 1\t\n6 x 2 name with words\n");
    ASSERT_TRUE(l.ok) << l.printed.err;
    EXPECT_EQ(l.printed.out, "\n>>>>>>>>>>>>> ConstLine Parameter File Input:\n<<<<<<<<<<<<<<<<<< Completed.\n");
    EXPECT_EQ(l.printed.err, "");
    // Ids 1, 2, 3, 5, 7 and 9 from kParams, with 5 counted once, plus 8 and 6 make eight entries;
    // the header line adds none.
    ASSERT_EQ(l.param.params.size(), 8u);
    EXPECT_EQ(l.param.params.at(5).rate, 0.2);
    EXPECT_EQ(l.param.params.at(5).type, 1);
    EXPECT_EQ(l.param.params.at(5).name, "first\n");  // the last column keeps the line end
    EXPECT_EQ(l.param.params.at(2).rate, 0.5);
    EXPECT_EQ(l.param.params.at(8).name, "\n");  // three columns and a tab before the line end
    EXPECT_EQ(l.param.params.at(6).rate, 0.0);   // no number
    // Only the first word of a multi-word name is kept, and without the line end, since more text
    // follows it.
    EXPECT_EQ(l.param.params.at(6).name, "name");
    EXPECT_FALSE(l.param.noFile);
}

TEST(ConstLineRead, ShortLinesAndMissingFile) {
    testsupport::TempDir dir;
    // Three short forms: three columns with no name, an empty line and a line of spaces; each sits
    // between two good lines and stops the read there.
    for (const std::string& bad : {std::string("2 0.5 1\n"), std::string("\n"), std::string("   \n")}) {
        const Loaded l = load(dir, "1 0.0 0 wall\n" + bad + "3 1.0 2 pier\n");
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.printed.err, block({kClass, kReading, kFormat}));
        EXPECT_EQ(l.param.params.size(), 1u);  // the lines before the bad one stay
    }
    // A path in the scratch directory that was never written, so opening fails and the report ends
    // with the system's reason.
    ConstLineParam missing(casegen::XML_CONSTLINE{(dir / "none.txt").string()});
    bool ok = true;
    const Printed p = capture([&] { ok = missing.ReadFile(); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.err, block({kClass, kReading, "  ERROR-DETAIL:Can not open file.", kAttention,
                            "  ERROR-DETAIL:Cause > " + (dir / "none.txt").string() + ": No such file or directory"}));
    // An XML element with no file name marks the object as having no file.
    EXPECT_TRUE(ConstLineParam(casegen::XML_CONSTLINE{}).noFile);
}

// A grid of 3 x 2 cells with its ground and the faces' ids and crests.
struct Faces {
    int id[3][2][2];
    double crest[3][2][2];
};

constexpr double kGround[3][2] = {{1.0, 3.0}, {2.0, 0.0}, {0.5, -1.0}};  // [i][j]

// [i][j][north, east]
constexpr Faces kFaces{
    {{{1, 2}, {1, 7}}, {{3, 4}, {2, 0}}, {{0, 5}, {3, 2}}},
    {{{6.0, 4.0}, {4.0, 1.0}}, {{5.0, 2.5}, {2.0, 9.0}}, {{7.0, 1.5}, {1.0, 3.0}}},
};

// Copies the constant ground, ids and crests into the vector types that MakeWBMap and SinkWB take;
// the map starts at 0 and heights at -7, a value no face should get, so an untouched face can be
// seen.
struct Grids {
    casegen::CellValues topo{3, std::vector<double>(2)};
    FaceInts ids{3, std::vector<std::array<int, 2>>(2)};
    FaceValues crests{3, std::vector<std::array<double, 2>>(2)};
    FaceInts map{3, std::vector<std::array<int, 2>>(2, {0, 0})};
    FaceValues heights{3, std::vector<std::array<double, 2>>(2, {-7.0, -7.0})};
    Grids() {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j) {
                topo[i][j] = kGround[i][j];
                for (int f = 0; f < 2; ++f) {
                    ids[i][j][f] = kFaces.id[i][j][f];
                    crests[i][j][f] = kFaces.crest[i][j][f];
                }
            }
    }
};

TEST(WaveBreakers, MapAndHeightsOfEachKindOfFace) {
    testsupport::TempDir dir;
    const Loaded l = load(dir, kParams);
    ASSERT_TRUE(l.ok);
    Grids g;
    EXPECT_TRUE(l.param.MakeWBMap(3, 2, g.ids, g.map));
    bool ok = false;
    const Printed p = capture([&] { ok = l.param.SinkWB(3, 2, 150.0, g.crests, g.ids, g.topo, g.heights); });
    EXPECT_TRUE(ok) << p.err;  // id 9 (rate 1.5) is on no face
    EXPECT_EQ(p.err, "");

    // Each row gives a face, its expected map code and its expected height. Type 0 maps to 100,
    // type 1 to 1, any other to 0, and every height fits ground + (crest − ground) × (1 − rate);
    // e.g. for the east face of (0,0), cells at 1.0 and 2.0 m give ground 2.0, and crest 4.0 with
    // rate 0.5 gives 3.0.
    struct Want {
        const char* face;
        int i, j, f;
        int code;
        double height;
    };
    // Ground of a face: the higher cell beside it; on the northern row and
    // the eastern column the cell's own.
    const Want table[] = {
        {"wall: intact crest", 0, 0, 0, 100, 6.0},
        {"dyke: half of the 2 m above ground 2", 0, 0, 1, 1, 2.0 + (4.0 - 2.0) * 0.5},
        {"pier sunk to its ground", 1, 0, 0, 0, 2.0},
        {"unknown id keeps its crest", 1, 0, 1, 0, 2.5},
        {"id 0", 2, 0, 0, 0, 0.0},
        {"eastern column, first line of id 5", 2, 0, 1, 1, 0.5 + (1.5 - 0.5) * (1.0 - 0.2)},
        {"northern row wall", 0, 1, 0, 100, 4.0},
        {"type 4 makes no code; crest below ground", 0, 1, 1, 0, 3.0 + (1.0 - 3.0) * (1.0 - 0.3)},
        {"northern row dyke", 1, 1, 0, 1, 0.0 + (2.0 - 0.0) * 0.5},
        {"id 0 on the crest 9", 1, 1, 1, 0, 0.0},
        {"northern row pier", 2, 1, 0, 0, -1.0},
        {"corner dyke", 2, 1, 1, 1, -1.0 + (3.0 + 1.0) * 0.5},
    };
    for (const Want& w : table) {
        EXPECT_EQ(g.map[w.i][w.j][w.f], w.code) << w.face;
        EXPECT_DOUBLE_EQ(g.heights[w.i][w.j][w.f], w.height) << w.face;
    }
}

TEST(WaveBreakers, RateOutOfRangeOnAFace) {
    testsupport::TempDir dir;
    const Loaded l = load(dir, kParams + "11 nan 1 broken\n");
    ASSERT_TRUE(l.ok);
    const std::string sinkBlock = block({kClass, "  ERROR-DETAIL:Abnormal action at SinkRate().", kAttention, kFormat});
    // Ids 9 (rate 1.5) and 11 (NaN rate) both load; each is put in turn on the north face of (1,1)
    // so that SinkWB meets it there.
    for (const int badId : {9, 11}) {
        Grids g;
        g.ids[1][1][0] = badId;
        EXPECT_TRUE(l.param.MakeWBMap(3, 2, g.ids, g.map));  // the map tests no rate
        EXPECT_EQ(g.map[1][1][0], badId == 9 ? 100 : 1);
        bool ok = true;
        // The whole call returns false with a single SinkRate report for the bad face.
        const Printed p = capture([&] { ok = l.param.SinkWB(3, 2, 0.0, g.crests, g.ids, g.topo, g.heights); });
        EXPECT_FALSE(ok) << badId;
        EXPECT_EQ(p.err, sinkBlock);
        EXPECT_DOUBLE_EQ(g.heights[0][1][0], 4.0);  // faces before the bad one are done
        EXPECT_EQ(g.heights[1][1][1], -7.0);        // faces after it are not
    }
}

TEST(WaveBreakers, WithoutParameterFileEveryIdKeepsItsCrest) {
    // With no parameter file no face gets a map code, yet SinkWB still succeeds: id 0 gives height
    // 0, and any other id keeps its crest.
    const ConstLineParam none{casegen::XML_CONSTLINE{}};
    Grids g;
    EXPECT_TRUE(none.MakeWBMap(3, 2, g.ids, g.map));
    EXPECT_TRUE(none.SinkWB(3, 2, 0.0, g.crests, g.ids, g.topo, g.heights));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            for (int f = 0; f < 2; ++f) {
                EXPECT_EQ(g.map[i][j][f], 0);
                EXPECT_EQ(g.heights[i][j][f], kFaces.id[i][j][f] == 0 ? 0.0 : kFaces.crest[i][j][f]);
            }
}

}  // namespace
