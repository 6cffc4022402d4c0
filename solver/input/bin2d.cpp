#include "input/bin2d.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "grid_binary.h"
#include "state/alloc.h"
#include "state/constant.h"
#include "state/solver.h"

namespace surge {

namespace {

// Equal but for the rounding of single-precision arithmetic: grids written
// from the same region by other programs may carry its origin through floats.
bool same_place(double a, double b, double scale) {
    return std::fabs(a - b) <= 4.0 * FLT_EPSILON * std::max({std::fabs(a), std::fabs(b), scale});
}

// Why a grid's header does not describe the region.
std::string mismatch(const formats::GridHeader& h, int region, const region_param& rp, int ni, int nj) {
    const auto num = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.10g", v);
        return std::string(buf);
    };
    return "the header gives " + fmt_i0(h.nx) + " x " + fmt_i0(h.ny) + " cells of " + num(h.cell) + " from (" +
           num(h.x0) + ", " + num(h.y0) + "), region " + fmt_i0(region) + " has " + fmt_i0(ni) + " x " + fmt_i0(nj) +
           " cells of " + num(rp.dxy) + " from (" + num(rp.origin[0]) + ", " + num(rp.origin[1]) + ")";
}

// A region grid must describe the region: another region's grid given by
// mistake would otherwise be read as if it fitted.
bool fits_region(const Solver& s, int region, const formats::GridHeader& h, int ni, int nj) {
    const region_param& rp = s.param.region(region);
    return h.nx == ni && h.ny == nj && same_place(h.x0, rp.origin[0], rp.dxy) &&
           same_place(h.y0, rp.origin[1], rp.dxy) && same_place(h.cell, rp.dxy, 0.0);
}

template <class T>
void read_bin2d(Solver& s, int region, const std::string& file, int cnum, int nval, int inum, int jnum, T* dest,
                const std::string& buffer_label) {
    const bool banded = s.common.is_valid_sponge == 1 && region == 1;
    const int ni = banded ? inum - 2 * sposize : inum, nj = banded ? jnum - 2 * sposize : jnum;
    const long long n = banded ? static_cast<long long>(ni) * nj : cnum;
    const long long words = static_cast<long long>(nval) * n;

    std::vector<T> buf;
    alloc_checked<T>(s.out, buf, words, buffer_label);

    const std::string name = trim(file);
    // Input grids hold finite values only: one NaN would spread through the run.
    // Refused, like a grid whose header does not match the region, as a failed read.
    const auto values = std::is_same_v<T, float> ? formats::GridValues::FiniteOnly : formats::GridValues::Any;
    formats::BinaryGridReader in;
    using Status = formats::BinaryGridReader::Status;
    const Status opened = in.open(name, nval, values);
    if (opened == Status::OpenFailed) grid_open_stop(s.out, name, in.cause());
    if (opened != Status::Ok) grid_read_stop(s.out, name, in.cause());
    if (!fits_region(s, region, in.header(), ni, nj))
        grid_read_stop(s.out, name, mismatch(in.header(), region, s.param.region(region), ni, nj));
    if (in.read_values(buf.data(), static_cast<size_t>(words)) != Status::Ok) grid_read_stop(s.out, name, in.cause());
    const T* v = buf.data();

    if (!banded) {
        std::memcpy(dest + 1, v, static_cast<size_t>(words) * sizeof(T));
        return;
    }
    // Interior: file cell (i', j') lands on enlarged cell (i' + 50, j' + 50).
    auto at = [&](int i, int j, int f) -> T& {  // value f (1..nval) of cell (i, j)
        const long long k = static_cast<long long>(j - 1) * inum + i;
        return dest[nval * (k - 1) + f];
    };
    for (int jj = 1; jj <= nj; ++jj)
        for (int ii = 1; ii <= ni; ++ii)
            for (int f = 1; f <= nval; ++f)
                at(ii + sposize, jj + sposize, f) = v[nval * (static_cast<long long>(jj - 1) * ni + ii - 1) + f - 1];
    // West and east bands repeat the first and last interior columns.
    for (int j = 1; j <= jnum; ++j)
        for (int d = 1; d <= sposize; ++d)
            for (int f = 1; f <= nval; ++f) {
                at(d, j, f) = at(sposize + 1, j, f);
                at(inum + 1 - d, j, f) = at(inum - sposize, j, f);
            }
    // South and north bands repeat the first and last interior rows, whole.
    const size_t row = static_cast<size_t>(nval) * static_cast<size_t>(inum);
    for (int b = 1; b <= sposize; ++b) {
        std::memcpy(&at(1, b, 1), &at(1, sposize + 1, 1), row * sizeof(T));
        std::memcpy(&at(1, jnum + 1 - b, 1), &at(1, jnum - sposize, 1), row * sizeof(T));
    }
}

}  // namespace

// "Fiald" is misspelt on purpose: the texts are kept byte for byte, as other
// programs and users' scripts read them.
[[noreturn]] void grid_open_stop(std::ostream& out, const std::string& name, std::string_view cause) {
    out << "Fiald to open: " << name << '\n';
    file_cause(out, cause);
    er_stop(out, kCodeFile);
}

[[noreturn]] void grid_read_stop(std::ostream& out, const std::string& name, std::string_view cause) {
    out << "Fiald to read: " << name << '\n';
    file_cause(out, cause);
    er_stop(out, kCodeFile);
}

void read_bin2d_real(Solver& s, int region, const std::string& file, int cnum, int nval, int inum, int jnum, int clear,
                     float* dest, const std::string& label) {
    for (int e = 1; e <= clear; ++e) dest[e] = 0.0f;
    read_bin2d<float>(s, region, file, cnum, nval, inum, jnum, dest,
                      "tsunami::read_bin2d_real::tmp_real(" + trim(label) + ")");
}

void read_bin2d_int(Solver& s, int region, const std::string& file, int cnum, int nval, int inum, int jnum,
                    int32_t* dest, const std::string& label) {
    read_bin2d<int32_t>(s, region, file, cnum, nval, inum, jnum, dest,
                        "tsunami::read_bin2d_real::tmp_int(" + trim(label) + ")");
}

}  // namespace surge
