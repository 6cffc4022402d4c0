// A nested non-linear coastal case: a parent of 80 x 60 cells of 90 m with
// ground rising from 60 m below the tide in the west to 33 m above it in
// the east (the coast near x = 4630 m), and a child of 66 x 66 cells of 30 m
// (step ratio 3) over the parent cells 38..59 x 16..37 across the coast,
// with a low sea wall of breakable, fragile and permanent stretches. A
// Gaussian hump of 2 m stands in the parent's west. Both regions are large
// enough for the momentum kernel to share its rows among threads.
#pragma once

#include <filesystem>
#include <string>

#include "case_fixture.h"

namespace fixture {

struct CoastalCase {
    static constexpr int pnx = 80, pny = 60, cnx = 66, cny = 66;
    static constexpr double pcell = 90.0, ccell = 30.0;
    static constexpr int fi0 = 38, fj0 = 16, fi1 = 59, fj1 = 37;  // the child's footprint in the parent

    // Ground elevation (m, up) at (x, y).
    static double ground(double x, double y);

    CaseText text;
    // Writes the grids into dir/grids and the case (outputs as in `text`)
    // into dir/CalcParameter.txt; the output directory is created.
    void write(const std::filesystem::path& dir);
    CoastalCase(const std::string& total, bool calctrl);
};

}  // namespace fixture
