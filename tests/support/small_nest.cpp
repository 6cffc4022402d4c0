/*
 * Sets up the two-region nest case in its scratch directory. The constructor writes both flat
 * floor grids and fills the case text, which write() saves later. write_plane_wave adds a
 * parent-sized height grid.
 */
#include "small_nest.h"

namespace fixture {

SmallNest::SmallNest(float depth, const std::string& iwh, const std::string& total) {
    std::filesystem::create_directories(dir / "grids");
    flat_grid(dir / "grids/p.bin", 15, 15, 3000.0f, -depth, 0.0, 0.0);
    flat_grid(dir / "grids/c.bin", 9, 9, 1000.0f, -depth, child_x0, child_y0);
    text.total = total;
    text.dtmin = "3.0";
    text.outputs_off();
    RegionBlock p;
    p.tpg = "grids/p.bin";
    p.iwh = iwh;
    text.regions = {p, child_block("grids/c.bin")};
}

void SmallNest::write_plane_wave(const std::string& name) const {
    testsupport::write_grid(dir / name, 0.0, 0.0, 15, 15, 3000.0f, testsupport::cell_grid(15, 15, [](int i, int j) {
                                // Cell (1, 1) sits at x = y = 0. Cell (15, 15) at 42000 m gives
                                // 0.1 + 0.42 + 0.84 = 1.36 m.
                                return static_cast<float>(plane_wave((i - 1) * 3000.0, (j - 1) * 3000.0));
                            }));
}

}  // namespace fixture
