/*
 * Runs the seriestext converter as a child process on Time Series BINARY files built byte by byte
 * here, and compares its exit status, standard streams and the written ASCII table with exact
 * expected text. The series helper lays out each file as two int32 counts, 32-byte station names,
 * float times, optional double offsets and float values. Tests cover the usage screen, the four
 * type letters, unusual station names, zero stations, files whose size disagrees with their
 * counts, and unopenable input or output paths.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::run;

// Expected output for every argument list the converter rejects: a wrong argument count or a type
// that is not one of the four single capital letters.
const std::string kUsage =
    "\nSYNOPSIS\n"
    "    Usage: seriestext <DATA Type> <INPUT Time Series BINARY filename> <OUTPUT Time Series ASCII filename> \n"
    "           <DATA Type>: 'Z', 'D', 'M', 'N' \n"
    "\nDESCRIPTION\n"
    "    seriestext converts Time Series BINARY file to ASCII file. \n"
    "\nEXAMPLES\n"
    "    $./seriestext Z ./Dump1dUni_Z.bin ./Dump1dUni_Z.dat \n\n";

template <class T>
void append(std::string& s, T v) {
    // Copies the value's raw bytes in host byte order, so the files match what the converter reads
    // on the same machine.
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A Time Series BINARY file; offsets are written only when given (kind D).
std::string series(const std::vector<std::string>& names, const std::vector<float>& times,
                   const std::vector<double>& offsets, const std::vector<float>& values) {
    std::string s;
    append(s, static_cast<int32_t>(names.size()));
    append(s, static_cast<int32_t>(times.size()));
    for (const std::string& n : names) {
        std::string field = n;
        // resize pads short names with spaces and cuts names longer than 32 bytes, so each name
        // field is always exactly 32 bytes.
        field.resize(32, ' ');
        s += field;
    }
    for (float t : times) append(s, t);
    for (double o : offsets) append(s, o);
    // Values are time-major with the station index fastest: the 600 s row holds kValues[2] and
    // kValues[3] for ST01 and ST02.
    for (float v : values) append(s, v);
    return s;
}

const std::vector<float> kTimes{0.0f, 600.0f, 1200.5f};
const std::vector<float> kValues{1.5f, -0.25f, 0.0f, 12345.678f, -9999.0f, 1.0e-5f};
// Times print with five decimals and values with four mantissa digits, so 12345.678f appears as
// 1.2346e+04 and 1.0e-5f as 1.0000e-05.
const std::string kRows =
    "0.00000 1.5000e+00 -2.5000e-01\n"
    "600.00000 0.0000e+00 1.2346e+04\n"
    "1200.50000 -9.9990e+03 1.0000e-05\n";

TEST(Seriestext, UsageForWrongArgumentsOrType) {
    testsupport::TempDir dir;
    // Covers no arguments, too few, too many, a lowercase letter, two letters and an empty type.
    const std::vector<std::vector<std::string>> cases{{SERIESTEXT},
                                                      {SERIESTEXT, "Z", "in.bin"},
                                                      {SERIESTEXT, "Z", "in.bin", "out.txt", "x"},
                                                      {SERIESTEXT, "z", "in.bin", "out.txt"},
                                                      {SERIESTEXT, "ZD", "in.bin", "out.txt"},
                                                      {SERIESTEXT, "", "in.bin", "out.txt"}};
    expect_usage(cases, dir, kUsage);
}

TEST(Seriestext, GoldenTables) {
    testsupport::TempDir dir;
    testsupport::write_file(dir / "z.bin", series({"ST01", "ST02"}, kTimes, {}, kValues));
    // Only the D layout carries the two doubles; the D table shows them on an "Offset" line with
    // six mantissa digits.
    testsupport::write_file(dir / "d.bin", series({"ST01", "ST02"}, kTimes, {10.0, -2.5}, kValues));
    ASSERT_EQ(fs::file_size(dir / "z.bin"), 108u);  // 4 x ((3 + 8) x 2 + 3 + 2)
    ASSERT_EQ(fs::file_size(dir / "d.bin"), 124u);  // 4 x ((3 + 10) x 2 + 3 + 2)
    struct Case {
        const char* type;
        const char* input;
        std::string text;
    } cases[] = {
        {"Z", "z.bin", "time[sec] ST01 ST02\n" + kRows},
        {"M", "z.bin", "time[sec] ST01 ST02\n" + kRows},
        {"N", "z.bin", "time[sec] ST01 ST02\n" + kRows},
        {"D", "d.bin", "time[sec] ST01 ST02\nOffset 1.000000e+01 -2.500000e+00\n" + kRows},
    };
    for (const Case& c : cases) {
        const auto r = run({SERIESTEXT, c.type, c.input, "out.txt"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "<<<< Write Complete : out.txt\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(testsupport::read_file(dir / "out.txt"), c.text) << c.type;
    }
}

TEST(Seriestext, StationNames) {
    testsupport::TempDir dir;
    std::string nul_name("NUL", 3);
    nul_name += '\0';
    nul_name += "junk";
    // The expected header shows leading blanks and trailing tab, CR and VT trimmed, an all-blank
    // name kept as 32 spaces, "%" passed through literally and a name cut at its NUL byte.
    const std::vector<std::string> names{"   LEAD", std::string(32, ' '), "50%_POINT", "\tTAB\r\v", nul_name};
    testsupport::write_file(dir / "n.bin", series(names, {60.0f}, {}, {1, 2, 3, 4, 5}));
    ASSERT_EQ(run({SERIESTEXT, "Z", "n.bin", "out.txt"}, dir.path()).status, 0);
    EXPECT_EQ(testsupport::read_file(dir / "out.txt"),
              "time[sec] LEAD " + std::string(32, ' ') +
                  " 50%_POINT TAB NUL\n"
                  "60.00000 1.0000e+00 2.0000e+00 3.0000e+00 4.0000e+00 5.0000e+00\n");
}

TEST(Seriestext, NoStations) {
    testsupport::TempDir dir;
    // With no stations the file is 8 count bytes plus 2 times of 4 bytes (16 bytes), and each row
    // holds only its time.
    testsupport::write_file(dir / "e.bin", series({}, {0.0f, 600.0f}, {}, {}));
    ASSERT_EQ(run({SERIESTEXT, "D", "e.bin", "out.txt"}, dir.path()).status, 0);
    EXPECT_EQ(testsupport::read_file(dir / "out.txt"), "time[sec]\nOffset\n0.00000\n600.00000\n");
}

TEST(Seriestext, FilesThatDoNotMatchTheirLayoutExit1) {
    testsupport::TempDir dir;
    const std::string z = series({"ST01", "ST02"}, kTimes, {}, kValues);
    const std::string d = series({"ST01", "ST02"}, kTimes, {10.0, -2.5}, kValues);
    std::string negative = z;
    const int32_t minus_one = -1;
    // Overwrites the station count in place, keeping the size at 108 bytes, so only the
    // negative-count check can reject the file.
    std::memcpy(negative.data(), &minus_one, 4);
    // Sizes by hand: 8 bytes of counts, 32 per name, 4 per time, 4 per value,
    // 8 per initial depth; 2 stations and 3 times: 8 + 64 + 12 + 24 = 108.
    struct Case {
        const char* what;
        const char* type;
        std::string content;
        // The detail line printed under the error; a 6-byte file stops before the 8 count bytes
        // are read, so it gets a different cause from the size mismatches.
        std::string cause;
    } cases[] = {
        {"one byte short", "Z", z.substr(0, z.size() - 1),
         "the file holds 107 bytes, its counts of 2 stations and 3 times announce 108"},
        {"header only", "Z", z.substr(0, 6), "the input ended before the values its counts announce"},
        {"one byte long", "Z", z + "x", "the file holds 109 bytes, its counts of 2 stations and 3 times announce 108"},
        {"Z for a D file", "Z", d, "the file holds 124 bytes, its counts of 2 stations and 3 times announce 108"},
        {"D for a Z file", "D", z, "the file holds 108 bytes, its counts of 2 stations and 3 times announce 124"},
        {"negative station count", "Z", negative, "the counts are negative: -1 stations, 3 times"},
    };
    for (const Case& c : cases) {
        testsupport::write_file(dir / "in.bin", c.content);
        const auto r = run({SERIESTEXT, c.type, "in.bin", "out.txt"}, dir.path());
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, code_block(" ERROR : INPUT FILE Open ERROR ", c.cause)) << c.what;
        // A rejected input must leave no output file behind.
        EXPECT_FALSE(fs::exists(dir / "out.txt")) << c.what;
    }
}

TEST(Seriestext, UnopenableFilesExit1) {
    testsupport::TempDir dir;
    testsupport::write_file(dir / "z.bin", series({"A"}, {0.0f}, {}, {1.0f}));
    // A missing input reports the system's error text as the cause.
    auto r = run({SERIESTEXT, "Z", "missing.bin", "out.txt"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, code_block(" ERROR : INPUT FILE Open ERROR ", "No such file or directory"));
    // The output's parent folder does not exist, so creating out.txt fails after the input was
    // read without error.
    r = run({SERIESTEXT, "Z", "z.bin", "nodir/out.txt"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, code_block(" ERROR : OUTPUT FILE Open ERROR ",
                                "cannot create a file in nodir: No such file or directory"));
}

}  // namespace
