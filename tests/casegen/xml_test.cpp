// Reading the XML case description: element order, repeats, unknown elements,
// empty leaves and numbers, and the checks of the description.
#include <functional>

#include "OndraXmlParameter.h"
#include "capture.h"

namespace {

using casegen::OndraXmlParameter;

// A valid case with `top` after ProjectName/DestDir, `regions` in
// CalcParameter and `output` after it.
std::string doc(const std::string& top, const std::string& regions, const std::string& output = "",
                const std::string& head = "<ProjectName>p</ProjectName><DestDir>d</DestDir>") {
    // Builds a whole case: the XML 1.0 declaration (22 characters with its line break), a root
    // named Case, head and top, then CalcParameter with the fault model f.txt, TotalTime 10 and
    // TimeIncrement 0.1 before the regions, and output after CalcParameter. The declaration holds
    // the text's first "1.0", which the XML 1.1 tests replace.
    return "<?xml version=\"1.0\"?>\n<Case>" + head + top +
           "<CalcParameter><InitialWaveHeightSetting><FaultModel><FileName>f.txt</FileName></FaultModel>"
           "</InitialWaveHeightSetting><TsunamiCalcSetting><TotalTime>10</TotalTime>"
           "<TimeIncrement>0.1</TimeIncrement></TsunamiCalcSetting>" +
           regions + "</CalcParameter>" + output + "</Case>\n";
}

// A Region element with BaseRegionNo 0, GridSize 10 and topography t.asc; extra goes last, just
// before the closing tag.
std::string region(int no, const std::string& name, const std::string& extra = "") {
    return "<Region><RegionNo>" + std::to_string(no) + "</RegionNo><RegionName>" + name +
           "</RegionName><BaseRegionNo>0</BaseRegionNo><GridSize>10</GridSize>"
           "<Topography><FileName>t.asc</FileName></Topography>" +
           extra + "</Region>";
}

// The result of exeParse together with what it printed.
struct Parsed {
    bool ok;
    Printed printed;
};

// Writes text to case.xml in a fresh temporary directory, points xmlFile at it and parses under
// capture. Error messages name xmlFile, so expected texts are built from p.xmlFile after the call.
Parsed parse(OndraXmlParameter& p, const std::string& text) {
    testsupport::TempDir dir;
    testsupport::write_file(dir / "case.xml", text);
    p.xmlFile = (dir / "case.xml").string();
    bool ok = false;
    Printed printed = capture([&] { ok = p.exeParse(); });
    return {ok, printed};
}

// One parse case: a label, the document, the expected result of exeParse, and a check run on the
// parsed object and its printed output.
struct SnippetCase {
    const char* what;
    std::string xml;
    bool ok;
    std::function<void(const OndraXmlParameter&, const Printed&)> check;
};

// gtest calls PrintTo to show a parameter; this shows the label instead of the struct's bytes.
void PrintTo(const SnippetCase& c, std::ostream* os) { *os << c.what; }

class XmlSnippet : public testing::TestWithParam<SnippetCase> {};

// Each case parses into a fresh object and compares the result, showing stderr on a mismatch, then
// runs its own check even when the result differed.
TEST_P(XmlSnippet, ReadsAsDescribed) {
    const SnippetCase& c = GetParam();
    OndraXmlParameter p("");
    const Parsed r = parse(p, c.xml);
    EXPECT_EQ(r.ok, c.ok) << r.printed.err;
    c.check(p, r.printed);
}

// Detail of the source rule, printed when both or neither of an initial wave height and a fault
// model are set.
const std::string kChoice =
    "  ERROR-DETAIL:You should make a choice between \"setting Ini Wave Heigh\" or setting \"Fault Parameter\".";

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlSnippet,
    testing::Values(
        SnippetCase{"root of any name, defaults, echo and banners", doc("", region(1, "r1")), true,
                    [](const OndraXmlParameter& p, const Printed& out) {
                        // DestDir d is placed under the project name, giving p/d.
                        EXPECT_EQ(p.ProjectName, "p");
                        EXPECT_EQ(p.DestDir, "p/d");
                        EXPECT_EQ(p.TotalTime, 10.0);
                        // Defaults for what the document leaves out: an interval of 5 for Dump1d,
                        // 300 for Dump2d and Land, and a Froude number limit of 2.
                        EXPECT_EQ(p.outputSetting.Dump1d.Interval, 5.0);
                        EXPECT_EQ(p.outputSetting.Dump2d.Interval, 300.0);
                        EXPECT_EQ(p.outputSetting.Land.Interval, 300.0);
                        EXPECT_EQ(p.FroudeNumberLimit, 2.0);
                        ASSERT_EQ(p.regionMap.size(), 1u);
                        const auto& r = p.regionMap.at(1);
                        // A region without EPSG and with no Datum before it gets 3100; roughness
                        // defaults to a uniform 0.025.
                        EXPECT_EQ(r.EPSG, 3100);
                        EXPECT_EQ(r.RoughnessCoefficient.UniformValue, 0.025);
                        ASSERT_EQ(p.faultModels.size(), 1u);
                        EXPECT_EQ(p.faultModels[0].isLatLon, 0);
                        // Each value read is echoed as Name:value, and every fault model and
                        // region opens with a numbered banner.
                        EXPECT_NE(out.out.find("ProjectName:p\nDestDir:p/d\n"), std::string::npos);
                        EXPECT_NE(out.out.find("\n[[--- FaultModel1 ---]]\nFileName:f.txt\n"), std::string::npos);
                        EXPECT_NE(out.out.find("\n[[--- Region1 ---]]\nRegionNo:1\nRegionName:r1\n"),
                                  std::string::npos);
                    }},
        SnippetCase{"DestDir before ProjectName still lies below the project",
                    doc("", region(1, "r1"), "", "<DestDir>d</DestDir><ProjectName>p</ProjectName>"), true,
                    [](const OndraXmlParameter& p, const Printed& out) {
                        // The join of DestDir with ProjectName waits until both are read,
                        // whichever comes first.
                        EXPECT_EQ(p.DestDir, "p/d");
                        EXPECT_NE(out.out.find("DestDir:p/d\n"), std::string::npos);
                    }},
        SnippetCase{"Datum applies to the elements after it",
                    doc("", region(1, "r1") + "</CalcParameter><Datum>2451</Datum><CalcParameter>" + region(2, "r2")),
                    true,
                    [](const OndraXmlParameter& p, const Printed& out) {
                        // Datum stands between two CalcParameter blocks, so region 1, read before
                        // it, keeps the default 3100 and region 2 takes 2451.
                        EXPECT_EQ(p.regionMap.at(1).EPSG, 3100);
                        EXPECT_EQ(p.regionMap.at(2).EPSG, 2451);
                        EXPECT_NE(out.out.find("Datum:2451\n"), std::string::npos);
                    }},
        SnippetCase{"duplicate RegionNo: the first stays, both get a banner",
                    doc("", region(1, "first") + region(1, "second")), true,
                    [](const OndraXmlParameter& p, const Printed& out) {
                        // The map keeps the first region of number 1, while the banners count
                        // regions as they are read, so the second is Region2.
                        ASSERT_EQ(p.regionMap.size(), 1u);
                        EXPECT_EQ(p.regionMap.at(1).RegionName, "first");
                        EXPECT_NE(out.out.find("[[--- Region2 ---]]"), std::string::npos);
                    }},
        SnippetCase{"a dropped duplicate's WaveHeight still counts",
                    doc("", region(1, "first") + region(1, "second", "<WaveHeight/>")), false,
                    [](const OndraXmlParameter& p, const Printed& out) {
                        // The WaveHeight of the dropped region still sets hasWaveHeight; with
                        // doc's fault model also set, the source rule fails.
                        EXPECT_TRUE(p.hasWaveHeight);
                        EXPECT_EQ(out.err, block({"ERROR:XML PARAMETER IS INCONSISTENCY", kChoice}));
                    }},
        SnippetCase{"unknown elements are passed over with their subtree",
                    doc("<Extra><ProjectName>other</ProjectName></Extra><projectname>x</projectname>",
                        region(1, "r1", "<Unknown><GridSize>99</GridSize></Unknown>")),
                    true,
                    [](const OndraXmlParameter& p, const Printed&) {
                        // A ProjectName nested in an unknown element is not read, element names
                        // match only with their case, and the GridSize inside Unknown leaves 10.
                        EXPECT_EQ(p.ProjectName, "p");
                        EXPECT_EQ(p.regionMap.at(1).GridSize, 10.0);
                    }},
        SnippetCase{"a comment and a document type before the root are passed over",
                    "<?xml version=\"1.0\"?>\n<!-- note -->\n<!DOCTYPE case>\n" + doc("", region(1, "r1")).substr(22),
                    true,
                    [](const OndraXmlParameter& p, const Printed&) {
                        // substr(22) drops doc's own declaration, so the comment and document type
                        // follow the new one.
                        EXPECT_EQ(p.ProjectName, "p");
                        EXPECT_EQ(p.regionMap.at(1).RegionName, "r1");
                    }},
        SnippetCase{"empty leaves and a comment before the value change nothing",
                    doc("", region(1, "r1", "<NonLinearTerm/><EPSG><!-- c -->2451</EPSG>")), true,
                    [](const OndraXmlParameter& p, const Printed& out) {
                        // An empty NonLinearTerm keeps 0 and an EPSG whose text follows a comment
                        // keeps 3100; neither is echoed.
                        EXPECT_EQ(p.regionMap.at(1).NonLinearTerm, 0);
                        EXPECT_EQ(p.regionMap.at(1).EPSG, 3100);
                        EXPECT_EQ(out.out.find("EPSG:"), std::string::npos);
                        EXPECT_EQ(out.out.find("NonLinearTerm:"), std::string::npos);
                    }},
        SnippetCase{"numbers with blanks around them are read whole; text keeps its blanks",
                    doc("<CalcOutputSetting><Dump1d><Monolithic> +1\n</Monolithic><Interval> 2.5e1 </Interval>"
                        "</Dump1d></CalcOutputSetting>",
                        region(1, " r1 ", "<GridSize> 25.0 </GridSize>")),
                    true,
                    [](const OndraXmlParameter& p, const Printed& out) {
                        // Blanks and a line break around a number are passed over and a leading +
                        // is taken, so +1 reads as 1 and 2.5e1 as 25, while the echo shows the raw
                        // text and a name keeps its blanks.
                        EXPECT_EQ(p.outputSetting.Dump1d.Monolithic, 1);
                        EXPECT_EQ(p.outputSetting.Dump1d.Interval, 25.0);
                        EXPECT_EQ(p.regionMap.at(1).GridSize, 25.0);
                        EXPECT_EQ(p.regionMap.at(1).RegionName, " r1 ");
                        EXPECT_NE(out.out.find("Interval: 2.5e1 \n"), std::string::npos);
                    }},
        SnippetCase{"a file name written over several lines is refused",
                    doc("", region(1, "r1", "<LandMap><FileName>\n  land.bin\n</FileName></LandMap>")), false,
                    [](const OndraXmlParameter&, const Printed& out) {
                        // A line break inside a file name is refused, naming the element by its
                        // full path.
                        EXPECT_NE(out.err.find("  ERROR-DETAIL:A line break or tab stands in the text of "
                                               "<CalcParameter>/<Region>/<LandMap>/<FileName>.\n"),
                                  std::string::npos)
                            << out.err;
                    }},
        SnippetCase{"a tab in the project name is refused",
                    doc("", region(1, "r1"), "", "<ProjectName>p\tq</ProjectName>"), false,
                    [](const OndraXmlParameter&, const Printed& out) {
                        // A tab is refused in the same way, here in a top-level element.
                        EXPECT_NE(out.err.find("of <ProjectName>."), std::string::npos) << out.err;
                    }},
        SnippetCase{"layers share one record and order by integer grid size, larger first",
                    doc("",
                        "<LayerSet><Layer><LayerNo>2</LayerNo><GridSize>10.5</GridSize></Layer>"
                        "<Layer><LayerNo>1</LayerNo><GridSize>90</GridSize><TimeIncrementRatio>3"
                        "</TimeIncrementRatio></Layer><Layer><GridSize>10.2</GridSize></Layer></LayerSet>" +
                            region(1, "r1")),
                    true,
                    [](const OndraXmlParameter& p, const Printed&) {
                        // Packs each layer as LayerNo * 10 + TimeIncrementRatio. Layer 2 comes
                        // first with ratio 1, layer 1 sets ratio 3, and the third layer names
                        // neither and keeps layer 1's values, giving 13. Sizes 10.5 and 10.2 share
                        // the integer 10 and follow 90 in document order.
                        std::vector<std::pair<double, int>> got;
                        for (const auto& [k, l] : p.layerSet) got.push_back({k, l.LayerNo * 10 + l.TimeIncrementRatio});
                        const std::vector<std::pair<double, int>> want{{90.0, 13}, {10.5, 21}, {10.2, 13}};
                        EXPECT_EQ(got, want);
                    }},
        SnippetCase{"an empty file is a parse failure", "", false,
                    [](const OndraXmlParameter& p, const Printed& out) {
                        EXPECT_EQ(out.err, "Miss Parse\n  ERROR-DETAIL:" + p.xmlFile +
                                               ", line 1, column 1: invalid document structure\n");
                    }},
        SnippetCase{
            "a document cut short is not read in part", doc("", region(1, "r1")).substr(0, 200), false,
            [](const OndraXmlParameter& p, const Printed& out) {
                // ProjectName lies within the first 200 characters yet is empty afterwards, and no
                // fault model is recorded: a failed parse keeps nothing it read.
                EXPECT_EQ(p.ProjectName, "");
                EXPECT_FALSE(p.hasFaultModel);
                // The parser stops at the end of the text, on line 2.
                EXPECT_TRUE(out.err.starts_with("Miss Parse\n  ERROR-DETAIL:" + p.xmlFile + ", line 2, column "))
                    << out.err;
            }}),
    [](const testing::TestParamInfo<SnippetCase>& i) { return "case" + std::to_string(i.index); });

// Every parse failure prints "Miss Parse" and one line with its cause.
TEST(XmlParse, ParseFailureNamesItsCause) {
    // An end tag whose name differs from its start tag's.
    testsupport::TempDir dir;
    testsupport::write_file(dir / "tag.xml", "<?xml version=\"1.0\"?>\n<Case>\n  <ProjectName>p</Project>\n</Case>\n");
    // A character reference to U+001B in an XML 1.0 file.
    testsupport::write_file(dir / "ctrl.xml",
                            "<?xml version=\"1.0\"?>\n<Case><ProjectName>p&#x1b;</ProjectName></Case>\n");
    // A directory under a file's name, so opening it as a file is refused.
    std::filesystem::create_directory(dir / "dir.xml");
    // Appending an empty element gives the directory path with a trailing separator, to which the
    // file names are added.
    const std::string at = (dir / "").string();
    struct Case {
        std::string file, detail;
    };
    for (const Case& c : {Case{"/nonexistent/case.xml", "/nonexistent/case.xml: No such file or directory"},
                          Case{at + "dir.xml", at + "dir.xml: not a regular file (a directory)"},
                          // The end tag's name starts in column 19.
                          Case{at + "tag.xml", at + "tag.xml, line 3, column 19: expected end of tag 'ProjectName'"},
                          // XML 1.0 has no escape character, not even as a reference
                          // (columns 21 to 26; the parser stands after it).
                          Case{at + "ctrl.xml", at + "ctrl.xml, line 2, column 27: invalid character reference"}}) {
        // The message is the path and its cause, after a colon for a file that cannot be opened
        // and after line and column for a syntax error.
        OndraXmlParameter p(c.file);
        bool ok = true;
        const Printed out = capture([&] { ok = p.exeParse(); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(out.err, "Miss Parse\n  ERROR-DETAIL:" + c.detail + "\n");
    }
}

// The report of a value refused while the file was read, after the line that
// names the file.
std::string read_refusal(const OndraXmlParameter& p, std::initializer_list<std::string> details) {
    // Frames the lines with kFrame: the header of an XML object error, the line naming p.xmlFile,
    // then the given details.
    std::vector<std::string> lines{"ERROR:XML OBJECT METHOD",
                                   "  ERROR-DETAIL:Abnormal action at Reading XML File :" + p.xmlFile};
    lines.insert(lines.end(), details.begin(), details.end());
    std::string s = kFrame + "\n";
    for (const auto& l : lines) s += l + "\n";
    return s + kFrame + "\n";
}

// A number is read whole or refused, naming its element: atol and strtod
// would take "1e" as 1 and "zzz" as 0.
TEST(XmlParse, NumbersAreReadWhole) {
    // Each case puts one value into the region or into Dump1d of the output; the report names the
    // element by its path and shows its text as written.
    struct Case {
        std::string regionExtra, output, detail;
    };
    const std::string out = "<CalcOutputSetting><Dump1d>";
    // Blank-only text is refused though blanks around a number are allowed. -inf is read but
    // refused as not finite. 1e39, 3.5e38 and -1e308 fit a double but not a float, whose largest
    // finite value is about 3.4e38. An integer must be plain decimal, so 2451.0 and 0x993 are
    // refused, and a line break is shown as \x0a.
    const std::vector<Case> cases{
        {"<GridSize>1e</GridSize>", "", "Not a number: <CalcParameter>/<Region>/<GridSize> > 1e"},
        {"<GridSize>10 m</GridSize>", "", "Not a number: <CalcParameter>/<Region>/<GridSize> > 10 m"},
        {"<GridSize> </GridSize>", "", "Not a number: <CalcParameter>/<Region>/<GridSize> >  "},
        {"<GridSize>-inf</GridSize>", "", "Not a finite number: <CalcParameter>/<Region>/<GridSize> > -inf"},
        // The cell size and uniform values are stored in single precision.
        {"<GridSize>1e39</GridSize>", "",
         "Not a finite number in single precision: <CalcParameter>/<Region>/<GridSize> > 1e39"},
        {"<Topography><UniformValue>3.5e38</UniformValue></Topography>", "",
         "Not a finite number in single precision: <CalcParameter>/<Region>/<Topography>/<UniformValue> > 3.5e38"},
        {"<WaveHeight><UniformValue>-1e308</UniformValue></WaveHeight>", "",
         "Not a finite number in single precision: <CalcParameter>/<Region>/<WaveHeight>/<UniformValue> > -1e308"},
        {"<EPSG>zzz</EPSG>", "", "Not an integer: <CalcParameter>/<Region>/<EPSG> > zzz"},
        {"<EPSG>2451.0</EPSG>", "", "Not an integer: <CalcParameter>/<Region>/<EPSG> > 2451.0"},
        {"<EPSG>0x993</EPSG>", "", "Not an integer: <CalcParameter>/<Region>/<EPSG> > 0x993"},
        // Beyond 32 bits: atol's value would be cut to 2451 + 2^32 mod 2^32.
        {"<EPSG>4294969747</EPSG>", "", "Not an integer: <CalcParameter>/<Region>/<EPSG> > 4294969747"},
        {"<NonLinearTerm>1\n2</NonLinearTerm>", "",
         "Not an integer: <CalcParameter>/<Region>/<NonLinearTerm> > 1\\x0a2"},
        {"", out + "<Monolithic>12.9x</Monolithic></Dump1d></CalcOutputSetting>",
         "Not an integer: <CalcOutputSetting>/<Dump1d>/<Monolithic> > 12.9x"},
        {"", out + "<WaterHeight><Output>on</Output></WaterHeight></Dump1d></CalcOutputSetting>",
         "Not an integer: <CalcOutputSetting>/<Dump1d>/<WaterHeight>/<Output> > on"},
        // The first refused value is reported.
        {"<GridSize>x</GridSize>", out + "<Interval>y</Interval></Dump1d></CalcOutputSetting>",
         "Not a number: <CalcParameter>/<Region>/<GridSize> > x"},
    };
    for (const Case& c : cases) {
        OndraXmlParameter p("");
        // Every case parses the same document with one change.
        const Parsed r = parse(p, doc("", region(1, "r1", c.regionExtra), c.output));
        EXPECT_FALSE(r.ok) << c.detail;
        EXPECT_EQ(r.printed.err, read_refusal(p, {"  ERROR-DETAIL:" + c.detail}));
    }
    // Top level: the datum.
    OndraXmlParameter p("");
    // The top-level Datum is read and refused in the same way.
    const Parsed r = parse(p, doc("<Datum>2451a</Datum>", region(1, "r1")));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.printed.err, read_refusal(p, {"  ERROR-DETAIL:Not an integer: <Datum> > 2451a"}));
}

// An XML 1.1 file may carry control characters as character references; no
// name or path may hold one (they would reach directory names and the
// terminal), and none is echoed as it is.
TEST(XmlParse, ControlCharactersAreRefused) {
    // Each case sets one control character by reference: ESC and DEL in the project and
    // destination names, U+0001 and the C1 character U+009B in file names. The report adds the
    // rule line after the detail.
    struct Case {
        std::string head, regionExtra, detail;
    };
    const std::string head = "<ProjectName>p</ProjectName><DestDir>d</DestDir>";
    const std::string rule = "  ERROR-DETAIL:Write names and paths without control characters.";
    const std::vector<Case> cases{
        {"<ProjectName>p&#x1b;[2J</ProjectName><DestDir>d</DestDir>", "",
         "  ERROR-DETAIL:A control character (U+001B) stands in the text of <ProjectName>."},
        {"<ProjectName>p</ProjectName><DestDir>d&#x7f;</DestDir>", "",
         "  ERROR-DETAIL:A control character (U+007F) stands in the text of <DestDir>."},
        {head, "<Topography><FileName>t&#x1;.asc</FileName></Topography>",
         "  ERROR-DETAIL:A control character (U+0001) stands in the text of "
         "<CalcParameter>/<Region>/<Topography>/<FileName>."},
        {head, "<LandMap><FileName>l&#x9b;2J_P000.bin</FileName></LandMap>",
         "  ERROR-DETAIL:A control character (U+009B) stands in the text of "
         "<CalcParameter>/<Region>/<LandMap>/<FileName>."},
    };
    for (const Case& c : cases) {
        OndraXmlParameter p("");
        std::string text = doc("", region(1, "r1", c.regionExtra), "", c.head);
        // Switches the declaration to XML 1.1 so the parser accepts these references, which
        // ctrl.xml above shows XML 1.0 refusing.
        text.replace(text.find("1.0"), 3, "1.1");
        const Parsed r = parse(p, text);
        EXPECT_FALSE(r.ok) << c.detail;
        EXPECT_EQ(r.printed.err, read_refusal(p, {c.detail, rule}));
        // The echo shows the character as a code, not as itself.
        EXPECT_EQ(r.printed.out.find('\x1b'), std::string::npos);
        EXPECT_EQ(r.printed.out.find("\xc2\x9b"), std::string::npos);
    }
    // The refused project name is still echoed, with ESC written as \x1b and the rest as it
    // stands.
    OndraXmlParameter p("");
    std::string text = doc("", region(1, "r1"), "", "<ProjectName>p&#x1b;[2J</ProjectName><DestDir>d</DestDir>");
    text.replace(text.find("1.0"), 3, "1.1");
    const Parsed r = parse(p, text);
    EXPECT_NE(r.printed.out.find("ProjectName:p\\x1b[2J\n"), std::string::npos) << r.printed.out;
    // A number holding one is refused as a number, written as a code.
    text = doc("", region(1, "r1", "<GridSize>1&#x1b;</GridSize>"));
    text.replace(text.find("1.0"), 3, "1.1");
    // A control character in a number is reported by the number check, with its code written out.
    OndraXmlParameter q("");
    const Parsed n = parse(q, text);
    EXPECT_EQ(n.printed.err,
              read_refusal(q, {"  ERROR-DETAIL:Not a number: <CalcParameter>/<Region>/<GridSize> > 1\\x1b"}));
}

// Exactly one source must be set: a fault model alone passes; a fault model with WaveHeight, or
// neither, breaks the choice rule; a wave-height file without a fault model is refused with the
// deformation details.
TEST(XmlParse, SourceChoiceRule) {
    struct Case {
        std::string fault;
        std::string wave;
        std::vector<std::string> details;
    };
    const std::string kFault = "<FaultModel><FileName>f</FileName></FaultModel>";
    const std::vector<Case> cases{
        {kFault, "", {}},
        {kFault, "<WaveHeight/>", {kChoice}},
        {"", "", {kChoice}},
        {"",
         "<WaveHeight><FileName>w</FileName></WaveHeight>",
         {"  ERROR-DETAIL:If you want to deform grand, You should make a choice setting \"Fault Parameter\".",
          "  ERROR-DETAIL:Particular attention should be given to \"TopographyDeformation\"."}},
    };
    for (const Case& c : cases) {
        std::string text = doc("", region(1, "r1", c.wave));
        const std::string f = "<FaultModel><FileName>f.txt</FileName></FaultModel>";
        // Swaps doc's fault model for the case's, an empty string removing it.
        text.replace(text.find(f), f.size(), c.fault);
        OndraXmlParameter p("");
        const Parsed r = parse(p, text);
        // A case passes exactly when it expects no details.
        EXPECT_EQ(r.ok, c.details.empty()) << c.fault << c.wave;
        if (c.details.empty()) continue;
        // These refusals carry their own header and no line naming the file, so the frame is built
        // here instead of with read_refusal.
        std::string want = kFrame + "\nERROR:XML PARAMETER IS INCONSISTENCY\n";
        for (const auto& d : c.details) want += d + "\n";
        EXPECT_EQ(r.printed.err, want + kFrame + "\n");
    }
}

// A case that passes every check, to be broken one way.
OndraXmlParameter checked_case() {
    // Built field by field rather than parsed, so checkXML runs on a known state; case.xml is only
    // the name printed in errors.
    OndraXmlParameter p("case.xml");
    p.ProjectName = "p";
    p.DestDir = "p/d";
    p.faultModels.push_back({0, 2451, "f.txt"});
    p.TotalTime = 10.0;
    p.TimeIncrement = 0.1;
    casegen::XML_REGION r;
    r.RegionNo = 1;
    r.RegionName = "r1";
    r.BaseRegionNo = 0;
    r.GridSize = 10.0;
    r.Topography.FileName = "t.asc";
    p.regionMap[1] = r;
    return p;
}

// Each edit breaks one value of checked_case and checkXML asks for it with Please set; an added
// empty second fault model is not refused. An output switched on without its station or
// extract-point file, or an arrival time without its threshold file, asks for that file.
TEST(XmlCheck, FirstFailingCheckIsReported) {
    struct Case {
        std::function<void(OndraXmlParameter&)> edit;
        std::string detail;  // empty: passes
    };
    // Turns an edit of an XML_REGION into one of the first region in the map.
    auto region_edit = [](auto f) { return [f](OndraXmlParameter& p) { f(p.regionMap.begin()->second); }; };
    const std::vector<Case> cases{
        {[](OndraXmlParameter&) {}, ""},
        {[](OndraXmlParameter& p) { p.ProjectName.clear(); }, "<ProjectName>"},
        {[](OndraXmlParameter& p) { p.faultModels[0].FileName.clear(); }, "<FaultModel>/<FileName>"},
        {[](OndraXmlParameter& p) { p.faultModels.push_back({}); }, ""},
        {[](OndraXmlParameter& p) { p.TotalTime = 0.0; }, "<TotalTime>"},
        {[](OndraXmlParameter& p) { p.TimeIncrement = -1.0; }, "<TimeIncrement>"},
        {[](OndraXmlParameter& p) { p.regionMap.clear(); }, "<Region>"},
        {region_edit([](auto& r) { r.RegionNo = 0; }), "<Region>/<RegionNo>"},
        {region_edit([](auto& r) { r.RegionName.clear(); }), "<Region>/<RegionName>"},
        {region_edit([](auto& r) { r.BaseRegionNo = -1; }), "<Region>/<BaseRegionNo>"},
        {region_edit([](auto& r) { r.GridSize = 0.0; }), "<Region>/<GridSize>"},
        {region_edit([](auto& r) { r.Topography.FileName.clear(); }), "<Region>/<Topography>/<FileName>"},
        {[](OndraXmlParameter& p) { p.outputSetting.Dump1d.TotalDepth.Output = 1; },
         "<Dumpld>/<StationPos>/<FileName>"},
        {[](OndraXmlParameter& p) { p.outputSetting.CoastalPoint.RelativeWaterHeight.Output = 1; },
         "<CoastalPoint>/<ExtractPoint>/<FileName>"},
        {[](OndraXmlParameter& p) {
             // An extract point is given so the check reaches the threshold file rather than
             // asking for the point file.
             p.extractPointList.push_back({});
             p.outputSetting.CoastalPoint.WaterHeightArrivalTime.Output = 1;
         },
         "<CoastalPoint>/<WaterHeightArrivalTime>/<ThresholdFileName>"},
        {[](OndraXmlParameter& p) {
             p.extractPointList.push_back({});
             p.outputSetting.CoastalPoint.RelativeWaterHeightArrivalTime.Output = 1;
         },
         "<CoastalPoint>/<RelativeWaterHeightArrivalTime>/<ThresholdFileName>"},
        {[](OndraXmlParameter& p) { p.outputSetting.Land.InundationArrivalTime.Output = 1; },
         "<Land>/<InundationArrivalTime>/<ThresholdFileName>"},
    };
    for (const Case& c : cases) {
        // Every case starts again from a fresh checked_case.
        OndraXmlParameter p = checked_case();
        c.edit(p);
        bool ok = false;
        const Printed out = capture([&] { ok = p.checkXML(); });
        EXPECT_EQ(ok, c.detail.empty()) << c.detail;
        if (!c.detail.empty()) {
            EXPECT_EQ(out.err,
                      block({"ERROR:XML OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Reading XML File :case.xml",
                             "  ERROR-DETAIL:Please set " + c.detail + "."}));
        }
    }
}

// The solver numbers the regions 1, 2, 3 in order: a second region of one
// number would be dropped, a gap refused by the solver only.
TEST(XmlCheck, RegionsAreNumberedFromOneWithoutGapsOrRepeats) {
    // Order alone does not matter: {2, 1} passes. A repeated number is reported before a gap, so
    // {1, 2, 2, 4} names 2. With two regions the check wants 1 to 2 and lists the numbers found,
    // so {1, 3} gives > 1 3.
    struct Case {
        std::vector<int> numbers;  // in document order
        std::string detail;        // empty: passes
    };
    const std::vector<Case> cases{
        {{1, 2}, ""},
        {{2, 1}, ""},
        {{1, 1}, "<Region>/<RegionNo> 1 is given to more than one region."},
        {{1, 2, 2, 4}, "<Region>/<RegionNo> 2 is given to more than one region."},
        {{1, 3}, "<Region>/<RegionNo> must run from 1 to 2 without gaps > 1 3"},
        {{2, 3}, "<Region>/<RegionNo> must run from 1 to 2 without gaps > 2 3"},
    };
    for (const Case& c : cases) {
        std::string regions;
        // Region names r0, r1, ... differ, so only the numbers can fail.
        for (size_t k = 0; k < c.numbers.size(); ++k) regions += region(c.numbers[k], "r" + std::to_string(k));
        OndraXmlParameter p("");
        const Parsed r = parse(p, doc("", regions));
        // The parse accepts every case, repeats included; the refusals come from checkXML.
        ASSERT_TRUE(r.ok) << r.printed.err;
        bool ok = false;
        const Printed out = capture([&] { ok = p.checkXML(); });
        EXPECT_EQ(ok, c.detail.empty()) << c.detail;
        if (!c.detail.empty()) {
            EXPECT_EQ(out.err, read_refusal(p, {"  ERROR-DETAIL:" + c.detail}));
        }
    }
}

// Every switch is refused outside its values: the solver would misread it
// (an arrival switch of 12 is read as 1 and the file name "2 ...").
TEST(XmlCheck, SwitchesWithinTheirValues) {
    // Each edit sets one switch of checked_case. The check wants 0 or 1, and for LinearWaveSource
    // Type also -1, and reports the element path and the value given.
    struct Case {
        std::function<void(OndraXmlParameter&)> edit;
        std::string detail;  // empty: passes
    };
    using P = OndraXmlParameter;
    const std::vector<Case> cases{
        {[](P& p) { p.HorizontalDeformation = 2; },
         "<InitialWaveHeightSetting>/<HorizontalDeformation> must be 0 or 1 > 2"},
        {[](P& p) { p.HydraulicFilter = -1; }, "<InitialWaveHeightSetting>/<HydraulicFilter> must be 0 or 1 > -1"},
        {[](P& p) { p.LinearWaveType = -1; }, ""},
        {[](P& p) { p.LinearWaveType = 1; }, ""},
        {[](P& p) { p.LinearWaveType = 2; }, "<LinearWaveSource>/<Type> must be -1, 0 or 1 > 2"},
        {[](P& p) { p.LinearWaveType = -2; }, "<LinearWaveSource>/<Type> must be -1, 0 or 1 > -2"},
        {[](P& p) { p.RiseUpType = 2; }, "<TsunamiCalcSetting>/<RiseUpType> must be 0 or 1 > 2"},
        {[](P& p) { p.SpongeBoundary = 0; }, ""},
        {[](P& p) { p.SpongeBoundary = 10; }, "<TsunamiCalcSetting>/<SpongeBoundary> must be 0 or 1 > 10"},
        {[](P& p) { p.CalculateControl = 2; }, "<TsunamiCalcSetting>/<CalculateControl> must be 0 or 1 > 2"},
        {[](P& p) { p.outputSetting.Dump1d.Monolithic = 0; }, ""},
        {[](P& p) { p.outputSetting.Dump1d.Monolithic = 2; }, "<Dump1d>/<Monolithic> must be 0 or 1 > 2"},
        {[](P& p) {
             // A station is listed so that the check reaches the switch's range instead of asking
             // for the station file.
             p.stationPosList.push_back({});
             p.outputSetting.Dump1d.TotalDepth.Output = 2;
         },
         "<Dump1d>/<TotalDepth>/<Output> must be 0 or 1 > 2"},
        {[](P& p) { p.outputSetting.Dump2d.WaterDischarge.Output = -1; },
         "<Dump2d>/<WaterDischarge>/<Output> must be 0 or 1 > -1"},
        {[](P& p) {
             p.extractPointList.push_back({});
             // An extract point and a threshold file are given, so only the value 12 is left to
             // refuse.
             p.outputSetting.CoastalPoint.WaterHeightArrivalTime = {12, "thresholds.txt"};
         },
         "<CoastalPoint>/<WaterHeightArrivalTime>/<Output> must be 0 or 1 > 12"},
        {[](P& p) { p.outputSetting.Land.Inundation.Output = 3; }, "<Land>/<Inundation>/<Output> must be 0 or 1 > 3"},
        {[](P& p) {
             // Switched on with its threshold file given, it passes.
             p.outputSetting.Land.InundationArrivalTime = {1, "t.txt"};
         },
         ""},
        {[](P& p) { p.regionMap[1].NonLinearTerm = 1; }, ""},
        {[](P& p) { p.regionMap[1].NonLinearTerm = 2; }, "<Region>/<NonLinearTerm> of Region No.:1 must be 0 or 1 > 2"},
    };
    for (const Case& c : cases) {
        OndraXmlParameter p = checked_case();
        c.edit(p);
        bool ok = false;
        const Printed out = capture([&] { ok = p.checkXML(); });
        EXPECT_EQ(ok, c.detail.empty()) << c.detail << out.err;
        if (!c.detail.empty()) {
            EXPECT_EQ(out.err, read_refusal(p, {"  ERROR-DETAIL:" + c.detail}));
        }
    }
}

// The names and paths that the IWHConf file carries hold no blank or tab
// and do not begin with "#": sourcegen reads a value up to its first blank.
TEST(XmlCheck, ValuesOfTheParameterFiles) {
    // A blank or tab anywhere, or a leading #, is refused in project and destination names, region
    // names and the topography and first fault model file names; a # later in a name passes.
    struct Case {
        std::function<void(OndraXmlParameter&)> edit;
        std::string detail;  // empty: passes
    };
    auto first_region = [](auto f) { return [f](OndraXmlParameter& p) { f(p.regionMap.begin()->second); }; };
    // A blank in the roughness file name is not refused.
    const std::vector<Case> cases{
        {[](OndraXmlParameter&) {}, ""},
        {[](OndraXmlParameter& p) { p.ProjectName = "a\tb"; }, "<ProjectName> holds a blank or tab > a\tb"},
        {[](OndraXmlParameter& p) { p.ProjectName = "#p"; }, "<ProjectName> begins with \"#\" > #p"},
        {[](OndraXmlParameter& p) { p.ProjectName = "p#"; }, ""},
        {[](OndraXmlParameter& p) { p.DestDir = "p/d "; }, "<DestDir> holds a blank or tab > p/d "},
        {[](OndraXmlParameter& p) { p.faultModels[0].FileName = " f.txt"; },
         "<FaultModel>/<FileName> holds a blank or tab >  f.txt"},
        {[](OndraXmlParameter& p) {
             // A second fault model whose file name holds a blank is not refused.
             p.faultModels.push_back({0, 2451, "second fault.txt"});
         },
         ""},
        {first_region([](auto& r) { r.RegionName = "#r1"; }), "<Region>/<RegionName> begins with \"#\" > #r1"},
        {first_region([](auto& r) { r.Topography.FileName = "my topo.bin"; }),
         "<Region>/<Topography>/<FileName> holds a blank or tab > my topo.bin"},
        {first_region([](auto& r) { r.Topography.FileName = "#t.bin"; }),
         "<Region>/<Topography>/<FileName> begins with \"#\" > #t.bin"},
        // A 2D ASCII topography is converted into a file named from the region.
        {first_region([](auto& r) { r.Topography.FileName = "my topo.asc"; }), ""},
        {first_region([](auto& r) { r.RoughnessCoefficient.FileName = "my rough.bin"; }), ""},
    };
    for (const Case& c : cases) {
        OndraXmlParameter p = checked_case();
        // A binary topography name is set first, since an .asc name is converted and passes
        // whatever it holds.
        p.regionMap[1].Topography.FileName = "t.bin";
        c.edit(p);
        bool ok = false;
        const Printed out = capture([&] { ok = p.checkXML(); });
        EXPECT_EQ(ok, c.detail.empty()) << c.detail << out.err;
        if (!c.detail.empty()) {
            EXPECT_EQ(out.err,
                      block({"ERROR:XML OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Reading XML File :case.xml",
                             "  ERROR-DETAIL:" + c.detail,
                             "  ERROR-DETAIL:Write names and paths without blanks, not beginning with \"#\"."}));
        }
    }
}

// Two regions of one name would write their files over each other.
TEST(XmlCheck, RegionNamesAreDistinct) {
    // Regions 2 and 3 copy region 1 with the name b and a base region one below their own number,
    // so only the repeated name can fail.
    OndraXmlParameter p = checked_case();
    p.regionMap[1].RegionName = "a";
    for (int no : {2, 3}) {
        casegen::XML_REGION r = p.regionMap[1];
        r.RegionNo = no;
        r.RegionName = "b";
        r.BaseRegionNo = no - 1;
        p.regionMap[no] = r;
    }
    bool ok = true;
    Printed out = capture([&] { ok = p.checkXML(); });
    EXPECT_FALSE(ok);
    // The later region is named together with the earlier one that already had the name.
    EXPECT_EQ(out.err, block({"ERROR:XML OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Reading XML File :case.xml",
                              "  ERROR-DETAIL:Region No.:3 has the <RegionName> of Region No.:2 > b",
                              "  ERROR-DETAIL:Please give every region a name of its own."}));
    // Names differing only in case are distinct files on the suite's systems.
    p.regionMap[3].RegionName = "B";
    // The comparison is case-sensitive, so b and B pass.
    out = capture([&] { ok = p.checkXML(); });
    EXPECT_TRUE(ok) << out.err;
}

}  // namespace

namespace {

// The 1D station file is named only for the unified station output.
TEST(XmlParse, StationFileItem) {
    struct Case {
        int monolithic, waterHeight, totalDepth;
        std::string item;
    };
    // DestDir/Dump1d_BEST.txt comes back when Monolithic is 1 and the water-height or total-depth
    // switch is non-zero, a value of 2 included; with Monolithic 0 it is empty even with both on.
    for (const Case& c : {Case{1, 0, 0, ""}, Case{1, 0, 1, "p/d/Dump1d_BEST.txt"}, Case{1, 2, 0, "p/d/Dump1d_BEST.txt"},
                          Case{0, 1, 1, ""}}) {
        // Only DestDir and the three switches are set; nothing is parsed.
        OndraXmlParameter p("");
        p.DestDir = "p/d";
        p.outputSetting.Dump1d.Monolithic = c.monolithic;
        p.outputSetting.Dump1d.WaterHeight.Output = c.waterHeight;
        p.outputSetting.Dump1d.TotalDepth.Output = c.totalDepth;
        EXPECT_EQ(p.stationFileItem(), c.item) << c.monolithic << c.waterHeight << c.totalDepth;
    }
}

}  // namespace
