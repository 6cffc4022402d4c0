#include "coastal_case.h"

#include <cmath>
#include <vector>

#include "test_support.h"

namespace fixture {

double CoastalCase::ground(double x, double y) {
    return -60.0 + 70.0 * x / 5400.0 + 1.5 * std::sin(y / 300.0) * std::cos(x / 450.0);
}

CoastalCase::CoastalCase(const std::string& total, bool calctrl) {
    text.total = total;
    text.dtmin = "0.5";
    text.calctrl = calctrl ? "1" : "0";
    RegionBlock p;
    p.nl = 1;
    p.tpg = "grids/p_tpg.bin";
    p.iwh = "grids/p_iwh.bin";
    RegionBlock c;
    c.number = 2;
    c.name = "coast";
    c.base = 1;
    c.tsr = 3;
    c.nl = 1;
    c.tpg = "grids/c_tpg.bin";
    c.ir = "grids/c_ir.bin";
    c.wbh = "grids/c_wbh.bin";
    text.regions = {p, c};
}

void CoastalCase::write(const std::filesystem::path& dir) {
    using testsupport::write_grid;
    std::filesystem::create_directories(dir / "grids");
    std::filesystem::create_directories(dir / (text.project + "/OUTPUT"));
    std::vector<float> tpg, iwh;
    for (int j = 0; j < pny; ++j)
        for (int i = 0; i < pnx; ++i) {
            const double x = i * pcell, y = j * pcell;
            tpg.push_back(static_cast<float>(ground(x, y)));
            const double dx = x - 900.0, dy = y - 1980.0;
            iwh.push_back(static_cast<float>(2.0 * std::exp(-(dx * dx + dy * dy) / (2 * 400.0 * 400.0))));
        }
    write_grid(dir / "grids/p_tpg.bin", 0.0, 0.0, pnx, pny, float(pcell), tpg);
    write_grid(dir / "grids/p_iwh.bin", 0.0, 0.0, pnx, pny, float(pcell), iwh);
    // The child's south-west cell centre lies a third of a parent cell in
    // from the footprint's south-west corner.
    const double cx0 = (fi0 - 1) * pcell - pcell / 2 + ccell / 2, cy0 = (fj0 - 1) * pcell - pcell / 2 + ccell / 2;
    std::vector<float> ctpg, wbh;
    std::vector<int32_t> ir;
    for (int j = 0; j < cny; ++j)
        for (int i = 0; i < cnx; ++i) {
            ctpg.push_back(static_cast<float>(ground(cx0 + i * ccell, cy0 + j * ccell)));
            // A sea wall on the east faces of column 42 (1-based, ground about
            // 1 m below the tide), crest 0.5 m up: breakable in the south,
            // fragile in the middle, permanent in the north.
            const int type = i + 1 != 42 ? 0 : j < 22 ? 1 : j < 44 ? 2 : 100;
            ir.push_back(0);
            ir.push_back(type);
            wbh.push_back(0.0f);
            wbh.push_back(type != 0 ? 0.5f : 0.0f);
        }
    write_grid(dir / "grids/c_tpg.bin", cx0, cy0, cnx, cny, float(ccell), ctpg);
    testsupport::write_grid_int(dir / "grids/c_ir.bin", cx0, cy0, cnx, cny, float(ccell), ir);
    write_grid(dir / "grids/c_wbh.bin", cx0, cy0, cnx, cny, float(ccell), wbh);
    testsupport::write_file(dir / "CalcParameter.txt", text.render());
}

}  // namespace fixture
