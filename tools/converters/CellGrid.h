// The cells of one grid of the converters in a single block, rows from the
// south, x fastest: the order of the files they come from and go to, so a
// grid is read and written without a second copy and without one allocation
// per column or row. grid[i][j] is column i from the west, row j from the
// south.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace converters {

template <class T>
class CellGrid {
public:
    // One column: every nx-th cell of the block.
    template <class V>
    class Column {
    public:
        Column(V* first, std::size_t stride, std::size_t rows) : first_(first), stride_(stride), rows_(rows) {}
        V& operator[](std::size_t j) const { return first_[j * stride_]; }
        std::size_t size() const { return rows_; }

    private:
        V* first_;
        std::size_t stride_;
        std::size_t rows_;
    };

    // nx columns of ny cells set to v. Throws std::bad_alloc (or
    // std::length_error) when the block cannot be had.
    void assign(int32_t nx, int32_t ny, T v = T{}) {
        cells_.assign(count(nx, ny), v);
        nx_ = nx;
        ny_ = ny;
    }
    // Takes over cells already in grid order (count(nx, ny) of them).
    void adopt(int32_t nx, int32_t ny, std::vector<T>&& cells) {
        cells_ = std::move(cells);
        nx_ = nx;
        ny_ = ny;
    }
    void clear() { *this = CellGrid{}; }

    static std::size_t count(int32_t nx, int32_t ny) {
        return nx > 0 && ny > 0 ? static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) : 0;
    }

    // Column count.
    std::size_t size() const { return static_cast<std::size_t>(nx_); }
    int32_t columns() const { return nx_; }
    int32_t rows() const { return ny_; }
    // An empty block (no rows) has no address to step from: its columns are null.
    Column<T> operator[](std::size_t i) { return {at(i), size(), static_cast<std::size_t>(ny_)}; }
    Column<const T> operator[](std::size_t i) const { return {at(i), size(), static_cast<std::size_t>(ny_)}; }
    // Row j from the south, nx cells from the west.
    T* row(int32_t j) { return at(static_cast<std::size_t>(j) * size()); }
    const T* row(int32_t j) const { return at(static_cast<std::size_t>(j) * size()); }
    // Every cell in grid order.
    const std::vector<T>& cells() const { return cells_; }

    bool operator==(const CellGrid&) const = default;

private:
    T* at(std::size_t k) { return cells_.empty() ? nullptr : cells_.data() + k; }
    const T* at(std::size_t k) const { return cells_.empty() ? nullptr : cells_.data() + k; }
    std::vector<T> cells_;
    int32_t nx_ = 0;
    int32_t ny_ = 0;
};

}  // namespace converters
