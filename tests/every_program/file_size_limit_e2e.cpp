// Every program under a file-size limit (the shell's `ulimit -f`), started
// as a shell starts it: SIGXFSZ at its default disposition, which kills the
// process at the first write past the limit. Each program must instead see
// the write fail ("File too large") and take its write-failure path: its
// message, the exit status of that failure, and the file it was writing
// left as an earlier run wrote it, with no temporary file beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::run;
using testsupport::write_file;

const std::string kFrame = "_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n";

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The last line of text that is not empty.
std::string last_line(const std::string& text) {
    const auto lines = testsupport::split_lines(text);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (!it->empty()) return *it;
    return "";
}

// The two-region case of the case builder's tests, copied to dir and taken
// through the first `steps` programs of the chain.
void two_region_case(const fs::path& dir, int steps) {
    fs::copy(TWO_REGION_CASE, dir, fs::copy_options::recursive);
    const std::vector<std::vector<std::string>> chain = {
        {CASEGEN, "case.xml"}, {SOURCEGEN, "IWHConf_proj.txt"}, {SURGESIM, "CalcParameter_proj.txt"}};
    for (int k = 0; k < steps; ++k) {
        const auto r = run(chain[static_cast<size_t>(k)], dir);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
}

// Values that the LZW coding of a GeoTIFF cannot shrink much: three classes
// in a pseudo-random order.
std::vector<float> scattered(std::size_t n) {
    std::vector<float> v(n);
    uint32_t x = 12345;
    for (float& f : v) {
        x = x * 1103515245u + 12345u;
        f = static_cast<float>((x >> 16) % 3);
    }
    return v;
}

// A Time Series BINARY file of one station and `times` rows.
std::string series(int32_t times) {
    const int32_t stations = 1;
    std::string s(8, '\0');
    std::memcpy(s.data(), &stations, 4);
    std::memcpy(s.data() + 4, &times, 4);
    s += "ST01" + std::string(28, ' ');
    for (int32_t t = 0; t < times; ++t) {
        const float f = static_cast<float>(t) * 10.0f;
        s.append(reinterpret_cast<const char*>(&f), 4);
    }
    for (int32_t t = 0; t < times; ++t) {
        const float f = 0.001f * static_cast<float>(t);
        s.append(reinterpret_cast<const char*>(&f), 4);
    }
    return s;
}

// The converters' inputs: a grid of 200 x 200 cells, a colour table, an
// agency mesh of 40 x 40 cells with its values, a series of 400 rows.
void converter_inputs(const fs::path& dir) {
    fs::create_directory(dir);
    testsupport::write_grid(dir / "g.bin", 0.0, 0.0, 200, 200, 10.0f, scattered(200 * 200));
    write_file(dir / "ct.txt", "0 0 0 255\n1 0 255 0\n2 255 0 0\n");
    write_file(dir / "mesh.txt", "big 10 0 0 a b c d 40 40\n");
    std::string values;
    for (int k = 0; k < 1600; ++k) values += std::to_string(k % 7) + (k % 40 == 39 ? "\n" : " ");
    write_file(dir / "big.dat", values);
    write_file(dir / "s.bin", series(400));
}

// A converter's report of a failed write of out.txt, then the block of its
// error code.
std::string out_txt_report(const std::string& code_line) {
    return "  ERROR-DETAIL:Can not write file.\n"
           "  ERROR-DETAIL:Particular attention should be given to out.txt\n"
           "  ERROR-DETAIL:Cause > write failed: File too large\n" +
           kFrame + kFrame + code_line + "\n" + kFrame;
}

// The report of a failed write of `file` at the end of a solver's run.
std::string solver_report(const std::string& file) {
    return " Failed to write the result file \"" + file + "\": File too large\n";
}

TEST(FileSizeLimit, EveryProgramReportsTheFailedWriteAndKeepsTheEarlierFile) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        std::vector<std::string> argv;  // run in the case's folder
        long long limit;                // bytes
        std::string target;             // the file whose write fails
        int status;
        std::string out_last;  // the last line of standard output that is not empty
        std::string err_tail;  // the end of standard error
    } cases[] = {
        {"casegen",
         [](const fs::path& d) { two_region_case(d, 0); },
         {CASEGEN, "case.xml"},
         1024,
         "CalcParameter_proj.txt",
         1,
         ">>>>>>>>>>>>>>>>>> ONDRA Calculate Parameter TEXT File Output:",
         "  ERROR-DETAIL:Can not write file > CalcParameter_proj.txt\n"
         "  ERROR-DETAIL:Cause > write failed: File too large\n" +
             kFrame + kFrame + "ERROR:Write Calculate Prameter TEXT File\n" + kFrame},
        {"sourcegen",
         [](const fs::path& d) { two_region_case(d, 1); },
         {SOURCEGEN, "IWHConf_proj.txt"},
         200,
         "proj/case/IWH_outer_0000s.bin",
         1,
         ">>>>>>>>>>>>>>>>>> Write File : proj/case/IWH_outer_0000s.bin",
         "  ERROR-DETAIL:Region BIN File > proj/case/IWH_outer_0000s.bin\n"
         "  ERROR-DETAIL:Cause > write failed: File too large\n" +
             kFrame + kFrame + "ERROR:Read Topography\n" +
             "  ERROR-DETAIL:Cause > the IWH grids of region outer could not be written\n" + kFrame},
        {"surgesim",
         [](const fs::path& d) { two_region_case(d, 2); },
         {SURGESIM, "CalcParameter_proj.txt"},
         200,
         "proj/OUTPUT/Z01_t000000.bin",
         1,
         "bin step num   = 13",
         solver_report("proj/OUTPUT/Z01_t000000.bin")},
        {"surgesim_cuda_host",
         [](const fs::path& d) { two_region_case(d, 2); },
         {SURGESIM_CUDA_HOST, "CalcParameter_proj.txt"},
         200,
         "proj/OUTPUT/Z01_t000000.bin",
         1,
         "bin step num   = 13",
         solver_report("proj/OUTPUT/Z01_t000000.bin")},
        {"rasterout",
         converter_inputs,
         {RASTEROUT, "ct.txt", "3100", "0", "g.bin", "out"},
         2048,
         "out.tiff",
         2,
         "  Cause > out.tiff: _tiffWriteProc:File too large",
         ""},
        {"gridtext",
         converter_inputs,
         {GRIDTEXT, "0", "g.bin", "out.txt"},
         2048,
         "out.txt",
         1,
         ">>>>>>>>>>>>>>>>>> Output:out.txt",
         out_txt_report(" ERROR : OUTPUT FILE Open ERROR ")},
        {"seriestext",
         converter_inputs,
         {SERIESTEXT, "Z", "s.bin", "out.txt"},
         2048,
         "out.txt",
         1,
         "",
         kFrame + " ERROR : OUTPUT FILE Open ERROR \n" + "  ERROR-DETAIL:Cause > write failed: File too large\n" +
             kFrame},
        {"agencyimport",
         converter_inputs,
         {AGENCYIMPORT, "fm", "mesh.txt", "big.dat", "out.txt"},
         2048,
         "out.txt",
         1,
         ">>>>>>>>>>>>>>>>>> Output:out.txt",
         out_txt_report(" ERROR : Write 2d ASCII method ERROR ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir scratch;
        const fs::path dir = scratch / "case";
        c.prepare(dir);
        if (::testing::Test::HasFatalFailure()) return;
        // An earlier run without the limit leaves a good file, too large for it.
        const auto good = run(c.argv, dir);
        ASSERT_EQ(good.status, 0) << good.out << good.err;
        const auto before = testsupport::read_tree(dir);
        ASSERT_TRUE(before.contains(c.target));
        ASSERT_GT(static_cast<long long>(before.at(c.target).size()), c.limit);

        const auto r = run(c.argv, dir, {c.limit});
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_EQ(last_line(r.out), c.out_last) << r.out;
        EXPECT_TRUE(ends_with(r.err, c.err_tail)) << r.err;
        // No temporary file and no piece of a new file is left; the file
        // whose write failed keeps the earlier run's bytes.
        const auto after = testsupport::read_tree(dir);
        std::vector<std::string> names_before, names_after;
        for (const auto& f : before) names_before.push_back(f.first);
        for (const auto& f : after) names_after.push_back(f.first);
        EXPECT_EQ(names_after, names_before);
        EXPECT_TRUE(after.contains(c.target) && after.at(c.target) == before.at(c.target));
    }
}

}  // namespace
