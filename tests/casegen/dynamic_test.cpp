// Rupture time windows read from the dynamic deformation parameter file.
#include "DynamicParam.h"
#include "capture.h"

namespace {

using casegen::DynamicParam;

// Holds ReadFile's result, the object it filled and what it printed.
struct Outcome {
    bool ok;
    DynamicParam d;
    Printed printed;
};

// Writes the text to dyn.txt in a scratch directory and reads it with the given maxTime; the
// directory goes away on return, after the read is done.
Outcome read_windows(const std::string& text, double maxTime = 0.0) {
    testsupport::TempDir dir;
    testsupport::write_file(dir / "dyn.txt", text);
    Outcome o{false, DynamicParam(casegen::XML_DYNAMIC{(dir / "dyn.txt").string()}), {}};
    o.printed = capture([&] { o.ok = o.d.ReadFile(maxTime); });
    return o;
}

TEST(DynamicParam, WindowsInFileOrderOnlyEarlyOnesEchoed) {
    const Outcome o = read_windows("# order valid rise\n3 0 30\n1 30 30\n2 60 30\n");
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.d.params.size(), 3u);
    // Windows stay in file order: the first has order 3 even though orders 1 and 2 come later.
    EXPECT_EQ(o.d.params[0].order, 3);
    EXPECT_EQ(o.d.params[1].validTime, 30.0);
    EXPECT_EQ(o.d.params[2].riseTime, 30.0);
    // With maxTime 0 only the window valid at 0 is echoed; the windows valid at 30 and 60 are read
    // but not printed.
    EXPECT_EQ(o.printed.out,
              "\n>>>>>>>>>>>>> Fault Dynamic Parameter Input:\norder       :3\n valid time :0\n"
              " rise  time :30\n<<<<<<<<<<<<<<<<<< Completed.\n");
}

TEST(DynamicParam, LineForms) {
    const std::string bad =
        block({"ERROR:DYNAMICPARAM OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Reading File Method.",
               "  ERROR-DETAIL:You should check the Format of Dynamic Parameter File."});
    struct Case {
        std::string text;
        size_t windows;  // read before the end or the bad line
        bool ok;
    };
    // A two-number line and an empty line each stop the read after the good lines before them, as
    // does a line of spaces with nothing before it; a line with a trailing tab and one with
    // non-numeric fields are each accepted as one window.
    for (const Case& c : {Case{"1 0 5\n1 10\n2 20 5\n", 1, false}, Case{"1 0 5\n\n", 1, false}, Case{"   \n", 0, false},
                          Case{"1 12.5\t\n", 1, true}, Case{"1 x y z\n", 1, true}}) {
        const Outcome o = read_windows(c.text);
        EXPECT_EQ(o.ok, c.ok) << c.text;
        EXPECT_EQ(o.d.params.size(), c.windows) << c.text;
        EXPECT_EQ(o.printed.err, c.ok ? "" : bad) << c.text;
    }
    // Two numbers then a tab: the line end is the third column, rise time 0.
    const Outcome tab = read_windows("1 12.5\t\n");
    EXPECT_EQ(tab.d.params[0].validTime, 12.5);
    EXPECT_EQ(tab.d.params[0].riseTime, 0.0);
}

TEST(DynamicParam, MissingFileAndDefaultWindow) {
    DynamicParam d(casegen::XML_DYNAMIC{"/nonexistent/dyn.txt"});
    // hasFile is set from the path alone, before any attempt to open it.
    EXPECT_TRUE(d.hasFile);
    bool ok = true;
    const Printed p = capture([&] { ok = d.ReadFile(0.0); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.err,
              block({"ERROR:DYNAMICPARAM OBJECT METHOD", "  ERROR-DETAIL:Abnormal action at Reading File Method.",
                     "  ERROR-DETAIL:Can not open file.",
                     "  ERROR-DETAIL:Particular attention should be given to \"Dynamic Parameter File\".",
                     "  ERROR-DETAIL:Cause > /nonexistent/dyn.txt: No such file or directory"}));

    DynamicParam none(casegen::XML_DYNAMIC{});
    EXPECT_FALSE(none.hasFile);
    // SetZero fills one window with valid and rise times of 0, for a case that has no file.
    const Printed z = capture([&] { EXPECT_TRUE(none.SetZero()); });
    EXPECT_EQ(z.out, "\n>>>>>>>>>>>>> Fault Dynamic Parameter Set Zero:\n");
    ASSERT_EQ(none.params.size(), 1u);
    EXPECT_EQ(none.params[0].validTime, 0.0);
    EXPECT_EQ(none.params[0].riseTime, 0.0);
}

}  // namespace
