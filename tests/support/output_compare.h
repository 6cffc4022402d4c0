// The result files of the device build against surgesim's, for tests that
// run a case through both programs.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace testsupport {

// A result grid or series of the device build against the CPU's: the same
// size and header, no-data cells in the same places, and every value within
// 1e-4 of the file's largest magnitude (at least 1): the device's orders of
// the linear momentum coefficient, the flux means and the sponge division
// part the two builds by a few ulp per step.
::testing::AssertionResult close_grid(const std::string& name, const std::string& cpu, const std::string& gpu,
                                      size_t header);

// Every file the CPU run wrote in directory `cpu` the device run wrote in
// `gpu` too, and each agrees: CSV files byte for byte, grids (28-byte
// header) and station series (everything before the values as header) by
// close_grid. Returns the number of files compared.
size_t compare_outputs(const std::filesystem::path& cpu, const std::filesystem::path& gpu);

}  // namespace testsupport
