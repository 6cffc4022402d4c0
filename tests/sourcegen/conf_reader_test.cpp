/*
 * Tests for ConfReader, which reads a conf file of alternating item-name and value lines into run
 * settings, fault entries and a map of regions keyed by region number. Each test builds the file
 * text with sgtest::Conf and writes it to a temporary folder. It then replaces the reader with one
 * pointed at that file and captures readParam's outcome together with what it wrote to standard
 * output and error. Successful reads are checked field by field and through the echo of every
 * value read. Failing reads are checked through the exact error block on standard error and
 * through which fields stayed empty.
 */
#include <gtest/gtest.h>

#include "ConfReader.h"
#include "sg_test_util.h"
#include "test_support.h"

namespace {

using sourcegen::ConfReader;
using testsupport::TempDir;

using Read = sgtest::Outcome;

// Collects readParam's success together with whatever it printed to the two streams, in the form
// sgtest::captured returns them.
Read read_conf(ConfReader& r) {
    return sgtest::captured([&] { return r.readParam(); });
}

Read read_text(const TempDir& dir, const std::string& text, ConfReader& r) {
    testsupport::write_file(dir / "conf.txt", text);
    // The caller's reader is replaced, not reused, so nothing from an earlier read in the same
    // test carries over; tests construct ConfReader("") only to have something to assign to.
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
    // The blocks come out of order, region 2 before its base region 1, so the read must succeed
    // even when a base appears later in the file, and the map must still sort by number.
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
    // Trailing words, a '#' remark and a tab-separated suffix are all cut at the first whitespace;
    // a file name containing a space therefore keeps only "my".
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
    // The echo prints the token as read, "0.5", not a reformatted double.
    EXPECT_NE(got.out.find("\n0.5\n"), std::string::npos);
}

// A block whose Region No. repeats an earlier block's is read and echoed,
// then dropped with a warning naming its place among the region blocks.
TEST(ConfReader, RepeatedRegionNumbersKeepTheFirstBlock) {
    struct Case {
        const char* what;
        std::vector<sgtest::ConfRegion> blocks;
        std::vector<std::string> kept;  // the names kept, by region number
        std::string err;
    };
    // The file's name stands in for its path, which each case's folder fills in.
    const auto warning = [](int block, const char* name, int number) {
        return " WARNING:<conf>, region block " + std::to_string(block) + " (" + name + "): Region No. " +
               std::to_string(number) + " repeats an earlier block; this block is dropped.\n";
    };
    // Warnings count region blocks from 1 in file order and give the dropped block's name and its
    // repeated number.
    const Case cases[] = {
        {"second block repeats the first",
         {{1, "first", 0, 0, "a.bin"}, {1, "second", 0, 0, "b.bin"}},
         {"first"},
         warning(2, "second", 1)},
        {"third block repeats the first",
         {{1, "outer", 0, 0, "a.bin"}, {2, "shelf", 1, 0, "b.bin"}, {1, "coast", 2, 0, "c.bin"}},
         {"outer", "shelf"},
         warning(3, "coast", 1)},
        {"two repeats of two numbers",
         {{2, "b", 1, 0, "b.bin"}, {1, "a", 0, 0, "a.bin"}, {2, "c", 1, 0, "c.bin"}, {1, "d", 0, 0, "d.bin"}},
         {"a", "b"},
         warning(3, "c", 2) + warning(4, "d", 1)},
        {"numbers all different", {{1, "a", 0, 0, "a.bin"}, {2, "b", 1, 0, "b.bin"}}, {"a", "b"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        sgtest::Conf conf;
        conf.regions = c.blocks;
        ConfReader r("");
        const Read got = read_text(dir, conf.text(), r);
        ASSERT_TRUE(got.ok) << got.err;
        std::string err = c.err;
        // Each "<conf>" placeholder (six characters) becomes the path the reader reports, so the
        // expected warning matches whatever folder TempDir chose.
        for (std::size_t at; (at = err.find("<conf>")) != std::string::npos;) err.replace(at, 6, r.confFile);
        std::vector<std::string> kept;
        // The map iterates by region number, so in the third case "a" (No. 1) comes before "b"
        // (No. 2) even though "b" is the first block in the file.
        for (const auto& [no, region] : r.regions) kept.push_back(region.regionName);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(got.err, err);
        // Every block is read and echoed, the dropped ones too.
        for (const sgtest::ConfRegion& b : c.blocks) EXPECT_NE(got.out.find("\n" + b.name + "\n"), std::string::npos);
    }
}

TEST(ConfReader, LongLinesAreReadWhole) {
    TempDir dir;
    sgtest::Conf c;
    // Lines thousands of characters long must come back whole: 2000 't' plus ".bin" gives the 2004
    // checked below, and the next item is still read from its own line, so destDir stays "P/out".
    c.project = std::string(3000, 'p');
    c.regions[0].topography = std::string(2000, 't') + ".bin";
    ConfReader r("");
    ASSERT_TRUE(read_text(dir, c.text(), r).ok);
    EXPECT_EQ(r.projectName.size(), 3000u);
    EXPECT_EQ(r.destDir, "P/out");
    EXPECT_EQ(r.regions.at(1).topographyFile.size(), 2004u);
}

// A failing read prints this line to standard output; standard error gets kBlock, then the detail
// line, then kFrame again.
const std::string kFormatError = " *** Conf File Format Error *** \n";
const std::string kFrame = "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n";
const std::string kBlock = kFrame + "ERROR:PARAMETER FILE IS INCONSISTENCY\n" +
                           "  ERROR-DETAIL:Abnormal action at Reading Parameter File Method.\n";

// The detail line of an item without a value.
std::string no_value(const TempDir& dir, const std::string& item) {
    // The detail names the file by the same path read_text wrote it to.
    return "  ERROR-DETAIL:" + (dir / "conf.txt").string() + ", item \"" + item + "\": no value\n";
}

TEST(ConfReader, EveryTruncationIsAFormatError) {
    TempDir dir;
    sgtest::Conf c;
    c.regions = {{1, "R01", 0, 0, "a.bin"}, {2, "R02", 1, 0, "b.bin"}};
    const auto lines = c.lines();
    // The item each truncation leaves without its value, named by hand.
    const std::vector<std::string> run_items = {"Project Name",           "Dest Directory",     "Deformation Tolerance",
                                                "Horizontal Deformation", "Hydraulic Filter",   "Fault Coordinate Type",
                                                "Fault Parameter File",   "Linear Wave Type",   "Linear Wave Height[m]",
                                                "Linear Wave Width",      "Total Region Number"};
    const std::vector<std::string> region_items = {"Region No.", "Region Name", "Base Region No.",
                                                   "Region Coordinate Type", "Region Topography File Name"};
    // keep stops one short of the full file, so every prefix, the empty file included, leaves at
    // least the last value missing.
    for (std::size_t keep = 0; keep < lines.size(); ++keep) {
        std::string text;
        for (std::size_t n = 0; n < keep; ++n) text += lines[n] + "\n";
        ConfReader r("");
        const Read got = read_text(dir, text, r);
        EXPECT_FALSE(got.ok) << keep;
        EXPECT_NE(got.out.find(kFormatError), std::string::npos) << keep;
        // Each item takes a name line and a value line, so keep/2 is the item cut off, whether its
        // name or only its value is gone: keep 4 and keep 5 both report item 2, Deformation
        // Tolerance. Past the 11 run items, blocks of 5 repeat, so keep 33 gives item 16, Region
        // No. of the second block.
        const std::size_t item = keep / 2;
        const std::string name = item < run_items.size() ? run_items[item] : region_items[(item - 11) % 5];
        EXPECT_EQ(got.err, kBlock + no_value(dir, name) + kFrame) << keep;
        // An incomplete global part stores nothing.
        if (keep < 20) {
            // keep below 20 cuts one of the first ten items, all before Total Region Number, and
            // then neither the fault entry nor the destination may be kept.
            EXPECT_TRUE(r.faults.empty() && r.destDir.empty()) << keep;
        }
    }
}

TEST(ConfReader, ValueLineWithoutValueIsAFormatError) {
    TempDir dir;
    // Empty, blank and comment-only value lines all count as no value.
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

// A real item that is not a finite number, a count that gives no region and
// numbers that do not fit what holds them are refused by the item's name,
// never wrapped around or taken as an empty run.
TEST(ConfReader, UnusableNumbersAreRefusedByTheirItem) {
    TempDir dir;
    struct Case {
        void (*edit)(sgtest::Conf&);
        std::string detail;
        bool run_item;  // an item of the run's part, which stores nothing when refused
    };
    // nan, inf and the overflowing -1e999 fail as not finite. -3.5e38 is finite as a double but
    // beyond the float range. 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits.
    const Case cases[] = {
        {[](sgtest::Conf& c) { c.tolerance = "nan"; }, "item \"Deformation Tolerance\": not a finite number > nan",
         true},
        {[](sgtest::Conf& c) { c.linearHeight = "inf"; }, "item \"Linear Wave Height[m]\": not a finite number > inf",
         true},
        {[](sgtest::Conf& c) { c.linearWidth = "-1e999"; }, "item \"Linear Wave Width\": not a finite number > -1e999",
         true},
        {[](sgtest::Conf& c) { c.linearHeight = "-3.5e38"; },
         "item \"Linear Wave Height[m]\": does not fit single precision > -3.5e38", true},
        {[](sgtest::Conf& c) { c.horizontal = "4294967297"; },
         "item \"Horizontal Deformation\": does not fit a 32-bit integer > 4294967297", true},
        {[](sgtest::Conf& c) { c.count = "0"; }, "item \"Total Region Number\": there must be at least one region > 0",
         false},
        {[](sgtest::Conf& c) { c.count = "-1"; },
         "item \"Total Region Number\": there must be at least one region > -1", false},
        {[](sgtest::Conf& c) { c.count = "4294967297"; },
         "item \"Total Region Number\": does not fit a 32-bit integer > 4294967297", false},
    };
    for (const Case& k : cases) {
        sgtest::Conf c;
        k.edit(c);
        ConfReader r("");
        const Read got = read_text(dir, c.text(), r);
        EXPECT_FALSE(got.ok) << k.detail;
        EXPECT_NE(got.out.find(kFormatError), std::string::npos) << k.detail;
        EXPECT_EQ(got.err, kBlock + "  ERROR-DETAIL:" + (dir / "conf.txt").string() + ", " + k.detail + "\n" + kFrame);
        // A refused region count is checked only for storing no regions, not for the fault entry
        // read before it.
        if (k.run_item) {
            EXPECT_TRUE(r.faults.empty()) << k.detail;
        }
        EXPECT_TRUE(r.regions.empty()) << k.detail;
    }
    // At the edges: one region, and the largest single-precision height.
    sgtest::Conf c;
    // 3.4028234e38 is the largest finite float, so it must pass where -3.5e38 failed; the default
    // Conf holds one region, the smallest count accepted.
    c.linearHeight = "3.4028234e38";
    ConfReader r("");
    EXPECT_TRUE(read_text(dir, c.text(), r).ok);
    EXPECT_EQ(r.regions.size(), 1u);
}

TEST(ConfReader, BaseRegionMustBeARegionNumberedBelow) {
    TempDir dir;
    struct Case {
        std::vector<sgtest::ConfRegion> regions;
        bool ok;
    };
    // A base of 0 or less means top level. A positive base must name a region that exists and has
    // a smaller number, which also rules out a region being its own base.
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
        // The region count only labels the failing case in the message.
        EXPECT_EQ(got.ok, k.ok) << k.regions.size();
        if (!k.ok) {
            EXPECT_NE(got.err.find("is not a region numbered below it"), std::string::npos);
        }
    }
}

TEST(ConfReader, MissingFileGivesTheBlockWithTheCause) {
    // Opening fails before anything is echoed, so standard output stays empty and the detail line
    // ends with the system's error text.
    ConfReader r("/nonexistent/IWHConf.txt");
    const Read got = read_conf(r);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err,
              kBlock + "  ERROR-DETAIL:/nonexistent/IWHConf.txt: cannot open: No such file or directory\n" + kFrame);
}

}  // namespace
