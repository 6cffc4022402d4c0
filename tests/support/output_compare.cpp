/*
 * Compares two output folders file by file: both must hold the same names, .csv files must match
 * byte for byte, and other files compare as a header that must match bytewise followed by floats.
 * Floats agree when their no-data markers match and each difference stays within 1e-4 of the
 * largest ordinary magnitude. compare_outputs returns how many files were compared.
 */
#include "output_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "test_support.h"

namespace testsupport {

namespace {

std::vector<float> floats(const std::string& bytes, size_t skip) {
    // skip must not exceed the size; trailing bytes short of a whole float are dropped.
    std::vector<float> v((bytes.size() - skip) / 4);
    std::memcpy(v.data(), bytes.data() + skip, v.size() * 4);
    return v;
}

}  // namespace

::testing::AssertionResult close_grid(const std::string& name, const std::string& cpu, const std::string& gpu,
                                      size_t header) {
    // Equal sizes guarantee g holds as many floats as c.
    if (cpu.size() != gpu.size()) return ::testing::AssertionFailure() << name << ": sizes differ";
    if (std::memcmp(cpu.data(), gpu.data(), header) != 0) return ::testing::AssertionFailure() << name << ": header";
    const std::vector<float> c = floats(cpu, header), g = floats(gpu, header);
    // Starting at 1 keeps the tolerance at least 1e-4; values of magnitude 1e30 or more and -9999
    // do not count, so a largest value of 250 gives 0.025.
    float scale = 1.0f;
    for (float v : c)
        if (std::fabs(v) < 1e30f && v != -9999.0f) scale = std::max(scale, std::fabs(v));
    for (size_t k = 0; k < c.size(); ++k) {
        const bool cn = c[k] == -9999.0f, gn = g[k] == -9999.0f;
        if (cn != gn) return ::testing::AssertionFailure() << name << ": no-data differs at " << k;
        // The difference is taken in double, so subtracting two large floats adds no rounding.
        if (std::fabs(double(c[k]) - g[k]) > 1e-4 * scale)
            return ::testing::AssertionFailure() << name << ": value " << k << " " << c[k] << " vs " << g[k];
    }
    return ::testing::AssertionSuccess();
}

size_t compare_outputs(const std::filesystem::path& cpu, const std::filesystem::path& gpu) {
    std::set<std::string> cpu_files, gpu_files;
    for (const auto& e : std::filesystem::directory_iterator(cpu)) cpu_files.insert(e.path().filename().string());
    for (const auto& e : std::filesystem::directory_iterator(gpu)) gpu_files.insert(e.path().filename().string());
    EXPECT_EQ(cpu_files, gpu_files);
    size_t compared = 0;
    for (const std::string& f : cpu_files) {
        // Files in only one folder already fail the set comparison above and are skipped.
        if (!gpu_files.count(f)) continue;
        const std::string c = read_file(cpu / f), g = read_file(gpu / f);
        if (f.ends_with(".csv")) {
            EXPECT_EQ(c, g) << f;
        } else if (f.starts_with("Dump1d")) {
            // Station and row counts, names, row times (and initial depths)
            // before the values, which are the last rows x stations floats.
            int32_t counts[2] = {0, 0};
            if (c.size() >= sizeof counts) std::memcpy(counts, c.data(), sizeof counts);
            // Station and row counts come from the first 8 bytes; 3 stations by 10 rows make the
            // last 120 bytes floats, with everything before them treated as header.
            const size_t values = 4 * static_cast<size_t>(counts[0]) * static_cast<size_t>(counts[1]);
            EXPECT_TRUE(close_grid(f, c, g, c.size() >= values ? c.size() - values : c.size()));
        } else {
            // The 28-byte header of a 2D grid: two doubles, two 32-bit integers and a float.
            EXPECT_TRUE(close_grid(f, c, g, 28));
        }
        ++compared;
    }
    return compared;
}

}  // namespace testsupport
