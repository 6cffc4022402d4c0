// The sparsity pattern of a region's five-band system in compressed rows,
// from 0: one row per cell in cell order k = j * inum + i, listing the south
// (k - inum), west (k - 1), centre, east (k + 1) and north (k + inum)
// columns that lie inside the grid, in that order.
#pragma once

#include <vector>

namespace surge {

struct FiveBandPattern {
    std::vector<int> row_ptr;  // cnum + 1 entries; the last is the entry count
    std::vector<int> col;
    int nnz() const { return row_ptr.empty() ? 0 : row_ptr.back(); }
};

inline FiveBandPattern five_band_pattern(int inum, int jnum) {
    FiveBandPattern p;
    const int cnum = inum > 0 && jnum > 0 ? inum * jnum : 0;
    p.row_ptr.reserve(static_cast<size_t>(cnum) + 1);
    p.col.reserve(static_cast<size_t>(cnum) * 5);
    p.row_ptr.push_back(0);
    for (int k = 0; k < cnum; ++k) {
        const int i = k % inum, j = k / inum;
        if (j > 0) p.col.push_back(k - inum);
        if (i > 0) p.col.push_back(k - 1);
        p.col.push_back(k);
        if (i < inum - 1) p.col.push_back(k + 1);
        if (j < jnum - 1) p.col.push_back(k + inum);
        p.row_ptr.push_back(static_cast<int>(p.col.size()));
    }
    return p;
}

}  // namespace surge
