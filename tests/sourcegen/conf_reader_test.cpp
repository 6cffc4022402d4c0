#include <gtest/gtest.h>

#include "ConfReader.h"
#include "sg_test_util.h"
#include "test_support.h"

namespace {

using sourcegen::ConfReader;
using testsupport::TempDir;

using Read = sgtest::Outcome;

Read read_conf(ConfReader& r) {
    return sgtest::captured([&] { return r.readParam(); });
}

Read read_text(const TempDir& dir, const std::string& text, ConfReader& r) {
    testsupport::write_file(dir / "conf.txt", text);
    r = ConfReader((dir / "conf.txt").string());
    return read_conf(r);
}

TEST(ConfReader, ReadsEveryItemInOrder) {
    TempDir dir;
    sgtest::Conf c;
    c.tolerance = "0.010000";
    c.horizontal = "1";
    c.filter = "1";
    c.faultCoord = "1";
    c.faultFile = "faults/F1.txt";
    c.linearType = "1";
    c.linearHeight = "2.500000";
    c.linearWidth = "1000.000000";
    c.regions = {{2, "R02", 1, 0, "P/TPG_R02.bin"}, {1, "R01", 0, 0, "P/TPG_R01.bin"}};
    ConfReader r("");
    const Read got = read_text(dir, c.text(), r);
    ASSERT_TRUE(got.ok) << got.err;
    EXPECT_EQ(r.projectName, "P");
    EXPECT_EQ(r.destDir, "P/out");
    EXPECT_DOUBLE_EQ(r.tolerance, 0.01);
    EXPECT_EQ(r.horizontalFlag, 1);
    EXPECT_EQ(r.hydraulicFilterFlag, 1);
    ASSERT_EQ(r.faults.size(), 1u);
    EXPECT_EQ(r.faults[0].coordType, 1);
    EXPECT_EQ(r.faults[0].fileName, "faults/F1.txt");
    EXPECT_EQ(r.linear.type, 1);
    EXPECT_DOUBLE_EQ(r.linear.height, 2.5);
    EXPECT_DOUBLE_EQ(r.linear.width, 1000.0);
    // The map yields region 1 first whatever the order of the blocks.
    ASSERT_EQ(r.regions.size(), 2u);
    EXPECT_EQ(r.regions.begin()->first, 1);
    EXPECT_EQ(r.regions.at(1).regionName, "R01");
    EXPECT_EQ(r.regions.at(2).baseRegionNo, 1);
    EXPECT_EQ(r.regions.at(2).topographyFile, "P/TPG_R02.bin");
    // Every value is echoed on its own line; the region count is not.
    EXPECT_EQ(got.out, ">>>>>>>>> Read Conf File : " + (dir / "conf.txt").string() +
                           "\nP\nP/out\n0.010000\n1\n1\n1\nfaults/F1.txt\n1\n2.500000\n1000.000000\n"
                           "2\nR02\n1\n0\nP/TPG_R02.bin\n1\nR01\n0\n0\nP/TPG_R01.bin\n");
}

TEST(ConfReader, ValueIsTheFirstTokenOfItsLine) {
    TempDir dir;
    sgtest::Conf c;
    c.tolerance = "0.5 metres of uplift";
    c.faultFile = "my fault.txt";
    c.count = "1 # one region";
    c.regions[0].name = "R01\tnorth";
    ConfReader r("");
    const Read got = read_text(dir, c.text(), r);
    ASSERT_TRUE(got.ok) << got.err;
    EXPECT_DOUBLE_EQ(r.tolerance, 0.5);
    EXPECT_EQ(r.faults[0].fileName, "my");
    EXPECT_EQ(r.regions.size(), 1u);
    EXPECT_EQ(r.regions.at(1).regionName, "R01");
    EXPECT_NE(got.out.find("\n0.5\n"), std::string::npos);
}

TEST(ConfReader, RegionCountZeroAndRepeatedNumbers) {
    TempDir dir;
    sgtest::Conf c;
    c.regions = {};
    ConfReader r("");
    ASSERT_TRUE(read_text(dir, c.text(), r).ok);
    EXPECT_TRUE(r.regions.empty());
    EXPECT_EQ(r.faults.size(), 1u);
    EXPECT_EQ(c.lines().size(), 22u);

    c.regions = {{1, "first", 0, 0, "a.bin"}, {1, "second", 0, 0, "b.bin"}};
    const Read got = read_text(dir, c.text(), r);
    ASSERT_TRUE(got.ok);
    ASSERT_EQ(r.regions.size(), 1u);
    EXPECT_EQ(r.regions.at(1).regionName, "first");
    EXPECT_NE(got.out.find("second"), std::string::npos);  // read and echoed, then dropped
}

TEST(ConfReader, LongLinesAreReadWhole) {
    TempDir dir;
    sgtest::Conf c;
    c.project = std::string(3000, 'p');
    c.regions[0].topography = std::string(2000, 't') + ".bin";
    ConfReader r("");
    ASSERT_TRUE(read_text(dir, c.text(), r).ok);
    EXPECT_EQ(r.projectName.size(), 3000u);
    EXPECT_EQ(r.destDir, "P/out");
    EXPECT_EQ(r.regions.at(1).topographyFile.size(), 2004u);
}

const std::string kFormatError = " *** Conf File Format Error *** \n";
const std::string kFrame = "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n";
const std::string kBlock = kFrame + "ERROR:PARAMETER FILE IS INCONSISTENCY\n" +
                           "  ERROR-DETAIL:Abnormal action at Reading Parameter File Method.\n";

TEST(ConfReader, EveryTruncationIsAFormatError) {
    TempDir dir;
    sgtest::Conf c;
    c.regions = {{1, "R01", 0, 0, "a.bin"}, {2, "R02", 1, 0, "b.bin"}};
    const auto lines = c.lines();
    for (std::size_t keep = 0; keep < lines.size(); ++keep) {
        std::string text;
        for (std::size_t n = 0; n < keep; ++n) text += lines[n] + "\n";
        ConfReader r("");
        const Read got = read_text(dir, text, r);
        EXPECT_FALSE(got.ok) << keep;
        EXPECT_NE(got.out.find(kFormatError), std::string::npos) << keep;
        EXPECT_EQ(got.err, kBlock + kFrame) << keep;
        // An incomplete global part stores nothing.
        if (keep < 20) {
            EXPECT_TRUE(r.faults.empty() && r.destDir.empty()) << keep;
        }
    }
}

TEST(ConfReader, ValueLineWithoutValueIsAFormatError) {
    TempDir dir;
    for (const std::string bad : {"", "   ", "#commented"}) {
        sgtest::Conf c;
        c.linearType = bad;
        ConfReader r("");
        const Read got = read_text(dir, c.text(), r);
        EXPECT_FALSE(got.ok) << bad;
        // No later line takes the place of the missing value.
        EXPECT_EQ(r.linear.type, -1) << bad;
        EXPECT_TRUE(r.faults.empty()) << bad;
    }
}

// A real item that is not a finite number is refused by its name.
TEST(ConfReader, NonFiniteRealsAreRefused) {
    TempDir dir;
    struct Case {
        void (*edit)(sgtest::Conf&);
        std::string item;
        std::string text;
    };
    const Case cases[] = {
        {[](sgtest::Conf& c) { c.tolerance = "nan"; }, "Deformation Tolerance", "nan"},
        {[](sgtest::Conf& c) { c.linearHeight = "inf"; }, "Linear Wave Height[m]", "inf"},
        {[](sgtest::Conf& c) { c.linearWidth = "-1e999"; }, "Linear Wave Width", "-1e999"},
    };
    for (const Case& k : cases) {
        sgtest::Conf c;
        k.edit(c);
        ConfReader r("");
        const Read got = read_text(dir, c.text(), r);
        EXPECT_FALSE(got.ok) << k.item;
        EXPECT_NE(got.out.find(kFormatError), std::string::npos) << k.item;
        EXPECT_EQ(got.err, kBlock + "  ERROR-DETAIL:" + (dir / "conf.txt").string() + ", item \"" + k.item +
                               "\": not a finite number > " + k.text + "\n" + kFrame)
            << k.item;
        EXPECT_TRUE(r.faults.empty()) << k.item;
    }
}

TEST(ConfReader, BaseRegionMustBeARegionNumberedBelow) {
    TempDir dir;
    struct Case {
        std::vector<sgtest::ConfRegion> regions;
        bool ok;
    };
    const Case cases[] = {
        {{{1, "A", 0, 0, "a"}, {2, "B", 1, 0, "b"}, {3, "C", 2, 0, "c"}}, true},
        {{{1, "A", -1, 0, "a"}}, true},                       // 0 or less: top level
        {{{1, "A", 0, 0, "a"}, {3, "C", 2, 0, "c"}}, false},  // base missing
        {{{1, "A", 2, 0, "a"}, {2, "B", 0, 0, "b"}}, false},  // base numbered above
        {{{1, "A", 1, 0, "a"}}, false},                       // its own base
    };
    for (const Case& k : cases) {
        sgtest::Conf c;
        c.regions = k.regions;
        ConfReader r("");
        const Read got = read_text(dir, c.text(), r);
        EXPECT_EQ(got.ok, k.ok) << k.regions.size();
        if (!k.ok) {
            EXPECT_NE(got.err.find("is not a region numbered below it"), std::string::npos);
        }
    }
}

TEST(ConfReader, MissingFileGivesTheBlockAlone) {
    ConfReader r("/nonexistent/IWHConf.txt");
    const Read got = read_conf(r);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, kBlock + kFrame);
}

}  // namespace
