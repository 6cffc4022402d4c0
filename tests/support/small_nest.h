// A parent of 15 x 15 cells of 3000 m (step multiple 3) and a child of 9 x 9
// cells of 1000 m (step multiple 1) over parent cells 7..9 in both
// directions, both at `depth`, with the loop step 3 s and every output off.
// The parent's initial-height list is `iwh`; the child has none. The sea
// floors are grids/p.bin and grids/c.bin; write() writes the case into
// CalcParameter.txt in the scratch directory `dir`.
#pragma once

#include <string>

#include "case_fixture.h"

namespace fixture {

struct SmallNest {
    static constexpr double child_x0 = 17000.0, child_y0 = 17000.0;  // the child's south-west cell centre
    testsupport::TempDir dir;
    CaseText text;
    SmallNest(float depth, const std::string& iwh, const std::string& total);
    void write() { write_case(dir / "CalcParameter.txt", text); }

    // A plane wave 0.1 m + 1e-5 x + 2e-5 y (x, y in metres from the parent's
    // south-west cell centre), 0.1 to 1.36 m over the parent.
    static double plane_wave(double x, double y) { return 0.1 + 1e-5 * x + 2e-5 * y; }
    // Writes the plane wave at the parent's cell centres as a parent grid
    // `name` below dir.
    void write_plane_wave(const std::string& name) const;
};

}  // namespace fixture
