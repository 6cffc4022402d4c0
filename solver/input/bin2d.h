// Reading of 2D Binary grids into region arrays.
//
// A 2D Binary file is a 28-byte little-endian header (float64 x and y of the
// centre of the south-west cell, int32 nx, int32 ny, float32 cell size)
// followed by nval four-byte values per cell, row by row from the south, x
// fastest. Two-value grids hold the north face at 2k-1 and the east face at
// 2k. Region 1 with the sponge band on is 50 cells larger on every side than
// its files: the file's cells land inside the band and the band repeats the
// nearest interior values.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace surge {

struct Solver;

// Destinations are 1-based: dest[1] .. dest[nval*cnum] receive the values.
void read_bin2d_real(Solver& s, int region, const std::string& file, int cnum, int nval, int inum, int jnum, int clear,
                     float* dest, const std::string& label);
void read_bin2d_int(Solver& s, int region, const std::string& file, int cnum, int nval, int inum, int jnum,
                    int32_t* dest, const std::string& label);

// End the run (code 101) for a grid file that cannot be opened, or whose
// header or values cannot be read: "Fiald to open: " or "Fiald to read: "
// and the file name, then a line with the cause when one is given.
[[noreturn]] void grid_open_stop(std::ostream& out, const std::string& name, std::string_view cause = {});
[[noreturn]] void grid_read_stop(std::ostream& out, const std::string& name, std::string_view cause = {});

}  // namespace surge
