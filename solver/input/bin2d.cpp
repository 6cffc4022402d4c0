#include "input/bin2d.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "state/constant.h"
#include "state/solver.h"
#include "state/util.h"

namespace surge {

static_assert(std::endian::native == std::endian::little, "2D Binary files are little-endian");

namespace {

template <class T>
void read_bin2d(Solver& s, int region, const std::string& file, int cnum, int nval, int inum, int jnum, T* dest,
                const std::string& buffer_label) {
    const bool banded = s.common.is_valid_sponge == 1 && region == 1;
    const long long n = banded ? static_cast<long long>(inum - 2 * sposize) * (jnum - 2 * sposize) : cnum;
    const long long words = static_cast<long long>(nval) * n;

    std::vector<T> buf;
    alloc_checked<T>(s.out, buf, 7 + words, buffer_label);

    const std::string name = trim(file);
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        s.out << "Fiald to open: " << name << '\n';
        er_stop(s.out, kCodeFile);
    }
    if (!in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(4 * (7 + words)))) {
        s.out << "Fiald to read: " << name << '\n';
        er_stop(s.out, kCodeFile);
    }
    const T* v = buf.data() + 7;  // values follow the seven header words

    if (!banded) {
        std::memcpy(dest + 1, v, static_cast<size_t>(words) * sizeof(T));
        return;
    }
    // Interior: file cell (i', j') lands on enlarged cell (i' + 50, j' + 50).
    const int ni = inum - 2 * sposize, nj = jnum - 2 * sposize;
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
