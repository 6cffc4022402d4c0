// A write that fails part-way leaves the file of that name as it was. Each
// converter writes over an existing good file while the process may not make
// any file longer than 2 KiB (the shell's file-size limit, with its signal
// ignored, so that a write past it fails with "File too large"): the program
// must end with its write failure, the good file must keep its bytes, and no
// piece of the new file may remain in the folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
    return s;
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

TEST(FailedWrite, AGoodFileIsNeverReplacedByAPartialOne) {
    struct Case {
        const char* what;
        std::string command;  // run in the case's folder
        std::string output;
        int status;
        std::string out_tail;  // the end of standard output: the write began, nothing after it
        std::string err_tail;  // the end of standard error
    } cases[] = {
        {"gridtext", GRIDTEXT " 0 g.bin out.txt", "out.txt", 1, ">>>>>>>>>>>>>>>>>> Output:out.txt\n",
         "  ERROR-DETAIL:Can not write file.\n"
         "  ERROR-DETAIL:Particular attention should be given to out.txt\n"
         "  ERROR-DETAIL:Cause > write failed: File too large\n" +
             kFrame + code_block(" ERROR : OUTPUT FILE Open ERROR ")},
        {"agencyimport", AGENCYIMPORT " fm mesh.txt big.dat out.txt", "out.txt", 1,
         ">>>>>>>>>>>>>>>>>> Output:out.txt\n",
         "  ERROR-DETAIL:Can not write file.\n"
         "  ERROR-DETAIL:Particular attention should be given to out.txt\n"
         "  ERROR-DETAIL:Cause > write failed: File too large\n" +
             kFrame + code_block(" ERROR : Write 2d ASCII method ERROR ")},
        {"seriestext", SERIESTEXT " Z s.bin out.txt", "out.txt", 1, "",
         code_block(" ERROR : OUTPUT FILE Open ERROR ", "write failed: File too large")},
        {"rasterout", RASTEROUT " ct.txt 3100 0 g.bin out", "out.tiff", 2, "File too large\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        testsupport::write_grid(dir / "g.bin", 0.0, 0.0, 200, 200, 10.0f, scattered(200 * 200));
        testsupport::write_file(dir / "ct.txt", "0 0 0 255\n1 0 255 0\n2 255 0 0\n");
        testsupport::write_file(dir / "mesh.txt", "big 10 0 0 a b c d 40 40\n");
        std::string values;
        for (int k = 0; k < 1600; ++k) values += std::to_string(k % 7) + (k % 40 == 39 ? "\n" : " ");
        testsupport::write_file(dir / "big.dat", values);
        testsupport::write_file(dir / "s.bin", series(400));
        const std::string good = "a good file of an earlier run\n";
        testsupport::write_file(dir / c.output, good);
        const auto before = names(dir.path());

        const auto r =
            testsupport::run({"/bin/bash", "-c", "trap '' XFSZ; ulimit -f 2; exec " + c.command}, dir.path());
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_TRUE(ends_with(r.out, c.out_tail)) << r.out;
        EXPECT_TRUE(ends_with(r.err, c.err_tail)) << r.err;
        EXPECT_EQ(testsupport::read_file(dir / c.output), good);
        EXPECT_EQ(names(dir.path()), before);

        // Without the limit the same run replaces the file.
        const auto whole = testsupport::run({"/bin/bash", "-c", "exec " + c.command}, dir.path());
        EXPECT_EQ(whole.status, 0) << whole.out << whole.err;
        EXPECT_GT(fs::file_size(dir / c.output), 2048u);
        EXPECT_EQ(names(dir.path()), before);
    }
}

}  // namespace
